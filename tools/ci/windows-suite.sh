#!/usr/bin/env bash
# Cross-builds the Windows test program and runs it under Wine, headless.
# Usage: tools/ci/windows-suite.sh [build-dir]   (default: build/windows)
# Needs: cmake ninja-build g++-mingw-w64-i686 wine wine32:i386 googletest
#        nlohmann-json3-dev (wine32 after dpkg --add-architecture i386).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/windows}

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
# Everything, the dialog program too: a break of the Windows build shows here.
cmake --build "$build" -j"$(nproc)"

# A prefix of our own, thrown away afterwards; no display, no Mono or Gecko
# installers, no debug channels.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes its ANSI code page from the locale: 1252 for this one, as on a
# western Windows, where the ANSI calls lose Japanese names.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
paths=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-paths.XXXXXX")
# Wine's own server directory, and whatever the tests put in TMPDIR, go to
# a folder that is removed with the rest, not straight into /tmp.
wine_tmp=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-wine-tmp.XXXXXX")
export TMPDIR=$wine_tmp
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$paths" "$wine_tmp"
}
trap cleanup EXIT

started=$(date +%s%N)
wineboot -i >/dev/null 2>&1
echo "Wine prefix ready in $(( ($(date +%s%N) - started) / 1000000 )) ms"

log="$build/windows-tests.log"
status=0
wine "$build/tests/quenvarix_tests.exe" --gtest_brief=1 >"$log" 2>&1 || status=$?
tr -d '\r' <"$log"
# Wine reports a crashed program as exit 0 once its debugger has printed the
# dump: only the closing summary shows that every test ran.
if [ "$status" -eq 0 ] && ! grep -qE '^\[==========\] [0-9]+ tests? from .* ran\.' "$log"; then
  echo "quenvarix_tests.exe ended before its summary" >&2
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "quenvarix_tests.exe failed under Wine (exit $status)" >&2
fi

# The console program: one whole estimation of the simulated 7200 rpm disk.
cli_log="$build/windows-cli.log"
if wine "$build/ui/cli/quenvarix-cli.exe" --simulate 7200 >"$cli_log" 2>&1 &&
  tr -d '\r' <"$cli_log" | grep -q '^回転数(推定)　　　　　：　7200 rpm$'; then
  echo "quenvarix-cli.exe estimated the simulated 7200 rpm disk under Wine"
else
  tr -d '\r' <"$cli_log" | tail -20
  echo "quenvarix-cli.exe did not estimate 7200 rpm under Wine" >&2
  status=1
fi
# Paths outside the ANSI code page, which is 1252 here as on a western
# system: the console program opens models named in Japanese and with an
# accent and writes its JSON and picture into a folder named in Japanese.
acp=$(wine "$build/dialog_gui_driver.exe" codepage | tr -d '\r')
if [ "$acp" != 1252 ]; then
  echo "the ANSI code page under Wine is '$acp', not 1252: the path check means nothing" >&2
  status=1
fi
windows_path() { local path="Z:$1"; echo "${path//\//\\}"; }
out="$paths/出力 フォルダ"
mkdir "$out"
printf '{"preset": "ssd", "identity": {"vendor": "PATHS", "product": "JAPANESE"}}\n' \
  >"$paths/モデル ファイル.json"
printf '{"preset": "ssd", "identity": {"vendor": "PATHS", "product": "ACCENTED"}}\n' \
  >"$paths/modèle.json"
for model in "モデル ファイル.json:JAPANESE:" "modèle.json:ACCENTED:--quick"; do
  IFS=: read -r name product quick <<<"$model"
  rm -f "$out/結果 ファイル.json" "$out/modèle.svg"
  if wine "$build/ui/cli/quenvarix-cli.exe" $quick --simulate "$(windows_path "$paths/$name")" \
      --json "$(windows_path "$out/結果 ファイル.json")" \
      --plot "$(windows_path "$out/modèle.svg")" >"$cli_log" 2>&1 &&
    grep -q "\"PATHS *$product" "$out/結果 ファイル.json" &&
    grep -q '^<?xml' "$out/modèle.svg"; then
    echo "quenvarix-cli.exe ${quick:+$quick }read $name and wrote 出力 フォルダ\\結果 ファイル.json and modèle.svg"
  else
    tr -d '\r' <"$cli_log" | tail -5
    echo "quenvarix-cli.exe failed on $name or its outputs under 出力 フォルダ" >&2
    status=1
  fi
done
exit "$status"
