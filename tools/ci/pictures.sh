#!/usr/bin/env bash
# Pictures of simulated runs, drawn by quenvarix-cli --plot and rendered to
# PNG with rsvg-convert, for a person to look at: a 7200 rpm preset, a
# 15000 rpm disk whose report is doubtful, a slow host path where the report
# fails, a failed inner zone, an SSD, a replayed trace, a quick run of the
# 15000 rpm disk, and surface profiles of a 20 TB disk of 40 zones and of a
# serpentine layout. The files go to a temporary folder outside the repository,
# printed at the end.
#
#   tools/ci/pictures.sh BUILD_DIR
#
# BUILD_DIR is a Linux build holding ui/cli/quenvarix-cli. Needs librsvg2-bin,
# libxml2-utils and a Japanese font (fonts-noto-cjk).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: pictures.sh BUILD_DIR}" && pwd)
cli=$build/ui/cli/quenvarix-cli
models=$root/tests/plot/models
out=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-pictures.XXXXXX")

draw() {
  local name=$1
  shift
  # A run that fails (exit status 1) still has its picture.
  "$cli" "$@" --plot "$out/$name.svg" >"$out/$name.log" || [ $? -eq 1 ]
  xmllint --noout "$out/$name.svg"
  rsvg-convert --background-color=white "$out/$name.svg" -o "$out/$name.png"
  echo "pictures: $out/$name.png ($(grep -m1 -e '回転数(推定)' -e '回転周期からの回転数' -e '所要時間' "$out/$name.log" || echo 'no report'))"
}

draw 7200 --simulate 7200
draw 15000-rpm --simulate "$models/15000-rpm.json"
draw slow-host --simulate "$models/slow-host.json"
draw failed-inner-zone --simulate "$models/failed-inner-zone.json"
draw ssd --simulate ssd
"$cli" --simulate 5400 --record "$out/5400.trace" >/dev/null
draw 5400-replayed --replay "$out/5400.trace"
draw 15000-rpm-quick --quick --simulate "$models/15000-rpm.json"
draw 20tb-profile --profile --simulate "$root/platform/sim/models/20tb-40-zones.json" 2>/dev/null
draw serpentine-profile --profile --simulate "$root/bench/models/serpentine-7200.json" 2>/dev/null
echo "pictures: passed; pictures in $out"
