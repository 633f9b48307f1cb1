#!/usr/bin/env bash
# The metrics as the real Prometheus node exporter serves them: every drive
# of a --all run over several simulated drives, and a model and serial with a
# quote and a backslash, must reach /metrics with all their labels, and the
# exporter must report no error reading the file.
#
# The program is QV_CLI. Needs prometheus-node-exporter and curl; skips
# without them. Also runs promtool's check where it is installed.
set -euo pipefail

source "$(dirname "$0")/../support/test_script_lib.sh"

cli=${QV_CLI:?QV_CLI names the program}
[ -x "$cli" ] || fail "program not built: $cli"
exporter=$(command -v prometheus-node-exporter || true)
[ -n "$exporter" ] || skip "prometheus-node-exporter is not installed"
command -v curl >/dev/null || skip "curl is not installed"

work=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-node-exporter.XXXXXX")
pid=""
stop_exporter() {
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  # Bounded: the exporter stops at once on TERM; KILL if it does not.
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}
cleanup() {
  stop_exporter
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/textfile"
cat >"$work/odd.json" <<'EOF'
{"preset": "5400",
 "identity": {"vendor": "QV\"SIM", "product": "back\\slash", "serial": "SER\\1234"}}
EOF
status=0
"$cli" --all --quick --simulate "7200,ssd,5900,$work/odd.json" \
  --prometheus "$work/textfile/quenvarix.prom" >"$work/log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "--all --quick: status $status: $(tail -3 "$work/log")"
file=$work/textfile/quenvarix.prom
grep -q 'model="QV\\"SIM back\\\\slash",serial="SER\\\\1234"' "$file" ||
  fail "the odd labels are not escaped: $(grep -m1 odd.json "$file")"

if command -v promtool >/dev/null; then
  promtool check metrics <"$file" || fail "promtool check metrics"
fi

# A free port on the loopback interface: the exporter exits at once when the
# port is taken, and the next one is tried.
for _ in $(seq 10); do
  port=$((20000 + RANDOM % 40000))
  "$exporter" --web.listen-address="127.0.0.1:$port" \
    --collector.disable-defaults --collector.textfile \
    --collector.textfile.directory="$work/textfile" >"$work/exporter.log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    curl -fsS "http://127.0.0.1:$port/metrics" >"$work/metrics" 2>/dev/null && break 2
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  stop_exporter
done
[ -n "$pid" ] || fail "the exporter did not serve: $(tail -3 "$work/exporter.log")"
stop_exporter

grep -qx 'node_textfile_scrape_error 0' "$work/metrics" ||
  fail "the exporter could not read the file: $(grep -i error "$work/exporter.log" | tail -3)"

# Every series of the file, by name, labels and value (the exporter writes
# numbers its own way), and each metric's help and type.
series() {  # series FILE: "name{labels}<TAB>value" per sample, values as %.6g
  grep -v '^#' "$1" | sed -E 's/^(.*) ([^ ]+)$/\1\t\2/' |
    awk -F'\t' '{ printf "%s\t%.6g\n", $1, $2 }' | sort
}
series "$file" >"$work/written"
series "$work/metrics" >"$work/served"
[ "$(grep -c . "$work/written")" -gt 40 ] || fail "too few series written"
missing=$(comm -23 "$work/written" "$work/served")
[ -z "$missing" ] || fail "series not served as written: $(head -5 <<<"$missing")"
while read -r line; do
  name=$(cut -d' ' -f3 <<<"$line")
  # A metric without a series in this run is not served at all.
  grep -q "^$name{" "$work/written" || continue
  grep -qxF "$line" "$work/metrics" || fail "not served: $line"
done < <(grep '^# ' "$file")
for device in 7200 ssd 5900 "$work/odd.json"; do
  grep -qF "quenvarix_verdict{device=\"simulated:$device\"," "$work/metrics" ||
    fail "no verdict of $device"
done
echo "node exporter served $(grep -c . "$work/written") series of 4 drives"
