#!/usr/bin/env bash
# quenvarix-cli against hostile input: crafted options, paths, model files
# and traces. Every refused case must end with its exit status (not a
# signal), exactly one line on standard error that says what is wrong, and
# every file in the test's folder as it was: nothing changed, nothing
# created. A few cases that must succeed check what reaches the terminal and
# the JSON instead.
#
# The program is QV_CLI.
set -euo pipefail

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cli=${QV_CLI:?QV_CLI names the program}
[ -x "$cli" ] || fail "program not built: $cli"
work=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-hostile.XXXXXX")
capture=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-hostile-out.XXXXXX")
trap 'rm -rf "$work" "$capture"' EXIT
cd "$work"

# --- Fixtures ------------------------------------------------------------
echo '{"preset": "ssd", "name": "hostile"}' >model.json
ln -s model.json model-link.json
ln model.json model-hard.json
mkdir folder
mkfifo fifo
echo 'not a device' >plain
echo '{"old": true}' >old.json
ln -s old.svg dangling.json  # a link to the name of another output

# A recorded run to replay, and crafted traces made from it.
"$cli" --simulate model.json --record run.trace >/dev/null 2>&1 ||
  fail "could not record the base trace"
ln -s run.trace trace-link
# The same reads in the first version of the format, each 5000 ticks long.
sed '1s/ 3$/ 1/; /^\(counter\|tick\|mmtime\|systime\) /d; s/^\(read [0-9]*\)$/\1 5000/' \
  run.trace >old.trace
header() { sed '/^read /,$d' old.trace; }
first=$(($(header | wc -l) + 1))  # the line of the first read
{ cat run.trace; echo "read 0"; } >unread.trace
sed "0,/^read [0-9]*/s//read 512/" run.trace >moved.trace
sed "${first}s/^read [0-9]*/read 512/" old.trace >old-moved.trace
steps() {  # steps NAME LINES...: the recorded header, then LINES
  local name=$1
  shift
  { sed '/^\(read\|counter\|tick\|mmtime\|systime\) /,$d' run.trace; printf '%s\n' "$@"; } >"$name"
}
steps counter-huge.trace "counter 4611686018427387905"
steps outcome.trace "read 0 5000"
{ printf 'quenvarix-trace 2\nfrequency 10000000\ncapacity 1\n'; seq 600001 | sed 's/.*/counter 0/'; } \
  >too-many-readings.trace
trace() {  # trace NAME LINES...: the older header, then LINES
  local name=$1
  shift
  { header; printf '%s\n' "$@"; } >"$name"
}
{ header; printf 'read 0 12\0 34\n'; } >nul.trace
printf 'quenvarix-trace 1\nfrequency 10000000\ncapacity 20\x0000\n' >nul-capacity.trace
printf 'quenvarix-trace 4\nfrequency 1000\ncapacity 1\n' >version.trace
: >empty.trace
trace ticks62.trace "read 0 4611686018427387904" "read 512 4611686018427387904"
trace ticks-max.trace "read 0 9223372036854775807"
trace ticks-overflow.trace "read 0 9223372036854775808"
trace ticks-digits.trace "read 0 18446744073709551616"
trace ticks-plus.trace "read 0 +100"
trace ticks-space.trace "read 0  100"
trace offset-negative.trace "read -512 100"
trace offset-huge.trace "read 9223372036854775296 100"
trace read-extra.trace "read 0 100 7"
trace read-short.trace "read 0"
trace unknown.trace "write 0 100"
trace blank.trace "" "read 0 100"
trace second-frequency.trace "frequency 1000"
trace second-rotation.trace "rotation none"
{ header | grep -v '^rotation'; echo "rotation rpm +7200 VPD B1h"; } >rotation-plus.trace
{ header | grep -v '^rotation'; printf 'rotation rpm 7200 \x1b]0;owned\x07\n'; } >rotation-escape.trace
{ header; grep -m 3 "^read" old.trace; echo "capacity 5"; } >late-capacity.trace
printf 'quenvarix-trace 1\nread 0 100\nfrequency 1000\ncapacity 1\n' >early-read.trace
for f in 0 999 10000000001 +10000000 1e7 -5 99999999999999999999 ' 10000000'; do
  printf 'quenvarix-trace 1\nfrequency %s\ncapacity fail\n' "$f" >"frequency$f.trace"
done
printf 'quenvarix-trace 1\nfrequency 10000000\ncapacity 0\n' >capacity0.trace
printf 'quenvarix-trace 1\nfrequency 10000000\ncapacity 281474976710657\n' >capacity-huge.trace
printf 'quenvarix-trace 1\nfrequency 10000000\ncapacity -1\n' >capacity-negative.trace
printf 'quenvarix-trace 1\nfrequency 10000000\ncapacity 7\nblock 4096\n' >capacity-block.trace
printf 'quenvarix-trace 1\nfrequency 10000000\ncapacity 1\ndescription %s\n' \
  "$(head -c 1000 /dev/zero | tr '\0' x)" >long-description.trace
{ printf 'quenvarix-trace 1\nfrequency 10000000\ncapacity 1\n'; seq -f 'read 0 %g' 1 300001; } \
  >too-many-reads.trace
{ printf 'quenvarix-trace 1\nfrequency 10000000\ncapacity 1\n'; head -c 17000000 /dev/zero | tr '\0' '\n'; } \
  >oversized.trace

model() {  # model NAME JSON
  printf '%s\n' "$2" >"$1"
}
model m-1e309.json '{"preset": "7200", "rpm": 1e309}'
model m-digits.json "{\"preset\": \"7200\", \"rpm\": $(head -c 400 /dev/zero | tr '\0' 9)}"
model m-slow.json '{"preset": "7200", "rpm": 0.01}'
model m-fast.json '{"preset": "7200", "rpm": 1000000}'
model m-negative.json '{"preset": "7200", "rpm": -7200}'
model m-sectors.json '{"preset": "ssd", "sectors": 1152921504606846976}'
model m-sectors-u64.json '{"preset": "ssd", "sectors": 18446744073709551615}'
model m-zones.json '{"preset": "7200", "heads": 255, "zones": [{"cylinders": 99999990, "sectorsPerTrack": 1000000}]}'
model m-heads.json '{"preset": "7200", "heads": 0}'
model m-latency.json '{"preset": "ssd", "latencyUs": -1}'
model m-latency-huge.json '{"preset": "ssd", "latencyUs": 1e300}'
model m-seek.json '{"preset": "7200", "seek": {"trackToTrackMs": 1e300}}'
model m-skew.json '{"preset": "7200", "zones": [{"cylinders": 1000, "sectorsPerTrack": 100, "trackSkew": 100}]}'
model m-lba.json '{"preset": "7200", "lastBlockAddress": -1}'
model m-hex.json '{"preset": "ssd", "rawDescriptor": "zz"}'
model m-field.json '{"preset": "ssd", "rpmm": 1}'
model m-type.json '{"preset": "ssd", "identity": {"vendor": 7}}'
model m-array.json '[1, 2, 3]'
model m-junk.json 'rpm = 7200'
printf '{"preset": "ssd", "name": "a\0b"}\n' >m-nul.json
head -c 100000 /dev/zero | tr '\0' '[' >m-deep.json
{ printf '{"preset": "ssd", "name": "'; head -c 1100000 /dev/zero | tr '\0' x; printf '"}\n'; } \
  >m-oversized.json

# --- The table -----------------------------------------------------------
# Name, type, size, time of the last change with its nanoseconds, inode and
# link target of everything in the folder: a write, a replacement by rename
# or a new file all show. (A directory's own times change with a temporary
# file that came and went.)
snapshot() {
  find . -type d -printf '%p %y\n' -o -printf '%p %y %s %T@ %C@ %i %l\n' | sort
}

failures=0
cases=0
refused() {  # refused STATUS TEXT ARGUMENTS...
  local status=$1 text=$2
  shift 2
  cases=$((cases + 1))
  local before after got=0
  before=$(snapshot)
  "$cli" "$@" </dev/null >"$capture/out" 2>"$capture/err" || got=$?
  after=$(snapshot)
  local why=""
  if [ "$got" -ge 128 ]; then
    why="ended by signal $((got - 128))"
  elif [ "$got" -ne "$status" ]; then
    why="status $got, not $status"
  elif [ "$(wc -l <"$capture/err")" -ne 1 ]; then
    why="$(wc -l <"$capture/err") lines on standard error, not one"
  elif ! grep -qF -- "$text" "$capture/err"; then
    why="the error line does not say '$text'"
  elif ! grep -q '^quenvarix-cli: ' "$capture/err"; then
    why="the error line does not name the program"
  elif [ "$before" != "$after" ]; then
    why="files changed: $(diff <(echo "$before") <(echo "$after") | head -n 4 | tr '\n' ' ')"
  fi
  if [ -n "$why" ]; then
    failures=$((failures + 1))
    echo "FAILED: $*: $why"
    head -c 600 "$capture/err" | sed 's/^/    stderr: /'
  fi
}

# Options: repeated, empty, unused by the action, malformed.
refused 2 "--json is given twice" --simulate ssd --json a.json --json b.json
refused 2 "--record is given twice" --simulate ssd --record a --record b
refused 2 "--simulate is given twice" --simulate ssd --simulate 7200
refused 2 "--list is given twice" --list --list
refused 2 "only one of" --simulate ssd --replay run.trace
refused 2 "empty" --simulate ssd --json ''
refused 2 "empty" --simulate ssd --record ''
refused 2 "empty" --simulate ''
refused 2 "empty" --device ''
refused 2 "empty" --replay ''
refused 2 "'-' (standard output) is for --json only" --simulate ssd --record -
refused 2 "--list does not use --json" --list --simulate ssd --json out.json
refused 2 "--list does not use --record" --list --simulate ssd --record out.trace
refused 2 "--list does not use --quick" --list --simulate ssd --quick
refused 2 "--list does not use --drive" --list --drive 1
refused 2 "--drive counts from 1" --drive 0
refused 2 "--version takes no other option" --version --json out.json
refused 2 "--presets takes no other option" --presets --json -
refused 2 "--presets takes no other option" --presets --simulate ssd
refused 2 "cannot be combined" --replay run.trace --record out.trace
refused 2 "needs a value" --simulate ssd --json
refused 2 "unknown option" --simulate ssd --JSON out.json
refused 2 "unknown option" --simulate=ssd
for number in -1 101 1e1 ' 1' +1 0x1 99999999999999999999 ''; do
  refused 2 "--drive" --drive "$number"
done

# Outputs that would destroy an input, another output, or are no file.
refused 2 "same file as --simulate model.json" --simulate model.json --json model.json
refused 2 "same file as --simulate model.json" --simulate model.json --record model-link.json
refused 2 "same file as --simulate model.json" --simulate model.json --json model-hard.json
refused 2 "same file as --simulate model-link.json" --simulate model-link.json --json ./model.json
refused 2 "same file as --replay run.trace" --replay run.trace --json run.trace
refused 2 "same file as --replay run.trace" --replay run.trace --json trace-link
refused 2 "same file as --replay trace-link" --replay trace-link --json "$work/run.trace"
refused 2 "same file as --json out" --simulate ssd --json out --record out
refused 2 "same file as --json out" --simulate ssd --json out --record ./out
refused 2 "same file as --json old.json" --simulate ssd --json old.json --record folder/../old.json
refused 2 "is a directory" --simulate ssd --json folder
refused 2 "is a directory" --simulate ssd --record .
refused 2 "is a directory" --simulate ssd --json /
refused 2 "is a device" --simulate ssd --json /dev/null
refused 2 "is a device" --simulate ssd --record /dev/zero
refused 2 "is a device" --simulate ssd --json /dev/tty
refused 2 "is no regular file" --simulate ssd --json fifo
refused 2 "no such file or directory" --simulate ssd --json no/such/dir/out.json
refused 2 "not a directory" --simulate ssd --json plain/out.json
# The picture is an output like the others.
refused 2 "'-' (standard output) is for --json only" --simulate ssd --plot -
refused 2 "--list does not use --plot" --list --simulate ssd --plot out.svg
refused 2 "same file as --simulate model.json" --simulate model.json --plot model-link.json
refused 2 "same file as --json out" --simulate ssd --json out --plot ./out
refused 2 "is a device" --simulate ssd --plot /dev/null
refused 2 "no such file or directory" --simulate ssd --plot no/such/dir/out.svg
# So is the metrics file, of one drive or of several.
refused 2 "--list does not use --prometheus" --list --simulate ssd --prometheus out.prom
refused 2 "same file as --json out" --all --simulate ssd --json out --prometheus ./out
refused 2 "same file as --simulate model.json" --all --simulate ssd,model.json --prometheus model-link.json
refused 2 "is a device" --all --simulate ssd --prometheus /dev/null
refused 2 "is a directory" --simulate ssd --prometheus folder
refused 2 "'ssd' is named twice" --all --simulate ssd,ssd --prometheus out.prom
refused 4 "--prometheus /sys/quenvarix.prom: cannot create it" --all --simulate ssd --prometheus /sys/quenvarix.prom
# Standard output (a file here) is an output too, and a link that names
# nothing is never followed.
refused 2 "--plot /dev/stdout: is the same file as standard output" --simulate ssd --json - --plot /dev/stdout
refused 2 "is the same file as standard output" --simulate ssd --plot /proc/self/fd/1
refused 2 "is the same file as standard output" --simulate ssd --record /dev/stdout
refused 2 "--json dangling.json: is a symbolic link to a file that does not exist" --simulate ssd --json dangling.json --plot old.svg
refused 2 "is a symbolic link to a file that does not exist" --simulate ssd --plot dangling.json
# A file that cannot be created is an output that could not be written.
refused 4 "--json /sys/quenvarix.json: cannot create it" --simulate ssd --json /sys/quenvarix.json
# The run fails after the outputs were reserved: the old file stays.
refused 2 "the run left the trace" --replay moved.trace --json old.json
refused 2 "the run made" --replay unread.trace --json old.json
refused 2 "the run left the trace" --replay old-moved.trace --json old.json

# Inputs that are no files, too large, or missing.
refused 2 "is a device, not a file" --simulate /dev/zero
refused 2 "is a device, not a file" --replay /dev/zero
refused 2 "is a directory" --simulate folder
refused 2 "is a directory" --replay folder
refused 2 "is not a regular file" --replay fifo
refused 2 "neither a preset" --simulate no-such-model.json
refused 2 "no such file" --replay no-such.trace
refused 2 "no such file" --device no-such-device
refused 2 "is a directory" --device folder
refused 2 "is not a block device" --device plain
refused 2 "is not a block device" --device /dev/null
refused 2 "larger than 1048576 bytes" --simulate m-oversized.json
refused 2 "larger than 16777216 bytes" --replay oversized.trace

# Model files.
refused 2 "out of range, line 1" --simulate m-1e309.json
refused 2 "out of range, line 1" --simulate m-digits.json
refused 2 "rpm (0 for a device without rotation) must lie between 1000 and 30000" --simulate m-slow.json
refused 2 "rpm (0 for a device without rotation) must lie" --simulate m-fast.json
refused 2 "rpm (0 for a device without rotation) must lie" --simulate m-negative.json
refused 2 "sectors must lie between 1 and 281474976710656" --simulate m-sectors.json
refused 2 "sectors must lie" --simulate m-sectors-u64.json
refused 2 "more than 2^48 sectors" --simulate m-zones.json
refused 2 "heads out of range" --simulate m-heads.json
refused 2 "latencyUs must lie" --simulate m-latency.json
refused 2 "latencyUs must lie" --simulate m-latency-huge.json
refused 2 "seek times" --simulate m-seek.json
refused 2 "skew" --simulate m-skew.json
refused 2 "'lastBlockAddress' must be a whole number" --simulate m-lba.json
refused 2 "'rawDescriptor' must be pairs of hex digits" --simulate m-hex.json
refused 2 "'rpmm' is not a known field" --simulate m-field.json
refused 2 "'identity.vendor' must be a text" --simulate m-type.json
refused 2 "must be a JSON object" --simulate m-array.json
refused 2 "parse error" --simulate m-junk.json
refused 2 "parse error" --simulate m-nul.json
refused 2 "parse error" --simulate m-deep.json

# Traces.
refused 2 "line 1: not a trace" --replay version.trace
refused 2 "line 0: empty file" --replay empty.trace
refused 2 "line $first: a NUL byte" --replay nul.trace
refused 2 "line 3: a NUL byte" --replay nul-capacity.trace
refused 2 "line $first: read time must lie between 0 and" --replay ticks62.trace
refused 2 "line $first: read time must lie" --replay ticks-max.trace
refused 2 "line $first: read time must lie" --replay ticks-overflow.trace
refused 2 "line $first: bad read time '18446744073709551616'" --replay ticks-digits.trace
refused 2 "line $first: bad read time '+100'" --replay ticks-plus.trace
refused 2 "line $first: bad read time ' 100'" --replay ticks-space.trace
refused 2 "line $first: bad read offset '-512'" --replay offset-negative.trace
refused 2 "line $first: read offset must lie" --replay offset-huge.trace
refused 2 "line $first: bad read time '100 7'" --replay read-extra.trace
refused 2 "line $first: bad read time ''" --replay read-short.trace
refused 2 "line $first: unknown item 'write'" --replay unknown.trace
refused 2 "line $first: empty line" --replay blank.trace
refused 2 "line $first: a second frequency line" --replay second-frequency.trace
refused 2 "line $first: a second rotation line" --replay second-rotation.trace
refused 2 "line $((first - 1)): bad rotation 'rpm +7200 VPD B1h'" --replay rotation-plus.trace
refused 2 "bad rotation 'rpm 7200 \x1b]0;owned\x07'" --replay rotation-escape.trace
refused 2 "line $((first + 3)): capacity after the first read" --replay late-capacity.trace
refused 2 "line 2: read before the frequency line" --replay early-read.trace
for f in 0 999 10000000001; do
  refused 2 "line 2: frequency must lie between 1000 and 10000000000" --replay "frequency$f.trace"
done
for f in +10000000 1e7 -5 99999999999999999999 ' 10000000'; do
  refused 2 "line 2: bad frequency" --replay "frequency$f.trace"
done
refused 2 "line 3: capacity must lie between 1 and 281474976710656" --replay capacity0.trace
refused 2 "line 3: capacity must lie" --replay capacity-huge.trace
refused 2 "line 3: bad capacity '-1'" --replay capacity-negative.trace
refused 2 "line 3: capacity of 7 sectors is smaller than one block of 4096 bytes" --replay capacity-block.trace
refused 2 "line 4: description longer than 999 bytes" --replay long-description.trace
refused 2 "line 300004: more reads than a run makes (300000)" --replay too-many-reads.trace
refused 2 "line 600004: more clock readings than a run makes (600000)" \
  --replay too-many-readings.trace
refused 2 "counter step must lie between 0 and 4611686018427387904" --replay counter-huge.trace
refused 2 "bad read outcome '5000'" --replay outcome.trace
echo "$cases refused cases, $failures failed"

# --- What must succeed, safely --------------------------------------------
# A trace whose description steers the terminal and is no UTF-8: the log,
# the report and the JSON show it escaped; the JSON is valid UTF-8.
sed $'4s/.*/description \\x1b]0;owned\\x07\\x1b[2J\\xff\\xfe\\xc2\\x9b evil/' run.trace >escapes.trace
status=0
"$cli" --replay escapes.trace --json escapes.json >"$capture/out" 2>"$capture/err" || status=$?
[ "$status" -eq 0 ] || fail "escaped description: status $status: $(cat "$capture/err")"
grep -q $'\x1b' "$capture/out" escapes.json && fail "an escape character reached the output"
grep -qF '\x1b]0;owned\x07\x1b[2J\xff\xfe\u009b evil' "$capture/out" ||
  fail "the report does not show the description escaped"
iconv -f UTF-8 -t UTF-8 escapes.json >/dev/null || fail "the JSON is not valid UTF-8"
iconv -f UTF-8 -t UTF-8 "$capture/out" >/dev/null || fail "the report is not valid UTF-8"

# A description of 999 bytes keeps the line ends after it.
long=$(head -c 999 /dev/zero | tr '\0' d)
sed "4s/.*/description $long/" run.trace >long.trace
"$cli" --replay long.trace >"$capture/out" 2>"$capture/err" || fail "long description: $(cat "$capture/err")"
grep -qx "対象 ： PHYSICALDRIVE0 ($long)" "$capture/out" || fail "the log's target line lost its end"
grep -qx "対象 HDD　　　　　　　：　$long" "$capture/out" || fail "the report's target line lost its end"

# With --json - standard output holds the JSON alone, even when the drive
# layer complains (a trace whose capacity read fails).
sed '3s/.*/capacity fail/' run.trace >no-capacity.trace
status=0
"$cli" --replay no-capacity.trace --json - >"$capture/out" 2>"$capture/err" || status=$?
grep -q 'DeviceIoControlに失敗' "$capture/err" || fail "no capacity diagnostic on standard error"
[ ! -s "$capture/out" ] || [ "$(head -c 1 "$capture/out")" = "{" ] ||
  fail "standard output holds more than the JSON: $(head -c 80 "$capture/out")"

# Standard output that cannot be written is an error of its own.
status=0
"$cli" --simulate model.json >/dev/full 2>"$capture/err" || status=$?
[ "$status" -eq 4 ] || fail "a full standard output gave status $status, not 4"
grep -q "cannot write standard output" "$capture/err" || fail "no line about standard output"
status=0
"$cli" --presets >/dev/full 2>"$capture/err" || status=$?
[ "$status" -eq 4 ] || fail "--presets onto a full standard output gave status $status"

# Traces at the limits replay without overflow: every read 600 s long, at
# the lowest and the highest counter frequency, and the counter's readings
# spread up to the largest one. Such a run takes another path than the
# recorded one and may leave the trace; it must not compute infinite,
# undefined or negative figures on the way (the sanitizer builds see every
# overflow).
readings=$(grep -c '^counter ' run.trace)
for frequency in 1000 10000000000; do
  sed "s/^frequency .*/frequency $frequency/; s/^\(read [0-9]*\) [0-9]*\$/\1 $((600 * frequency))/" \
    old.trace >slow.trace
  sed "s/^frequency .*/frequency $frequency/; s/^counter .*/counter $(((1 << 62) / readings))/" \
    run.trace >far.trace
  for limit in slow far; do
    status=0
    "$cli" --replay $limit.trace >"$capture/out" 2>"$capture/err" || status=$?
    [ "$status" -le 2 ] && [ "$(wc -l <"$capture/err")" -le 1 ] ||
      fail "$limit.trace at $frequency Hz: status $status: $(head -c 600 "$capture/err")"
    ! grep -Eq 'inf|nan|[ (=]-[0-9]' "$capture/out" ||
      fail "$limit.trace at $frequency Hz: $(grep -Em 3 'inf|nan|[ (=]-[0-9]' "$capture/out")"
  done
done

# An output that exists is replaced whole, keeping its permissions.
chmod 640 old.json
"$cli" --simulate model.json --json old.json >/dev/null 2>"$capture/err" ||
  fail "replacing an output: $(cat "$capture/err")"
grep -q '"rpm"' old.json || fail "the output was not replaced"
[ "$(stat -c %a old.json)" = 640 ] || fail "the replaced output lost its permissions"
# The longest names that file systems take work, although the temporary
# file beside them would be longer.
for length in 244 255; do
  name=$(head -c "$length" /dev/zero | tr '\0' n)
  "$cli" --simulate model.json --json "$name" >/dev/null 2>"$capture/err" ||
    fail "a name of $length bytes: $(cat "$capture/err")"
  grep -q '"rpm"' "$name" || fail "no JSON under a name of $length bytes"
  rm "$name"
done
leftover=$(find . -name '*.tmp')
[ -z "$leftover" ] || fail "temporary files left: $leftover"

[ "$failures" -eq 0 ] || fail "$failures of $cases refused cases failed"
echo "all passed"
