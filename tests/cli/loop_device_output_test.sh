#!/usr/bin/env bash
# The measured device as an output: a writable loop device over a scratch
# image, named by --json and --record (directly and through a link), must be
# refused before the first read, and the image must keep its bytes.
#
# The program is QV_CLI. Needs root and loop devices; skips without them.
set -euo pipefail

source "$(dirname "$0")/../support/test_script_lib.sh"

cli=${QV_CLI:?QV_CLI names the program}
[ -x "$cli" ] || fail "program not built: $cli"
[ "$(id -u)" -eq 0 ] || skip "needs root to attach loop devices"
[ -e /dev/loop-control ] || skip "no loop devices on this machine (no /dev/loop-control)"
command -v losetup >/dev/null || skip "losetup (util-linux) is not installed"

work=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-loop-output.XXXXXX")
loop=""
cleanup() {
  [ -z "$loop" ] || losetup -d "$loop" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

image=$work/image
head -c 8388608 /dev/urandom >"$image"
before=$(sha256sum <"$image")
loop=$(losetup -f --show "$image") || skip "no free loop device"
ln -s "$loop" "$work/link"
# Whatever the system reads from a new disk (udev's probes) ends first.
command -v udevadm >/dev/null && udevadm settle 2>/dev/null || true
stat_file=/sys/block/${loop#/dev/}/stat

refused() {  # refused ARGUMENTS...: status 2, one line, no read of the device
  local reads_before reads_after status=0
  reads_before=$(awk '{ print $1 }' "$stat_file")
  "$cli" "$@" >"$work/out" 2>"$work/err" || status=$?
  reads_after=$(awk '{ print $1 }' "$stat_file")
  [ "$status" -eq 2 ] || fail "$*: status $status, not 2: $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$*: not one error line: $(cat "$work/err")"
  grep -q "is a device; an output must be a file" "$work/err" ||
    fail "$*: the line does not say that the output is a device: $(cat "$work/err")"
  [ "$reads_before" = "$reads_after" ] ||
    fail "$*: the device was read ($reads_before reads before, $reads_after after)"
  echo "refused: $*: $(cat "$work/err")"
}

refused --device "$loop" --json "$loop"
refused --device "$loop" --record "$loop"
refused --device "$loop" --json "$work/link"
refused --device "$loop" --json - --record "$work/link"
refused --simulate ssd --json "$loop"

# The list names the device beside its number, as --device takes it.
"$cli" --list --device "$loop" >"$work/list" 2>"$work/err" || fail "--list: $(cat "$work/err")"
grep -q "^ 1 ($loop) : " "$work/list" || fail "the list does not name $loop: $(cat "$work/list")"

# A device without identity is known by its path in the JSON and in the
# picture's header.
status=0
"$cli" --device "$loop" --quick --json "$work/quick.json" --plot "$work/quick.svg" \
  >/dev/null 2>"$work/err" || status=$?
[ "$status" -le 1 ] || fail "--quick on $loop: status $status: $(cat "$work/err")"
grep -qF "\"device\": \"$loop\"" "$work/quick.json" ||
  fail "the JSON does not name $loop: $(cat "$work/quick.json")"
grep -qF "対象 HDD：$loop<" "$work/quick.svg" || fail "the picture's header does not name $loop"

# A user without the right to the device is told so by path, and the list
# ends as the run would: status 3.
if command -v setpriv >/dev/null && getent passwd nobody >/dev/null; then
  for action in --list --quick; do
    status=0
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
      "$cli" "$action" --device "$loop" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 3 ] || fail "$action as nobody: status $status, not 3: $(cat "$work/err")"
    grep -qF "no permission to open $loop: run it as root" "$work/err" ||
      fail "$action as nobody: $(cat "$work/err")"
  done
fi

losetup -d "$loop"
loop=""
[ "$(sha256sum <"$image")" = "$before" ] || fail "the image changed"
echo "the image is unchanged"
