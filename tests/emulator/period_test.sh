#!/usr/bin/env bash
# The period analysis through the real Linux path and the real clocks: a
# quick run on the emulated 7200 rpm disk gives the period (held to 1 % as in
# the whole-run test; how close it comes is printed, not asserted), and its
# trace replays to the same log, JSON and picture; and
# with 0.6 ms of command overhead, beyond the rotation probe's domain, an
# outer sweep fails or misses by more than 1 % where a quick run on the same
# disk still finds the period. (The sweep's own period is printed, not held:
# its stride comes from a sustained rate that the overhead fools, and a few
# sectors a read leave only a handful of track crossings in one probe.) The
# overhead is the drive's own (missOverheadUs): the
# emulator lets the real host path stand for the model's host overhead and
# never makes a read arrive later than it really does.
set -euo pipefail
source "$(dirname "$0")/emulator_lib.sh"
require_fixture
require_plain_build
[ -x "$QV_SWEEP" ] || fail "program not built: $QV_SWEEP"

# within_one_percent RPM: true when RPM lies within 1 % of 7200.
# The rpm of the period's own object: other objects of the JSON have one too.
period_rpm() {
  awk '/^  "period": [{]/ { inside = 1; next }
       inside && /^  [}]/ { exit }
       inside && /^    "rpm": [0-9.]+,?$/ { sub(/^    "rpm": /, ""); sub(/,$/, ""); print; exit }' "$1"
}

within_one_percent() {
  awk -v r="$1" 'BEGIN { exit !(r >= 7128 && r <= 7272) }'
}

emulator_start quick 7200
loop_attach "$work/quick/disk"
note "quick run on the emulated 7200 rpm disk on $loop"
"${pin[@]}" "$QV_CLI" --device "$loop" --quick --json "$work/quick.json" \
  --record "$work/quick.trace" --plot "$work/quick.svg" \
  >"$work/quick.out" 2>"$work/quick.err" || fail "quick run: $(cat "$work/quick.err")"
loop_detach "$loop"
emulator_stop quick
cat "$work/quick.out"
check_clean_text "$work/quick.out"
check_replay "$work/quick.trace" "$work/quick.out" "$work/quick.json" "$work/quick.svg" --quick
rpm=$(period_rpm "$work/quick.json")
[ -n "$rpm" ] || fail "no period in the quick run's JSON"
note "quick period $rpm rpm"
within_one_percent "$rpm" || fail "quick period $rpm rpm is more than 1 % off"

printf '{"preset": "7200", "missOverheadUs": 600}\n' >"$work/slow-host.json"
emulator_start slow "$work/slow-host.json"
loop_attach "$work/slow/disk"
note "one outer sweep with 0.6 ms a command on $loop (about 80 s)"
"${pin[@]}" "$QV_SWEEP" "$loop" >"$work/slow.out" 2>&1 || fail "sweep: $(cat "$work/slow.out")"
cat "$work/slow.out"
sweep=$(grep '^sweep:' "$work/slow.out")
[[ "$sweep" =~ ^sweep:\ ([0-9]+)\ rpm ]] || fail "no sweep line: $sweep"
awk -v r="${BASH_REMATCH[1]}" 'BEGIN { exit !(r < 7128 || r > 7272) }' ||
  fail "the sweep held within 1 % despite the overhead: $sweep"
note "quick run on the same disk"
"${pin[@]}" "$QV_CLI" --device "$loop" --quick --json "$work/slow.json" \
  >"$work/slow-quick.out" 2>"$work/slow-quick.err" ||
  fail "quick run with the overhead: $(cat "$work/slow-quick.err")"
loop_detach "$loop"
emulator_stop slow
cat "$work/slow-quick.out"
rpm=$(period_rpm "$work/slow.json")
[ -n "$rpm" ] || fail "no period in the quick run's JSON with the overhead"
note "period $rpm rpm where the sweep failed"
within_one_percent "$rpm" || fail "period $rpm rpm is more than 1 % off with the overhead"
echo "passed"
