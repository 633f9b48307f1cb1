#!/usr/bin/env bash
# A surface profile through the real Linux path on an emulated disk of three
# zones: the run ends well and writes its JSON, whose zones span the disk.
# The host path's timing is noisy, so a zone may miss its track length, a
# boundary or a whole zone only where it says so: a zone that is not the
# model's (its track length not the model's all through, or an inner end more
# than a track off a boundary) is graded 不確か with a reason, never sure.
# The profile's trace replays to the same log, JSON and picture.
set -euo pipefail
source "$(dirname "$0")/emulator_lib.sh"
require_fixture
require_plain_build

# 7200 rpm, 2 heads; the zones end at blocks 6,000,000, 9,600,000 and
# 15,600,000.
cat >"$work/three-zones.json" <<'EOF'
{
 "rpm": 7200,
 "heads": 2,
 "headSwitchMs": 0.8,
 "seek": {"trackToTrackMs": 0.8, "kneeCylinders": 3000, "kneeMs": 4.0, "fullStrokeMs": 9.0},
 "overheadUs": 30,
 "seed": 3,
 "identity": {"vendor": "", "product": "QVSIM THREE-ZONES", "revision": "1.0", "serial": "SIM3Z0001", "busType": 11},
 "name": "three-zones",
 "description": "7200 rpm, 2 heads, 3 zones",
 "zones": [
  {"cylinders": 1500, "sectorsPerTrack": 2000},
  {"cylinders": 1000, "sectorsPerTrack": 1800},
  {"cylinders": 2000, "sectorsPerTrack": 1500}
 ]
}
EOF
true_tracks=(2000 1800 1500)
true_starts=(0 6000000 9600000)  # 512-byte sectors
true_end=15600000

emulator_start zones "$work/three-zones.json"
loop_attach "$work/zones/disk"
note "profile of the emulated three-zone disk on $loop"
status=0
started=$(date +%s)
"${pin[@]}" "$QV_CLI" --device "$loop" --profile --points 6 --json "$work/profile.json" \
  --record "$work/profile.trace" --plot "$work/profile.svg" \
  >"$work/profile.out" 2>"$work/profile.err" || status=$?
note "the run took $(( $(date +%s) - started )) s"
loop_detach "$loop"
emulator_stop zones
cat "$work/profile.out"
[ "$status" -eq 0 ] || fail "exit status $status; $(tail -n 3 "$work/profile.err")"
[ -s "$work/profile.json" ] || fail "no JSON written"
check_clean_text "$work/profile.out"

# One line per zone of the JSON (written two spaces a level, keys sorted):
# first block, last block, track length, certainty, doubt ("-" for none).
zones=$(awk '
  /^  "zones": \[/ { inside = 1; next }
  inside && /^  \]/ { exit }
  inside && /^      "/ {
    line = $0; sub(/^ *"/, "", line); key = line; sub(/".*/, "", key)
    value = line; sub(/^[^:]*: /, "", value); sub(/,$/, "", value); gsub(/"/, "", value)
    field[key] = value
  }
  inside && /^    \}/ {
    print field["firstBlock"], field["lastBlock"], field["sectorsPerTrack"],
          field["certainty"], (field["doubt"] == "null" ? "-" : field["doubt"])
  }' "$work/profile.json")
block=$(sed -n 's/^  "blockBytes": \([0-9]*\),$/\1/p' "$work/profile.json")
[ -n "$block" ] || fail "no blockBytes in the JSON"
[ -n "$zones" ] || fail "no zones in the JSON"
mapfile -t rows <<<"$zones"

sectors() { echo $(( $1 * block / 512 )); }
# The model's zone of a sector, and whether a sector lies within a track (of
# the shorter zone beside it) of one of the model's boundaries.
true_zone() {
  local k
  for k in 2 1 0; do (( $1 >= true_starts[k] )) && { echo "$k"; return; }; done
}
near_boundary() {
  local k
  for k in 1 2; do
    local track=$(( true_tracks[k] < true_tracks[k - 1] ? true_tracks[k] : true_tracks[k - 1] ))
    (( $1 - true_starts[k] <= track && true_starts[k] - $1 <= track )) && return 0
  done
  return 1
}

# A zone is wrong where its track length is not the model's all through or
# an inner end of it is more than a track off a boundary.
n=${#rows[@]}
wrong=()
for k in "${!rows[@]}"; do
  read -r first last track _ <<<"${rows[$k]}"
  from=$(sectors "$first")
  to=$(( $(sectors $((last + 1))) - 1 ))
  bad=0
  # Its ends a track inside, past a boundary that misses by up to a track.
  for at in $(( from + 2000 )) $(( (from + to) / 2 )) $(( to - 2000 )); do
    (( true_tracks[$(true_zone "$at")] == track )) || bad=1
  done
  (( k == 0 )) || near_boundary "$from" || bad=1
  (( k == n - 1 )) || near_boundary $(( to + 1 )) || bad=1
  wrong+=("$bad")
done

note "$n zones found (sectors of 512 bytes; the model's boundaries at ${true_starts[1]} and ${true_starts[2]}, tracks ${true_tracks[*]})"
printf '   %10s %10s %6s  %-9s %s\n' first last track certainty doubt
for k in "${!rows[@]}"; do
  read -r first last track certainty doubt <<<"${rows[$k]}"
  printf '   %10d %10d %6d  %-9s %s%s\n' "$(sectors "$first")" \
    $(( $(sectors $((last + 1))) - 1 )) "$track" "$certainty" "$doubt" \
    "$( (( wrong[k] )) && echo '  (not the model'"'"'s)')"
done

read -r first _ <<<"${rows[0]}"
read -r _ last _ <<<"${rows[n - 1]}"
(( $(sectors "$first") == 0 && $(sectors $((last + 1))) == true_end )) ||
  fail "the zones do not span the disk: $first to $last"
for k in "${!rows[@]}"; do
  (( k == 0 )) || {
    read -r _ previous _ <<<"${rows[k - 1]}"
    read -r first _ <<<"${rows[$k]}"
    (( previous + 1 == first )) || fail "zone $k ends at $previous, zone $((k + 1)) starts at $first"
  }
  (( wrong[k] )) || continue
  read -r _ _ _ certainty doubt <<<"${rows[$k]}"
  [ "$certainty" != high ] || fail "zone $((k + 1)) is not the model's and is graded sure"
  [ "$certainty" = low ] && [ "$doubt" != - ] ||
    fail "zone $((k + 1)) is not the model's and is graded $certainty ($doubt), not in doubt"
done
if (( n == 3 )) && ! (( wrong[0] || wrong[1] || wrong[2] )); then
  note "all three zones found, each boundary within a track"
fi

check_replay "$work/profile.trace" "$work/profile.out" "$work/profile.json" \
  "$work/profile.svg" --profile --points 6
echo "passed"
