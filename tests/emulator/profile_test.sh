#!/usr/bin/env bash
# The surface profile through the real Linux path and the real clocks: on an
# emulated disk of three zones behind a loop device, the zone table names
# every zone with its exact track length and its first block within one
# track of the model's, and the trace replays to the same log, JSON and
# picture.
set -euo pipefail
source "$(dirname "$0")/emulator_lib.sh"
require_fixture
require_plain_build

# Two heads: zones start at sectors 0, 1500 x 2 x 2000 and 1000 x 2 x 1800 on.
printf '%s\n' '{"preset": "7200", "zones": [' \
  '{"cylinders": 1500, "sectorsPerTrack": 2000},' \
  '{"cylinders": 1000, "sectorsPerTrack": 1800},' \
  '{"cylinders": 1500, "sectorsPerTrack": 1500}],' \
  '"seek": {"trackToTrackMs": 1.0, "kneeCylinders": 1000, "kneeMs": 5.0,' \
  '"fullStrokeMs": 12.0}}' >"$work/three-zones.json"
truth="0 2000
6000000 1800
9600000 1500"

emulator_start zones "$work/three-zones.json"
loop_attach "$work/zones/disk"
note "profile of the emulated three-zone disk on $loop"
"${pin[@]}" "$QV_CLI" --device "$loop" --profile --points 6 --json "$work/zones.json" \
  --record "$work/zones.trace" --plot "$work/zones.svg" \
  >"$work/zones.out" 2>"$work/zones.err" || fail "profile: $(cat "$work/zones.err")"
loop_detach "$loop"
emulator_stop zones
sed -n '/====== 表面の様子/,/^=====*$/p' "$work/zones.out"
check_clean_text "$work/zones.out"
check_replay "$work/zones.trace" "$work/zones.out" "$work/zones.json" "$work/zones.svg" \
  --profile --points 6

# The table's rows: number, first block, last block, sectors per track, ...
found=$(sed -n '/====== 表面の様子/,/^読み出し前\|^所要/p' "$work/zones.out" |
  awk '$1 ~ /^[0-9]+$/ { print $2, $4 }')
[ "$(wc -l <<<"$found")" -eq 3 ] || fail "not three zones: $found"
paste -d ' ' <(echo "$truth") <(echo "$found") | while read -r first spt got gotSpt; do
  [ "$gotSpt" -eq "$spt" ] || fail "a zone of $spt sectors a track came out as $gotSpt"
  off=$((got > first ? got - first : first - got))
  [ "$off" -le "$spt" ] || fail "the zone at $first was found at $got, $off sectors off"
  note "zone of $spt sectors a track at $got ($off sectors from $first)"
done
echo "passed"
