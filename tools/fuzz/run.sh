#!/bin/sh
# Builds the drive description fuzzer with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer and runs it for a bounded time.
#   tools/fuzz/run.sh [seconds] [build directory]
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
out=${2:-${TMPDIR:-/tmp}/quenvarix-fuzz}
mkdir -p "$out/corpus"

clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root" \
  "$root/tools/fuzz/description_fuzzer.cpp" \
  "$root/drive/describe_descriptor.cpp" \
  "$root/drive/serial_number.cpp" \
  "$root/platform/display_text.cpp" \
  -o "$out/description_fuzzer"

# A descriptor holds 1040 bytes; longer inputs add nothing.
"$out/description_fuzzer" -max_total_time="$seconds" -max_len=1100 \
  -artifact_prefix="$out/" "$out/corpus"
