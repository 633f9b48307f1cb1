#!/usr/bin/env bash
# SIGINT in the middle of a sweep ends the command line within a second, as
# an interrupted program ends (status 128 + 2), with nothing reported by the
# sanitizers of the build: the worker never runs on into freed memory.
set -euo pipefail
source "$(dirname "$0")/emulator_lib.sh"
require_fixture

# The flat-latency device reaches its sweeps in a few seconds.
emulator_start disk ssd
loop_attach "$work/disk/disk"

# Job control gives the run its own process group and SIGINT its default
# action, as in an interactive shell.
set -m
"$QV_CLI" --device "$loop" >"$work/out" 2>"$work/err" &
run=$!
set +m
runs+=("$run")
wait_for_text "$work/out" '^ *3/ *[0-9]+回目' 60 "$run"
sleep 0.2  # well inside the third stride's reads

sent=$(date +%s%N)
kill -INT "$run"
ended=
for _ in $(seq 100); do
  if ! is_running "$run"; then
    ended=$(date +%s%N)
    break
  fi
  sleep 0.01
done
status=0
wait "$run" || status=$?
[ -n "$ended" ] || fail "still running 1 s after SIGINT"
elapsed_ms=$(( (ended - sent) / 1000000 ))
note "ended $elapsed_ms ms after SIGINT with status $status"
tail -n 4 "$work/out"
(( elapsed_ms <= 1000 )) || fail "took $elapsed_ms ms to end"
[ "$status" -eq 130 ] || fail "status $status, not 130 (ended by SIGINT)"
if [ -s "$work/err" ]; then
  fail "the interrupted run wrote to standard error: $(cat "$work/err")"
fi
check_clean_text "$work/out"

# The device is free again: nothing of the run holds it.
loop_detach "$loop"
emulator_stop disk
echo "passed"
