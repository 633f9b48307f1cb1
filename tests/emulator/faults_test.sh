#!/usr/bin/env bash
# Faults on the real path, each ending with the command line's documented
# status and clean output: a path that is no block device (2), a device the
# user may not open (3), reads failing from some read on, and the loop device
# detached in the middle of a sweep (the run goes on to its report, 0, or
# fails before it, 1, as the probes say).
set -euo pipefail
source "$(dirname "$0")/emulator_lib.sh"

# cli NAME ARGS...: runs the command line; $work/NAME.out and .err get what
# it prints, $status its exit status.
cli() {
  local name=$1
  shift
  status=0
  "$QV_CLI" "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
}

expect_status() {
  [ "$status" -eq "$2" ] ||
    fail "$1: exit status $status, not $2; $(cat "$work/$1.err")"
}

expect_line() {
  grep -qxF -- "$2" "$work/$1.out" || fail "$1: no line '$2' in: $(cat "$work/$1.out")"
}

note "paths that are no block devices: exit 2"
echo "not a disk" >"$work/plain"
for case in "$work/plain:is not a block device" "/dev/null:is not a block device" \
  "$work:is a directory" "$work/missing:no such file"; do
  path=${case%%:*}
  cli no-device --device "$path"
  expect_status no-device 2
  grep -qF -- "--device $path: ${case#*:}" "$work/no-device.err" ||
    fail "no message for $path: $(cat "$work/no-device.err")"
  [ ! -s "$work/no-device.out" ] || fail "output for $path: $(cat "$work/no-device.out")"
done

require_fixture

note "a device the user may not open: exit 3"
id nobody >/dev/null 2>&1 || skip "no user nobody to run as"
command -v setpriv >/dev/null || skip "setpriv (util-linux) is not installed"
emulator_start flat ssd
loop_attach "$work/flat/disk"
# A copy that nobody may run, wherever the build tree lies.
chmod 755 "$work"
cp "$QV_CLI" "$work/quenvarix-cli"
status=0
setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups \
  "$work/quenvarix-cli" --device "$loop" >"$work/nobody.out" 2>"$work/nobody.err" ||
  status=$?
expect_status nobody 3
grep -qF "no permission to open $loop: run it as root" "$work/nobody.err" ||
  fail "no permission message: $(cat "$work/nobody.err")"
[ ! -s "$work/nobody.out" ] || fail "output without permission: $(cat "$work/nobody.out")"
loop_detach "$loop"
emulator_stop flat

# A run reads 4096 sectors to warm up, 4096 for the outer rate, 2 x 500 for
# the access times and 4096 for the inner rate before its sweeps.
note "reads failing from inside the outer rate probe on: the run fails, exit 1"
emulator_start rate-fault ssd --fail-from $((4096 + 2000))
loop_attach "$work/rate-fault/disk"
cli rate-fault --device "$loop"
cat "$work/rate-fault.out"
expect_status rate-fault 1
[ ! -s "$work/rate-fault.err" ] || fail "rate-fault: $(cat "$work/rate-fault.err")"
check_clean_text "$work/rate-fault.out"
[ "$(tail -n 1 "$work/rate-fault.out")" = "外周sustained速度(低精度) ： 失敗" ] ||
  fail "rate-fault: the run did not end at the outer rate"
! grep -q "結果レポート" "$work/rate-fault.out" || fail "rate-fault: a report after a failed run"
loop_detach "$loop"
emulator_stop rate-fault
emulator_counters rate-fault

note "reads failing from inside the access-time probe on: a report of failures, exit 0"
emulator_start access-fault ssd --fail-from $((2 * 4096 + 250))
loop_attach "$work/access-fault/disk"
cli access-fault --device "$loop"
cat "$work/access-fault.out"
expect_status access-fault 0
[ ! -s "$work/access-fault.err" ] || fail "access-fault: $(cat "$work/access-fault.err")"
check_clean_text "$work/access-fault.out"
expect_line access-fault "平均アクセスタイム(全体)  ： -1000.0 msec"
expect_line access-fault "平均アクセスタイム(頭10%) ： -1000.0 msec"
expect_line access-fault "内周sustained速度(低精度) ：    0 MB/s"
expect_line access-fault "  1/  1回目： 失敗  (step=  0)"
expect_line access-fault "回転数(推定)　　　　　：　失敗だめっぽい"
if grep -E '回目： +[0-9]+ rpm' "$work/access-fault.out"; then
  fail "access-fault: strides succeeded on a failing device"
fi
loop_detach "$loop"
emulator_stop access-fault
emulator_counters access-fault

note "the loop device detached during the outer sweep: the strides after it fail"
# The emulator holds the read halfway through the first stride of the outer
# sweep while the device is detached: that probe still has it open, so the
# device goes once it closes, and every later stride finds it gone.
emulator_start detach 10000 --pause-at $((3 * 4096 + 2 * 500 + 4096 / 2))
loop_attach "$work/detach/disk"
"${pin[@]}" "$QV_CLI" --device "$loop" >"$work/detach.out" 2>"$work/detach.err" &
run=$!
runs+=("$run")
wait_for_text "$work/detach.log" '^quenvarix-disk-emulator: paused before read' 120 "$run"
grep -q '^回転数の推定(外周を使って)' "$work/detach.out" ||
  fail "detach: the pause came before the outer sweep: $(tail -n 3 "$work/detach.out")"
losetup -d "$loop"
emulator_resume detach
status=0
wait "$run" || status=$?
cat "$work/detach.out"
expect_status detach 0
[ ! -s "$work/detach.err" ] || fail "detach: $(cat "$work/detach.err")"
check_clean_text "$work/detach.out"
if grep -E '^ *([2-9]|[1-9][0-9])/ *[0-9]+回目： +[0-9]+ rpm' "$work/detach.out"; then
  fail "detach: strides succeeded after the device was gone"
fi
speed=$(grep '^回転数(推定)' "$work/detach.out") || fail "detach: no report"
case "$speed" in
  *"rpm (外周のみ)"* | *"失敗だめっぽい") ;;
  *) fail "detach: the inner zone was measured on a detached device: $speed" ;;
esac
emulator_stop detach
emulator_counters detach
echo "passed"
