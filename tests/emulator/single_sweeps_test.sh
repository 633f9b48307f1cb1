#!/usr/bin/env bash
# One outer-zone sweep each on emulated disks besides the 7200 rpm one, with
# the strides that the disk's measured outer rate gives: the 5400 rpm laptop
# disk within 1 % of its speed, and the flat-latency device, which has no
# rhythm to find: no period, and no speed from most of its strides.
set -euo pipefail
source "$(dirname "$0")/emulator_lib.sh"
require_fixture
require_plain_build
[ -x "$QV_SWEEP" ] || fail "program not built: $QV_SWEEP"

# sweep NAME MODEL: prints the sweep and sets $rpm, $successes, $trials and
# $period (the period analysis's rpm, 0.0 for none).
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
  result=$(grep "^period:" "$work/$name.out" | tail -n 1)
  [[ "$result" =~ ^period:\ ([0-9.]+)\ rpm ]] || fail "$name: no period result: $result"
  period=${BASH_REMATCH[1]}
}

note "5400 rpm laptop disk"
sweep laptop 5400
note "estimate $rpm rpm, error $(awk -v r="$rpm" 'BEGIN { printf "%+.2f", (r - 5400) / 54 }') %"
(( rpm >= 5346 && rpm <= 5454 )) || fail "$rpm rpm is more than 1 % off 5400 rpm"

note "flat-latency device"
sweep flat ssd
(( trials > 0 )) || fail "the flat device's sweep probed nothing"
note "$successes of $trials strides gave a speed"
# Each stride's analysis takes the read times as they come: where the host
# path is busy, its noise can pass for a rhythm in a stride or two. A device
# without rotation never gives one to most strides, nor a period.
(( successes * 4 < trials )) ||
  fail "a speed of $rpm rpm from $successes strides of a device without rotation"
[ "$period" = 0.0 ] || fail "a period of $period rpm on a device without rotation"
echo "passed"
