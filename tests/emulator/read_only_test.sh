#!/usr/bin/env bash
# The read-only guarantee on the real path. A whole run on a read-only loop
# device over the emulator's disk, whose bytes are an image file: the image's
# checksum is unchanged, the emulator saw no open for writing and no write,
# and strace saw the command line open everything read-only and write nowhere
# but to its standard output and error. A read-write loop device over the
# same disk shows that a write would have reached the image.
set -euo pipefail
source "$(dirname "$0")/emulator_lib.sh"
require_fixture
command -v strace >/dev/null || skip "strace is not installed"

# 256 MiB: room for every probe before the sweeps, which run off the end of
# such a small disk and fail quickly. Random data at both ends and in the
# middle, holes in between.
image=$work/image
sectors=524288
truncate -s $((sectors * 512)) "$image"
for at in 0 128 255; do
  head -c 1048576 /dev/urandom |
    dd of="$image" bs=1M seek="$at" conv=notrunc status=none
done
cat >"$work/model.json" <<JSON
{"preset": "ssd", "sectors": $sectors, "latencyUs": 60}
JSON
before=$(sha256sum <"$image")

emulator_start disk "$work/model.json" --image "$image"
loop_attach "$work/disk/disk"
status=0
# LeakSanitizer cannot work under ptrace; the leak checks run elsewhere.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq --seccomp-bpf -e signal=none \
  -e trace=open,openat,openat2,creat,truncate,ftruncate,close,write,writev,pwrite64,pwritev,pwritev2 \
  -o "$work/strace" "$QV_CLI" --device "$loop" >"$work/out" 2>"$work/err" ||
  status=$?
cat "$work/out"
[ "$status" -eq 0 ] || fail "exit status $status; $(cat "$work/err")"
grep -q "結果レポート" "$work/out" || fail "the run ended before its report"
check_clean_text "$work/out"
loop_detach "$loop"
emulator_stop disk
counters=$(emulator_counters disk)
echo "$counters"

[ "$(sha256sum <"$image")" = "$before" ] || fail "the image changed during the run"
case "$counters" in
  *"write opens 0, writes 0,"*) ;;
  *) fail "the emulator saw writing: $counters" ;;
esac
# strace -f splits a call that another thread's call interrupts into
# "PID call(... <unfinished ...>" and "PID <... call resumed>... = result":
# each is put back together on one line first.
awk '
  / <unfinished \.\.\.>$/ { line = $0; sub(/ <unfinished \.\.\.>$/, "", line); pending[$1] = line; next }
  /^[0-9]+ +<\.\.\. [a-z0-9_]+ resumed>/ && ($1 in pending) {
    rest = $0
    sub(/^[0-9]+ +<\.\.\. [a-z0-9_]+ resumed>/, "", rest)
    print pending[$1] rest
    delete pending[$1]
    next
  }
  { print }' "$work/strace" >"$work/strace.joined"
mv "$work/strace.joined" "$work/strace"
# Lines of strace -f: "PID call(arguments) = result". ThreadSanitizer's
# runtime writes a scratch file of its own, which is not the program's.
call='^[0-9]+ +'
runtime_file='/tsan[.]rodata[.][0-9]+"'
# The one file opened for writing: the power-management request that keeps
# the CPUs awake while the run times its reads (no device, nothing stored).
latency_open='"/dev/cpu_dma_latency", O_WRONLY[|]O_CLOEXEC[)] += [0-9]+$'
opens=$(grep -cE "$call(open|openat|openat2)\(" "$work/strace" || true)
device_opens=$(grep -cE "$call(open|openat|openat2)\(.*\"$loop\"" "$work/strace" || true)
note "strace: $opens opens, $device_opens of $loop"
(( device_opens > 0 )) || fail "strace saw no open of $loop: $(head -n 5 "$work/strace")"
if grep -E "$call(open|openat|openat2)\(" "$work/strace" | grep -vE "$runtime_file|$latency_open" |
  grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND'; then
  fail "an open that could write"
fi
if grep -E "$call(creat|truncate|ftruncate)\(" "$work/strace"; then
  fail "a call that creates or truncates a file"
fi
# Writes may go to standard output and error and to the pipes that the
# sanitizers use, and a zero latency request to its file, never to a file
# the run opened.
attempts=$(awk -v runtime_file="$runtime_file" -v latency_open="$latency_open" '
  $0 ~ runtime_file { next }
  $0 ~ latency_open { latency[$NF] = 1; next }
  /^[0-9]+ +(write|writev|pwrite64|pwritev|pwritev2)\([0-9]+,/ {
    fd = $2
    sub(/^[a-z0-9]+\(/, "", fd)
    sub(/,.*/, "", fd)
    if (fd in latency) {
      if ($0 !~ /^[0-9]+ +write\([0-9]+, "\\0\\0\\0\\0", 4\) += 4$/) print
      next
    }
  }
  /^[0-9]+ +(open|openat|openat2)\(.* = [0-9]+$/ ||
  /^[0-9]+ +<\.\.\. (open|openat|openat2) resumed>.* = [0-9]+$/ {
    opened[$NF] = 1
  }
  /^[0-9]+ +close\([0-9]+\)/ {
    fd = $2
    sub(/^close\(/, "", fd)
    sub(/\).*/, "", fd)
    delete opened[fd]
    delete latency[fd]
  }
  /^[0-9]+ +(write|writev|pwrite64|pwritev|pwritev2)\([0-9]+,/ {
    fd = $2
    sub(/^[a-z0-9]+\(/, "", fd)
    sub(/,.*/, "", fd)
    if (fd in opened) print
  }' "$work/strace")
[ -z "$attempts" ] || fail "writes to files the run opened: $attempts"

note "control: a read-write loop device over the same disk lets a write through"
emulator_start control "$work/model.json" --image "$image"
loop_attach "$work/control/disk" rw
head -c 512 /dev/zero | tr '\0' '\377' |
  dd of="$loop" bs=512 seek=1 oflag=direct conv=notrunc status=none
loop_detach "$loop"
emulator_stop control
emulator_counters control
[ "$(sha256sum <"$image")" != "$before" ] || fail "a written sector left the checksum unchanged"
echo "passed"
