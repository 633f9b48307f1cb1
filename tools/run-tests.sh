#!/usr/bin/env bash
# Runs every suite: the Linux build as it ships, again with AddressSanitizer
# and UndefinedBehaviorSanitizer, again with ThreadSanitizer; the Windows
# build under Wine, the dialog programs of both builds on a virtual display
# (Qt and Wine), pictures of simulated runs rendered to PNG, the packages
# made from both builds (the Debian one installed on a clean Debian 12), and
# a bounded fuzzing run of the drive-description parser. Build trees go to
# build/.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
passed=0
failed=0
failures=()

times=()

# Runs one suite and notes how long it took, so that the log shows where the
# time of a CI run goes.
run_suite() {
  local name=$1 started=$SECONDS verdict=passed
  shift
  echo "=== suite $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$name")
    verdict=failed
  fi
  times+=("$(printf '%-12s %5d s  %s' "$name" $((SECONDS - started)) "$verdict")")
  echo "=== suite $name $verdict in $((SECONDS - started)) s"
}

suites=$root/tools/ci
run_suite linux "$suites/linux-suite.sh" linux -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite pictures "$suites/pictures.sh" "$root/build/linux"
run_suite linux-gui "$suites/qt-gui.sh" "$root/build/linux"
run_suite asan-ubsan "$suites/linux-suite.sh" asan -DCMAKE_BUILD_TYPE=Debug \
  -DQV_SANITIZE=address,undefined
# ThreadSanitizer needs the address space layout it was built for.
run_suite tsan setarch "$(uname -m)" -R "$suites/linux-suite.sh" tsan \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=thread
run_suite windows "$suites/windows-suite.sh" "$root/build/windows"
run_suite windows-gui "$suites/wine-gui.sh" "$root/build/windows"
run_suite package "$suites/package-suite.sh" "$root/build/linux" "$root/build/windows"
run_suite fuzz "$root/tools/fuzz/run.sh" 30 "$root/build/fuzz"

echo
printf '%s\n' "${times[@]}"
echo "all suites: $SECONDS s"
if ((failed > 0)); then
  echo "failed suites: ${failures[*]}"
  cat "$root"/build/*/failed-tests.txt 2>/dev/null || true
fi
echo "suites: $passed passed, $failed failed"
((failed == 0))
