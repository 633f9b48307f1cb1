#!/usr/bin/env bash
# Configures, builds and tests one Linux build tree: linux-suite.sh NAME
# [cmake options...]. The tree goes to build/NAME.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$root/build/$1
shift
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
cd "$dir"
rm -f failed-tests.txt
status=0
ctest --output-on-failure -j"$(nproc)" --timeout 900 || status=$?
# The log's end names what failed (tools/run-tests.sh prints this last).
((status == 0)) || "$root/tools/ci/failed-tests.sh" "$(basename "$dir")" "$dir" >failed-tests.txt
# CTest keeps a skipped test's output to itself; its reason belongs in the log.
grep -h '^skipped: ' Testing/Temporary/LastTest.log || true
exit "$status"
