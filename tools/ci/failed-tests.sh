#!/usr/bin/env bash
# Prints each test that failed in the last ctest run of build tree DIR, with
# the last lines of its output: failed-tests.sh SUITE DIR. The CI log is
# long and only its end may be kept, so the suites' final summary carries
# this.
set -euo pipefail
suite=$1
log=$2/Testing/Temporary/LastTest.log
failed=$2/Testing/Temporary/LastTestsFailed.log
[ -s "$failed" ] || exit 0
while IFS=: read -r _ name; do
  echo "$suite: $name failed; its last lines:"
  # The output of one test lies between "N/M Testing: NAME" and the
  # "<end of output>" after it.
  awk -v name="$name" '
    $0 ~ "^[0-9]+/[0-9]+ Testing: " && $3 == name { inside = 1; n = 0; next }
    inside && /^<end of output>$/ { inside = 0; done = 1 }
    inside { line[n++ % 8] = $0 }
    done { for (i = (n > 8 ? n - 8 : 0); i < n; i++) print "  " line[i % 8]; exit }
  ' "$log"
done <"$failed"
