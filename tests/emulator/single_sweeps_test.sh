#!/usr/bin/env bash
# One outer-zone sweep each on emulated disks besides the 7200 rpm one, with
# the strides that the disk's measured outer rate gives: the 5400 rpm laptop
# disk within 1 % of its speed, and the flat-latency device, which has no
# rhythm to find, with every stride failed.
set -euo pipefail
source "$(dirname "$0")/emulator_lib.sh"
require_fixture
require_plain_build
[ -x "$QV_SWEEP" ] || fail "program not built: $QV_SWEEP"

# sweep NAME MODEL: prints the sweep and sets $rpm, $successes and $trials.
sweep() {
  local name=$1 model=$2 result
  emulator_start "$name" "$model"
  loop_attach "$work/$name/disk"
  "${pin[@]}" "$QV_SWEEP" "$loop" >"$work/$name.out" 2>&1 || fail "$name: $(cat "$work/$name.out")"
  loop_detach "$loop"
  emulator_stop "$name"
  cat "$work/$name.out"
  emulator_counters "$name"
  check_clean_text "$work/$name.out"
  result=$(grep "^sweep:" "$work/$name.out" | tail -n 1)
  [[ "$result" =~ ^sweep:\ ([0-9]+)\ rpm,\ ([0-9]+)/([0-9]+)\ strides$ ]] ||
    fail "$name: no sweep result: $result"
  rpm=${BASH_REMATCH[1]}
  successes=${BASH_REMATCH[2]}
  trials=${BASH_REMATCH[3]}
}

note "5400 rpm laptop disk"
sweep laptop 5400
note "estimate $rpm rpm, error $(awk -v r="$rpm" 'BEGIN { printf "%+.2f", (r - 5400) / 54 }') %"
(( rpm >= 5346 && rpm <= 5454 )) || fail "$rpm rpm is more than 1 % off 5400 rpm"

note "flat-latency device"
sweep flat ssd
(( trials > 0 )) || fail "the flat device's sweep probed nothing"
(( rpm == 0 && successes == 0 )) ||
  fail "a speed of $rpm rpm from $successes strides of a device without rotation"
echo "passed"
