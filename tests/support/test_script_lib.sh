# Shared by the shell tests (sourced): skipping with a reason, in the exit
# status that CTest takes for a skip (SKIP_RETURN_CODE 77), and failing.

readonly SKIPPED=77

skip() {
  echo "skipped: ${0##*/}: $*"
  exit "$SKIPPED"
}

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
