#!/usr/bin/env bash
# tools/check-layers.sh on small trees of one include each: an include that
# climbs must fail the check and be listed with its file and line; one that
# stays level or goes down must pass. QV_CHECK_LAYERS names the script.
set -euo pipefail
source "$(dirname "$0")/../support/test_script_lib.sh"

check=${QV_CHECK_LAYERS:?QV_CHECK_LAYERS names the script}
work=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-layers.XXXXXX")
trap 'rm -rf "$work"' EXIT

# file | its one include line | expected: pass or fail
cases=(
  'drive/a.cpp|#include "platform/platform.h"|pass'
  'drive/a.cpp|#include "drive/b.h"|pass'
  'drive/a.cpp|#include "estimate/estimation_context.h"|fail'
  'probe/a.h|#include "ui/version.h"|fail'
  'estimate/a.cpp|#include "probe/b.h"|pass'
  'estimate/a.cpp|#  include <ui/cli/b.h>|fail'
  'platform/linux/a.cpp|#include "drive/b.h"|fail'
  'platform/a.cpp|#include <vector>|pass'
  'crash/a.cpp|#include "platform/version.h"|pass'
  'crash/linux/a.cpp|#include "ui/version.h"|fail'
  'crash/a.cpp|#include "estimate/b.h"|fail'
  'ui/a.cpp|#include "crash/crash_handler.h"|pass'
  'ui/a.cpp|#include "estimate/b.h"|pass'
  'ui/a.cpp|#include "tests/support/b.h"|fail'
  'platform/a.rc.in|#include "ui/b.h"|fail'
  'tests/a.cpp|#include "ui/b.h"|pass'
  'bench/a.cpp|#include "ui/b.h"|pass'
)

for entry in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$entry"
  tree=$work/tree
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  printf '// one include\n%s\n' "$include" >"$tree/$file"
  status=0
  output=$("$check" "$tree" 2>&1) || status=$?
  case $expected in
    pass)
      ((status == 0)) || fail "$file with '$include' was refused: $output"
      ;;
    fail)
      ((status == 1)) || fail "$file with '$include' passed (status $status)"
      grep -qF "$file:2: " <<<"$output" ||
        fail "$file with '$include' not listed: $output"
      ;;
  esac
done

# Every climbing include is listed, not only the first.
rm -rf "$tree"
mkdir -p "$tree/drive" "$tree/crash"
echo '#include "ui/a.h"' >"$tree/drive/a.cpp"
echo '#include "ui/b.h"' >"$tree/crash/b.cpp"
status=0
output=$("$check" "$tree" 2>&1) || status=$?
((status == 1)) || fail "two climbing includes passed"
grep -qF 'drive/a.cpp:1: ' <<<"$output" && grep -qF 'crash/b.cpp:1: ' <<<"$output" ||
  fail "not every climbing include listed: $output"
echo "check-layers: ${#cases[@]} cases and the listing checked"
