#!/usr/bin/env bash
# A quick run through the real Linux path on the emulated 512e disk (4096-byte
# physical sectors behind the loop device's 512-byte ones) whose host wakes
# late the longer it waited and answers with completion noise: the run ends
# with its block, and a period it gives lies within 1 % of 7200 rpm (how
# close it comes is printed, not asserted).
set -euo pipefail
source "$(dirname "$0")/emulator_lib.sh"
require_fixture
require_plain_build

emulator_start late 7200_512e --wake-delay --completion-noise 30
loop_attach "$work/late/disk" ro 512
note "quick run on the emulated 512e disk with a late host on $loop"
"${pin[@]}" "$QV_CLI" --device "$loop" --quick --json "$work/late.json" \
  >"$work/late.out" 2>"$work/late.err" || fail "quick run: $(cat "$work/late.err")"
loop_detach "$loop"
emulator_stop late
cat "$work/late.out"
check_clean_text "$work/late.out"
grep -q "^====== 検算(回転周期と自己申告)" "$work/late.out" || fail "no block after the run"
# The period's own rpm, among the fields of its object.
rpm=$(sed -n '/^  "period": {/,/^  },/s/^    "rpm": \([0-9.]*\),*$/\1/p' "$work/late.json")
if [ -n "$rpm" ]; then
  note "quick period $rpm rpm, $(awk -v r="$rpm" 'BEGIN { printf "%+.2f %%", (r / 7200 - 1) * 100 }')"
  awk -v r="$rpm" 'BEGIN { exit !(r >= 7128 && r <= 7272) }' ||
    fail "quick period $rpm rpm is more than 1 % off"
else
  note "no period"
fi
echo "passed"
