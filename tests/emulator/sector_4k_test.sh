#!/usr/bin/env bash
# A whole run of the command line on a read-only loop device with 4096-byte
# logical sectors over the emulated 8 TB external disk: every read must be a
# whole sector, the capacity comes from beyond 2 TiB, and the estimate lies
# within 1 % of 7200 rpm without a doubt label.
set -euo pipefail
source "$(dirname "$0")/emulator_lib.sh"
require_fixture
require_plain_build

emulator_start disk 7200_8tb
loop_attach "$work/disk/disk" ro 4096
[ "$(blockdev --getss "$loop")" = 4096 ] ||
  skip "losetup gave $loop $(blockdev --getss "$loop")-byte sectors, not 4096"
note "emulated 8 TB 4K-sector disk on $loop; a whole run takes about two minutes"
whole_run disk 7200
grep -q "内周sustained速度(低精度) ：  1[01][0-9] MB/s" "$work/out" ||
  fail "the inner rate is not that of the disk's innermost zone (about 107 MB/s)"
echo "passed"
