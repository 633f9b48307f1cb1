#!/usr/bin/env bash
# A whole run of the command line on a read-only loop device over the
# emulated 7200 rpm disk, through the real Linux layer and the real clocks:
# the estimate lies within 1 % of 7200 rpm and carries no doubt label.
set -euo pipefail
source "$(dirname "$0")/emulator_lib.sh"
require_fixture
require_plain_build

emulator_start disk 7200
loop_attach "$work/disk/disk"
note "emulated 7200 rpm disk on $loop; a whole run takes about two minutes"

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
grep -qx "回転数(推定)　　　　　：　$rpm rpm" "$work/out" ||
  fail "the report's speed line is not '$rpm rpm' without a label"
echo "passed"
