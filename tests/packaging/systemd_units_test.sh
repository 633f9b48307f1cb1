#!/usr/bin/env bash
# The package's systemd units as systemd-analyze verify reads them, in a
# root of their own that holds the system's units, the units under test and
# the program at the path the service names: any complaint fails.
#
#   systemd_units_test.sh UNIT_DIR PROGRAM
# Skips without systemd-analyze or the system's unit files.
set -euo pipefail

source "$(dirname "$0")/../support/test_script_lib.sh"

units=${1:?the folder of the unit files}
program=${2:?the quenvarix-cli program}
command -v systemd-analyze >/dev/null || skip "systemd-analyze is not installed"
system_units=/lib/systemd/system
[ -e "$system_units/timers.target" ] || skip "no system units in $system_units"

work=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-units.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/usr/lib/systemd" "$work/usr/bin"
cp -a "$system_units" "$work/usr/lib/systemd/system"
cp "$units"/quenvarix-metrics.service "$units"/quenvarix-metrics.timer \
  "$work/usr/lib/systemd/system/"
cp "$program" "$work/usr/bin/quenvarix-cli"

# The manual page is checked with the package; here only the units.
status=0
systemd-analyze verify --man=no --root="$work" \
  quenvarix-metrics.service quenvarix-metrics.timer >"$work/out" 2>&1 || status=$?
[ "$status" -eq 0 ] && [ ! -s "$work/out" ] ||
  fail "systemd-analyze verify (status $status): $(cat "$work/out")"

echo "systemd-analyze verify: quenvarix-metrics.service and .timer clean"
