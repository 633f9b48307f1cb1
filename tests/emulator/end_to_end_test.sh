#!/usr/bin/env bash
# A whole run of the command line on a read-only loop device with 4096-byte
# sectors over the emulated 8 TB 7200 rpm disk, through the real Linux layer
# and the real clocks: the estimate lies within 1 % of 7200 rpm and carries
# no doubt label, the inner rate is that of the innermost zone, and the
# run's trace replays to the same report, JSON and picture. Reads of
# 512-byte blocks meet the real layer in the other tests' quick runs and
# sweeps.
set -euo pipefail
source "$(dirname "$0")/emulator_lib.sh"
require_fixture
require_plain_build

emulator_start disk 7200_8tb
loop_attach "$work/disk/disk" ro 4096
[ "$(blockdev --getss "$loop")" = 4096 ] ||
  skip "losetup gave $loop $(blockdev --getss "$loop")-byte sectors, not 4096"
note "emulated 8 TB 4K-sector disk on $loop; a whole run takes about two minutes"
whole_run disk 7200 --record "$work/run.trace" --plot "$work/run.svg"
grep -q "内周sustained速度(低精度) ：  1[01][0-9] MB/s" "$work/out" ||
  fail "the inner rate is not that of the disk's innermost zone (about 107 MB/s)"
check_replay "$work/run.trace" "$work/out" "$work/result.json" "$work/run.svg"
echo "passed"
