#!/usr/bin/env bash
# A whole run of the command line on a read-only loop device over the
# emulated 7200 rpm disk, through the real Linux layer and the real clocks:
# the estimate lies within 1 % of 7200 rpm and carries no doubt label, and
# the run's trace replays to the same report, JSON and picture.
set -euo pipefail
source "$(dirname "$0")/emulator_lib.sh"
require_fixture
require_plain_build

emulator_start disk 7200
loop_attach "$work/disk/disk"
note "emulated 7200 rpm disk on $loop; a whole run takes about two minutes"
whole_run disk 7200 --record "$work/run.trace" --plot "$work/run.svg"
check_replay "$work/run.trace" "$work/out" "$work/result.json" "$work/run.svg"
echo "passed"
