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
ctest --output-on-failure -j"$(nproc)" --timeout 900
