# Shared by the emulator tests (sourced): skipping with a reason, a folder of
# the test's own, disk emulators mounted in it, loop devices over their
# disks, and taking all of it down again on every way out.
#
# The tests find their programs in QV_CLI, QV_EMULATOR and QV_SWEEP.

source "$(dirname "${BASH_SOURCE[0]}")/../support/test_script_lib.sh"

note() { echo "-- $*"; }

# Root, /dev/fuse, loop devices and the tools to attach them.
require_fixture() {
  [ -n "${QV_EMULATOR:-}" ] ||
    skip "the disk emulator was not built (pkg-config found no libfuse3)"
  [ "$(id -u)" -eq 0 ] || skip "needs root to mount FUSE and attach loop devices"
  [ -c /dev/fuse ] || skip "no /dev/fuse on this machine"
  [ -e /dev/loop-control ] || skip "no loop devices on this machine (no /dev/loop-control)"
  command -v losetup >/dev/null || skip "losetup (util-linux) is not installed"
  for program in "$QV_CLI" "$QV_EMULATOR"; do
    [ -x "$program" ] || fail "program not built: $program"
  done
}

# A timed run means something only at full speed, without instrumentation.
require_plain_build() {
  [ -z "${QV_SANITIZE:-}" ] ||
    skip "timed run: only in the build without sanitizers (this one has $QV_SANITIZE)"
}

# The emulator runs on one CPU, and the timed runs of the command line run
# there too: the wakeups between them then stay on that CPU, which keeps the
# host path short and steady, on virtual machines above all. "${pin[@]}"
# COMMAND... runs it on the last CPU the test may use (taskset execs it, so
# $! of a background one is the command's own process); where taskset is
# missing, it runs as it is.
pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c "$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status |
    tr ',' '\n' | tail -n 1 | sed 's/.*-//')")
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-emulator.XXXXXX")
mounts=()
daemons=()
loops=()
loop_files=()
runs=()  # command lines started in the background
pausing=()  # emulators started with --pause-at

cleanup() {
  local i
  for i in "${pausing[@]}"; do kill -USR1 "$i" 2>/dev/null || true; done
  for i in "${runs[@]}"; do
    { kill -KILL "$i" 2>/dev/null && wait "$i" 2>/dev/null; } || true
  done
  for i in "${!loops[@]}"; do
    # Only a device still bound to our file: a detached one may already
    # belong to somebody else.
    if [ "$(losetup -n -O BACK-FILE "${loops[$i]}" 2>/dev/null)" = "${loop_files[$i]}" ]; then
      losetup -d "${loops[$i]}" 2>/dev/null || true
    fi
  done
  for i in "${!mounts[@]}"; do
    if ! umount "${mounts[$i]}" 2>/dev/null; then
      # Still in use: end the emulator, which fails what is left of its
      # requests, and let the kernel drop the mount once it is free.
      stop_process "${daemons[$i]}"
      umount -l "${mounts[$i]}" 2>/dev/null || true
    fi
    wait "${daemons[$i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}

# stop_process PID: SIGTERM, and SIGKILL if it still runs 5 s later.
stop_process() {
  local _
  kill -TERM "$1" 2>/dev/null || return 0
  for _ in $(seq 100); do
    is_running "$1" || return 0
    sleep 0.05
  done
  kill -KILL "$1" 2>/dev/null || true
}
trap cleanup EXIT

# emulator_start NAME MODEL [OPTION...]: mounts an emulator of MODEL (preset
# or model file) at $work/NAME; its disk is $work/NAME/disk and what it
# prints goes to $work/NAME.log.
emulator_start() {
  local name=$1 model=$2
  shift 2
  local dir=$work/$name
  mkdir -p "$dir"
  "${pin[@]}" "$QV_EMULATOR" --realtime --model "$model" "$@" "$dir" 2>"$dir.log" &
  local pid=$!
  # One that holds a read must let it go before it can be unmounted; it
  # blocks SIGUSR1, so a second one does no harm.
  if [[ " $* " == *" --pause-at "* ]]; then pausing+=("$pid"); fi
  local _
  for _ in $(seq 200); do
    if [ -e "$dir/disk" ]; then
      mounts+=("$dir")
      daemons+=("$pid")
      return 0
    fi
    if ! is_running "$pid"; then
      local status=0
      wait "$pid" || status=$?
      # 2: the emulator refused its input, a fault of the test.
      [ "$status" -ne 2 ] || fail "the emulator refused to start: $(cat "$dir.log")"
      skip "cannot mount a FUSE file system here: $(tr '\n' ' ' <"$dir.log")"
    fi
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  fail "the emulator did not mount $dir within 10 s"
}

# emulator_stop NAME: unmounts it (its loop devices must be detached) and
# waits for the emulator, whose last line then reports its counters.
emulator_stop() {
  local dir=$work/$1 i
  for i in "${!mounts[@]}"; do
    [ "${mounts[$i]}" = "$dir" ] || continue
    umount "$dir" || fail "cannot unmount $dir"
    wait "${daemons[$i]}" || fail "the emulator of $dir failed: $(cat "$dir.log")"
    unset "mounts[$i]" "daemons[$i]"
    return 0
  done
  fail "no emulator mounted at $dir"
}

# emulator_resume NAME: lets the read that --pause-at holds go on.
emulator_resume() {
  local dir=$work/$1 i
  for i in "${!mounts[@]}"; do
    [ "${mounts[$i]}" = "$dir" ] || continue
    kill -USR1 "${daemons[$i]}" || fail "the emulator of $dir is gone"
    return 0
  done
  fail "no emulator mounted at $dir"
}

# The emulator's counters line, after emulator_stop.
emulator_counters() { grep 'reads [0-9]* (failed' "$work/$1.log"; }

# loop_attach FILE [rw|ro [SECTOR]]: attaches a loop device over FILE,
# read-only unless told otherwise, with direct I/O and logical sectors of
# SECTOR bytes (512 unless told otherwise); sets $loop.
loop_attach() {
  local file=$1 mode=${2:-ro} sector=${3:-512} output
  local flags=(-f --show -b "$sector" --direct-io=on)
  [ "$mode" = rw ] || flags+=(-r)
  if ! output=$(losetup "${flags[@]}" "$file" 2>&1); then
    skip "losetup could not attach a loop device: $output"
  fi
  loop=$(echo "$output" | grep -o '^/dev/loop[0-9]*$' | tail -n 1)
  [ -n "$loop" ] || skip "losetup could not attach a loop device: $output"
  loops+=("$loop")
  loop_files+=("$file")
}

loop_detach() {
  losetup -d "$1" || fail "cannot detach $1"
}

# whole_run NAME TRUE_RPM [OPTION...]: a whole run of the command line on
# $loop (with the further options given), over the emulator mounted as NAME,
# which ends with both taken down: exit status 0, nothing on standard error,
# clean text in $work/out, and an estimate in $rpm within 1 % of TRUE_RPM
# without a doubt label.
whole_run() {
  local name=$1 truth=$2 status=0 started grade error
  shift 2
  started=$(date +%s)
  "${pin[@]}" "$QV_CLI" --device "$loop" --json "$work/result.json" "$@" >"$work/out" 2>"$work/err" || status=$?
  note "the run took $(( $(date +%s) - started )) s"
  cat "$work/out"
  [ "$status" -eq 0 ] || fail "exit status $status; $(cat "$work/err")"
  [ ! -s "$work/err" ] || fail "the run wrote to standard error: $(cat "$work/err")"
  check_clean_text "$work/out"

  loop_detach "$loop"
  emulator_stop "$name"
  emulator_counters "$name"

  rpm=$(sed -n 's/^  "rpm": \([0-9]*\),$/\1/p' "$work/result.json")
  grade=$(sed -n 's/^  "grade": "\(.*\)",$/\1/p' "$work/result.json")
  [ -n "$rpm" ] || fail "no rpm in the JSON result"
  error=$(awk -v r="$rpm" -v t="$truth" 'BEGIN { printf "%+.2f", (r - t) * 100 / t }')
  note "estimate $rpm rpm, error $error %, grade $grade"
  (( rpm * 100 >= truth * 99 && rpm * 100 <= truth * 101 )) ||
    fail "$rpm rpm is more than 1 % off $truth rpm"
  [ "$grade" = ok ] || fail "graded $grade, not ok"
  grep -qx "回転数(推定)　　　　　：　$rpm rpm" "$work/out" ||
    fail "the report's speed line is not '$rpm rpm' without a label"
}

# check_replay TRACE OUT JSON SVG [--quick]: replaying the trace that a run
# recorded prints the report (and its second opinion) in OUT again, and
# writes the JSON and the picture again, byte for byte.
check_replay() {
  local trace=$1 out=$2 json=$3 svg=$4 status=0
  shift 4
  "$QV_CLI" --replay "$trace" "$@" --json "$work/replayed.json" --plot "$work/replayed.svg" \
    >"$work/replayed.out" 2>"$work/replayed.err" || status=$?
  [ "$status" -eq 0 ] || fail "the replay of $trace ended with $status: $(cat "$work/replayed.err")"
  cmp -s "$out" "$work/replayed.out" ||
    fail "the replay's report differs: $(diff "$out" "$work/replayed.out" | head -n 6)"
  cmp -s "$json" "$work/replayed.json" ||
    fail "the replay's JSON differs: $(diff "$json" "$work/replayed.json" | head -n 6)"
  cmp -s "$svg" "$work/replayed.svg" || fail "the replay's picture differs"
  note "the replay of $trace gave the same report, JSON and picture"
}

# Text the command line printed: valid UTF-8 with no control character but
# the line end, so no stray bytes reached the terminal.
check_clean_text() {
  local file=$1
  iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1 || fail "$file is no valid UTF-8"
  if LC_ALL=C grep -q '[[:cntrl:]]' <(tr -d '\n' <"$file"); then
    fail "$file holds control characters: $(LC_ALL=C grep -n '[[:cntrl:]]' "$file" | head -3 | cat -A)"
  fi
}

# True while PID runs: not yet ended, nor ended and not yet waited for.
is_running() {
  local state
  state=$(sed 's/.*) //; s/ .*//' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# wait_for_text FILE PATTERN SECONDS PID: until FILE holds a line matching
# the extended regular expression, while PID lives.
wait_for_text() {
  local file=$1 pattern=$2 seconds=$3 pid=$4 _
  for _ in $(seq $((seconds * 20))); do
    grep -Eq "$pattern" "$file" && return 0
    is_running "$pid" || fail "the command line ended before printing /$pattern/: $(tail -n 3 "$file")"
    sleep 0.05
  done
  fail "no /$pattern/ in $file after $seconds s"
}
