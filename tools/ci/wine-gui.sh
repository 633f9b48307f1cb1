#!/usr/bin/env bash
# The dialog program on a virtual X display under Wine: the main dialog opens
# with its caption, a run on Wine's unreadable drive ends with 失敗 and gives
# Start back, the system menu saves that run's picture through the save
# dialog, Escape asks before quitting, a run on the simulated drive of
# --simulate 7200 ends with its report and profiles its surface from the
# system menu, a program that faults on purpose
# shows the crash report dialog, and at 150 % and 200 % (144 and 192 dpi)
# the main dialog grows with the display. Screenshots go to a temporary
# folder outside the repository, printed at the end.
#
#   tools/ci/wine-gui.sh BUILD_DIR
#
# BUILD_DIR is the mingw-w64 build holding Quenvarix.exe, dialog_gui_driver.exe
# and dialog_crash_demo.exe. Needs wine, xvfb, xdotool, imagemagick,
# libxml2-utils, librsvg2-bin and a Japanese font (fonts-noto-cjk).
set -euo pipefail

build=$(cd "${1:?usage: wine-gui.sh BUILD_DIR}" && pwd)
shots=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-gui.XXXXXX")
# A Wine prefix of its own, so that the settings below touch nobody else's.
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-wine.XXXXXX")
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes its ANSI code page from the locale: 1252 for this one, as on a
# western Windows, where the ANSI calls lose Japanese names.
export LC_ALL=C.UTF-8
main_caption="Quenvarix version 0.1.5"

check=wine-gui
source "$(dirname "$0")/gui-common.sh"
# Model files under names outside the ANSI code page.
models=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-models.XXXXXX")
# Wine's own server directory goes to a folder removed with the rest, not
# straight into /tmp.
wine_tmp=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-wine-tmp.XXXXXX")
export TMPDIR=$wine_tmp
cleanup() {
  stop_started
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$models" "$wine_tmp"
}
trap cleanup EXIT

start_virtual_display 1920x1440

driver() { wine "$build/dialog_gui_driver.exe" "$@"; }

# Wine draws the windows' frames itself (there is no window manager), and
# the dialogs' fonts fall back to a Japanese one.
wineboot --init >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
for font in Terminal "MS Shell Dlg" "MS Shell Dlg 2" Tahoma "MS UI Gothic"; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" \
    /d "Noto Sans CJK JP" /f >/dev/null
done
wineserver -w
shot() {
  import -window root "$shots/$1.png"
  echo "wine-gui: screenshot $shots/$1.png"
}
# A check reads the whole text before grep -q looks at it: grep stops at the
# first match, and under pipefail the writer's broken pipe would turn a
# match into a failed check.
log_text() { driver text "$main_caption" 1002 | tr -d '\r'; }
# Presses Start and waits until the log holds $1 and Start is back.
run_until() {
  driver click "$main_caption" 1000
  for _ in $(seq 100); do
    if grep -q "$1" <<<"$(log_text)" && driver enabled "$main_caption" 1000; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}
# Close, then Yes: the dialog ends.
close_with_yes() {
  driver click "$main_caption" 1008
  driver wait "Quenvarix" 10 || fail "Close did not ask before quitting"
  driver click "Quenvarix" 6   # IDYES
  driver gone "$main_caption" 10 || fail "Yes did not close the dialog"
}
main_width() {
  xdotool getwindowgeometry --shell \
    "$(xdotool search --name "^$main_caption\$" | head -n 1)" | sed -n 's/^WIDTH=//p'
}

# --- The main dialog --------------------------------------------------------
wine "$build/Quenvarix.exe" &
pids+=($!)
# Under Wine everyone is an administrator, so no error box comes first.
driver wait "$main_caption" 60 || fail "no window captioned '$main_caption'"
xdotool search --sync --name "^$main_caption\$" >/dev/null
sleep 2
shot main-dialog
width_96=$(main_width)
grep -q "Quenvarix HDDの回転数を推定する" <<<"$(log_text)" || fail "the help text is missing"

# Start: Wine cannot read physical drive 0, so the run ends with 失敗 and
# Start comes back.
run_until "失敗" || true
grep -q "失敗" <<<"$(log_text)" || fail "the run did not end with 失敗"
driver enabled "$main_caption" 1000 || fail "Start did not come back"
shot run-ended
echo "wine-gui: the run ended:"
log_text | sed 's/^/    /'

# The system menu's item (IDM_SAVE_PICTURE, 0x110) asks where to save the
# picture of the run, under a Japanese file name, writes it, and hands it to
# the desktop, which under Wine may have no viewer for it.
save_caption="結果の図を保存"
mkdir -p "$shots/出力 フォルダ"
picture="$shots/出力 フォルダ/modèle.svg"
driver syscommand "$main_caption" 272
driver wait "$save_caption" 20 || fail "the save dialog did not open"
sleep 1
shot save-dialog
# The file name field: cmb13 in the Explorer-style dialog, edt1 in the old.
driver settext "$save_caption" 1148 "Z:${picture//\//\\}" ||
  driver settext "$save_caption" 1152 "Z:${picture//\//\\}" ||
  fail "the save dialog has no file name field"
driver click "$save_caption" 1
driver gone "$save_caption" 10 || fail "the save dialog stayed"
for _ in $(seq 50); do [ -s "$picture" ] && break; sleep 0.2; done
[ -s "$picture" ] || fail "no picture was written"
xmllint --noout "$picture" || fail "the saved picture is not well-formed"
rsvg-convert --background-color=white "$picture" -o "$shots/dialog-picture.png"
echo "wine-gui: picture $shots/dialog-picture.png"
if driver wait "Quenvarix" 3; then
  shot no-viewer
  driver click "Quenvarix" 1   # IDOK
  driver gone "Quenvarix" 10 || fail "the box about the viewer stayed"
fi

# Escape asks "終了しますか？"; No keeps the dialog, Yes (through Close) ends it.
# A click into the log box makes the dialog the active window, then the key
# goes through the program's own message loop; it is sent once the dialog
# holds the keyboard, not after some time.
window=$(xdotool search --name "^$main_caption\$" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
for _ in $(seq 50); do
  [[ $(xdotool getwindowfocus 2>/dev/null) == "$window" ]] && break
  sleep 0.1
done
[[ $(xdotool getwindowfocus 2>/dev/null) == "$window" ]] ||
  fail "the click into the log did not give the dialog the keyboard"
xdotool key Escape
driver wait "Quenvarix" 10 || fail "Escape did not ask before quitting"
sleep 1
shot escape-asks
driver click "Quenvarix" 7   # IDNO
driver gone "Quenvarix" 10 || fail "the question stayed"
driver wait "$main_caption" 5 || fail "No closed the dialog"
close_with_yes

# --- A whole run on the demonstration drive ---------------------------------
wine "$build/Quenvarix.exe" --simulate 7200 &
pids+=($!)
driver wait "$main_caption" 60 || fail "no window for the simulated drive"
grep -q "QVSIM DT7200-500G SIM72D0004 (simulated)" <<<"$(driver text "$main_caption" 1001)" ||
  fail "the drive list does not show the simulated drive"
run_until "回転数(推定)" || true
grep -q "回転数(推定)　　　　　：　7200 rpm" <<<"$(log_text)" ||
  fail "the simulated run did not report 7200 rpm"
shot simulated-run-ended
echo "wine-gui: the simulated run's report:"
log_text | sed -n '/結果レポート/,$p' | sed 's/^/    /'

# The system menu's second item (IDM_SURFACE_PICTURE, 0x120) asks where to
# save, profiles the surface with its progress in the log, then writes the
# picture and hands it to the desktop.
surface_caption="表面の図を保存"
surface="$shots/出力 フォルダ/表面.svg"
driver syscommand "$main_caption" 288
driver wait "$surface_caption" 20 || fail "the surface's save dialog did not open"
sleep 1
driver settext "$surface_caption" 1148 "Z:${surface//\//\\}" ||
  driver settext "$surface_caption" 1152 "Z:${surface//\//\\}" ||
  fail "the surface's save dialog has no file name field"
driver click "$surface_caption" 1
driver gone "$surface_caption" 10 || fail "the surface's save dialog stayed"
for _ in $(seq 150); do [ -s "$surface" ] && break; sleep 0.2; done
[ -s "$surface" ] || fail "no surface picture was written"
xmllint --noout "$surface" || fail "the surface picture is not well-formed"
grep -q "進捗 100%" <<<"$(log_text)" || fail "the log shows no progress of the profile"
grep -q "====== 表面の様子" <<<"$(log_text)" || fail "the log has no zone table"
shot surface-profile-ended
rsvg-convert --background-color=white "$surface" -o "$shots/dialog-surface.png"
echo "wine-gui: surface picture $shots/dialog-surface.png; the profile's log:"
# The first lines only; sed reads on to the end where head would leave grep
# writing into a closed pipe, which pipefail would turn into a failed check.
log_text | sed -n '/途中経過(表面)/,$p' | grep -E "進捗|表面|区画|MB/s" | sed -n 1,40p |
  sed 's/^/    /'
if driver wait "Quenvarix" 3; then
  driver click "Quenvarix" 1   # IDOK: no viewer under Wine
  driver gone "Quenvarix" 10 || fail "the box about the viewer stayed"
fi
close_with_yes

# --- Paths outside the ANSI code page ---------------------------------------
# Models named in Japanese and with an accent open, their drives listed.
acp=$(driver codepage | tr -d '\r')
[ "$acp" = 1252 ] || fail "the ANSI code page under Wine is '$acp', not 1252"
for model in "モデル ファイル.json:JAPANESE" "modèle.json:ACCENTED"; do
  IFS=: read -r name product <<<"$model"
  printf '{"preset": "ssd", "identity": {"vendor": "PATHS", "product": "%s"}}\n' \
    "$product" >"$models/$name"
  windows_name="Z:$models/$name"
  wine "$build/Quenvarix.exe" --simulate "${windows_name//\//\\}" &
  pids+=($!)
  driver wait "$main_caption" 60 || fail "no window for the model $name"
  grep -q "PATHS *$product" <<<"$(driver text "$main_caption" 1001)" ||
    fail "the drive list does not show the model $name"
  echo "wine-gui: the dialog opened the model $name (code page $acp)"
  close_with_yes
done

# --- The crash report dialog ------------------------------------------------
crash_caption="Quenvarix 例外発生"
wine "$build/dialog_crash_demo.exe" &
pids+=($!)
driver wait "$crash_caption" 60 || fail "no crash report dialog"
sleep 2
shot crash-dialog
report=$(driver text "$crash_caption" 1003 | tr -d '\r')
grep -q "ExceptionCode = C0000005 (EXCEPTION_ACCESS_VIOLATION)" <<<"$report" ||
  fail "the report lacks the access violation"
echo "wine-gui: the crash report:"
sed 's/^/    /' <<<"$report"
driver click "$crash_caption" 1   # 閉じる
driver gone "$crash_caption" 10 || fail "the crash dialog did not close"

# --- 150 % and 200 % --------------------------------------------------------
# The dialogs are laid out in dialog units, which follow the font: at 144
# and 192 dpi the main dialog is 1.5 and 2 times as wide, within 3 % (the
# frame Wine draws does not grow). Wine scales every program so; on Windows
# the manifest's DPI awareness is what keeps the system from stretching a
# 96 dpi bitmap of the window instead.
for dpi in 144 192; do
  wineserver -w
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" \
    /f >/dev/null
  wineserver -w
  wine "$build/Quenvarix.exe" &
  pids+=($!)
  driver wait "$main_caption" 60 || fail "no main dialog at $dpi dpi"
  sleep 2
  shot "main-dialog-${dpi}dpi"
  width=$(main_width)
  echo "wine-gui: the main dialog is $width pixels wide at $dpi dpi, $width_96 at 96"
  ((width * 96 * 100 >= width_96 * dpi * 97 && width * 96 * 100 <= width_96 * dpi * 103)) ||
    fail "the main dialog did not scale to $dpi dpi"
  driver click "$main_caption" 1008
  driver wait "Quenvarix" 10 || fail "Close did not ask before quitting"
  driver click "Quenvarix" 6   # IDYES
  driver gone "$main_caption" 10 || fail "Yes did not close the dialog"
done

echo "wine-gui: passed; screenshots in $shots"
