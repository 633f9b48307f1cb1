#!/usr/bin/env bash
# Measures the latency fidelity of the emulated disk through a loop device:
# 4096 strided reads timed through the Linux layer against the times the
# model gave them. As root, from the build tree's tools/emulator folder or
# with QV_EMULATOR_BIN set to it.
# Usage: measure_fidelity.sh [MODEL [STEP [OFFSET]]]   (default: 7200 100 0)
set -euo pipefail
model=${1:-7200}
step=${2:-100}
offset=${3:-0}
bin=${QV_EMULATOR_BIN:-$(pwd)}
# The emulator and the reader share the last CPU we may use, so that the
# wakeups between them stay on it.
cpu=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status |
  tr ',' '\n' | tail -n 1 | sed 's/.*-//')
work=$(mktemp -d /tmp/quenvarix-fidelity.XXXXXX)
loop=
daemon=
cleanup() {
  if [ -n "$loop" ]; then losetup -d "$loop" 2>/dev/null || true; fi
  if [ -n "$daemon" ]; then
    umount "$work/mnt" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/mnt"
taskset -c "$cpu" "$bin/quenvarix-disk-emulator" --realtime --model "$model" --trace "$work/trace" \
  "$work/mnt" 2>"$work/emulator.log" &
daemon=$!
for _ in $(seq 100); do
  [ -e "$work/mnt/disk" ] && break
  sleep 0.05
done
loop=$(losetup -r -f --show -b 512 --direct-io=on "$work/mnt/disk")
taskset -c "$cpu" "$bin/quenvarix-emulator-fidelity" measure "$loop" "$step" "$offset" \
  "$work/intervals"
losetup -d "$loop"
loop=
umount "$work/mnt"
wait "$daemon"
daemon=
cat "$work/emulator.log"
"$bin/quenvarix-emulator-fidelity" compare "$work/intervals" "$work/trace" "$step"
