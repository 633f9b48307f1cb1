#!/usr/bin/env bash
# A whole run of the command line on a read-only loop device with 4096-byte
# logical sectors over the emulated 8 TB external disk: every read must be a
# whole sector, the capacity comes from beyond 2 TiB, and the estimate lies
# within 1 % of 7200 rpm without a doubt label.
set -euo pipefail
source "$(dirname "$0")/emulator_lib.sh"
require_fixture
require_plain_build

emulator_start disk 7200_8tb
loop_attach "$work/disk/disk" ro 4096
[ "$(blockdev --getss "$loop")" = 4096 ] ||
  skip "losetup gave $loop $(blockdev --getss "$loop")-byte sectors, not 4096"
note "emulated 8 TB 4K-sector disk on $loop; a whole run takes about two minutes"

status=0
started=$(date +%s)
"${pin[@]}" "$QV_CLI" --device "$loop" --json "$work/result.json" >"$work/out" 2>"$work/err" || status=$?
note "the run took $(( $(date +%s) - started )) s"
cat "$work/out"
[ "$status" -eq 0 ] || fail "exit status $status; $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "the run wrote to standard error: $(cat "$work/err")"
check_clean_text "$work/out"

loop_detach "$loop"
emulator_stop disk
emulator_counters disk

rpm=$(sed -n 's/^  "rpm": \([0-9]*\),$/\1/p' "$work/result.json")
grade=$(sed -n 's/^  "grade": "\(.*\)",$/\1/p' "$work/result.json")
[ -n "$rpm" ] || fail "no rpm in the JSON result"
error=$(awk -v r="$rpm" 'BEGIN { printf "%+.2f", (r - 7200) / 72 }')
note "estimate $rpm rpm, error $error %, grade $grade"
(( rpm >= 7128 && rpm <= 7272 )) || fail "$rpm rpm is more than 1 % off 7200 rpm"
[ "$grade" = ok ] || fail "graded $grade, not ok"
grep -q "内周sustained速度(低精度) ：  1[01][0-9] MB/s" "$work/out" ||
  fail "the inner rate is not that of the disk's innermost zone (about 107 MB/s)"
echo "passed"
