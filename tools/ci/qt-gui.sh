#!/usr/bin/env bash
# The Linux dialog program on a virtual X display: the main dialog opens with
# its caption and help text; a run on a simulated drive, started from the
# keyboard, ends with its report, and Copy puts the report or the whole log
# on the clipboard as UTF-8; the focus is back on Start after the run; an
# open drop-down list takes Escape; the log's menu profiles the surface and
# saves its picture; Escape in the dialog asks before
# quitting; Close with Yes ends the program; a program that faults on purpose
# shows its crash report in the report dialog of a second process.
# Screenshots go to a temporary folder outside the repository, printed at
# the end.
#
#   tools/ci/qt-gui.sh BUILD_DIR
#
# BUILD_DIR is a Linux build with Qt 6, holding quenvarix and
# dialog_crash_demo_linux. Needs xvfb, xdotool, xclip, imagemagick and
# fonts-noto-cjk.
set -euo pipefail

build=$(cd "${1:?usage: qt-gui.sh BUILD_DIR}" && pwd)
shots=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-qt-gui.XXXXXX")
work=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-qt-work.XXXXXX")
export LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work
main_caption="Quenvarix version 0.1.5"

check=qt-gui
source "$(dirname "$0")/gui-common.sh"
cleanup() {
  stop_started
  rm -rf "$work"
}
trap cleanup EXIT

start_virtual_display 1024x768


shot() {
  sleep 1
  import -window root "$shots/$1.png"
  echo "qt-gui: screenshot $shots/$1.png"
}
find_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
wait_window() {
  local tries
  for tries in $(seq $((${2:-10} * 10))); do
    [[ -n $(find_window "$1") ]] && return 0
    sleep 0.1
  done
  return 1
}
wait_gone() {
  local tries
  for tries in $(seq $((${2:-10} * 10))); do
    [[ -z $(find_window "$1") ]] && return 0
    sleep 0.1
  done
  return 1
}
# Waits up to ten seconds for the dialog program to show exactly $1
# windows (the dialog, and an open drop-down list).
wait_windows() {
  local tries
  for tries in $(seq 100); do
    [[ $(xdotool search --onlyvisible --pid "$dialog_pid" 2>/dev/null | wc -l) -eq $1 ]] &&
      return 0
    sleep 0.1
  done
  return 1
}
# A check reads the whole text before grep -q looks at it: grep stops at the
# first match, and under pipefail the writer's broken pipe would turn a
# match into a failed check.
clipboard() { xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null | tr -d '\r'; }
# Waits up to five seconds for the clipboard to hold a line matching $1.
clipboard_has() {
  local tries
  for tries in $(seq 25); do
    grep -q "$1" <<<"$(clipboard)" && return 0
    sleep 0.2
  done
  return 1
}

# Clicks the middle of a control given in dialog units of the main dialog
# (412 x 271): the dialog's pixel size gives the scale.
click_at() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $(($1 * WIDTH / 412)) $(($2 * HEIGHT / 271)) \
    sleep 0.2 mousedown 1 sleep 0.1 mouseup 1 sleep 0.3
}
start=(32 14) view=(167 14) copy=(243 14) close=(380 14)
focus_dialog() {
  xdotool mousemove --window "$window" 5 5
  xdotool windowfocus --sync "$window"
}

# --- The main dialog on a simulated drive -----------------------------------
"$build/quenvarix" --simulate 7200 >"$work/quenvarix.log" 2>&1 &
pids+=($!)
dialog_pid=$!
wait_window "$main_caption" 30 || fail "no window captioned '$main_caption'"
window=$(find_window "$main_caption")
shot main-dialog

# The drive list has the focus; Tab moves it to Start, Space presses it.
focus_dialog
xdotool key Tab space
for _ in $(seq 50); do
  click_at "${copy[@]}"
  grep -q "回転数(推定)" <<<"$(clipboard)" && break
  sleep 0.2
done
grep -q "回転数(推定)　　　　　：　7200 rpm" <<<"$(clipboard)" ||
  fail "the run did not copy a report of 7200 rpm"
grep -q "QVSIM DT7200-500G SIM72D0004 (simulated)" <<<"$(clipboard)" ||
  fail "the report does not name the simulated drive"
echo "qt-gui: the report on the clipboard:"
clipboard | sed 's/^/    /'
shot run-ended-results-only

# The display choice: Down in the closed list picks "すべて"; Copy then
# takes the whole log. The open list is a window of its own that holds the
# keyboard: each key waits for the list it is meant for to be open or gone,
# or the X server hands it to the wrong window.
click_at "${view[@]}"
wait_windows 2 || fail "the click on the display choice opened no list"
xdotool key Escape   # the list opened by the click closes; no question
wait_windows 1 || fail "Escape did not close the list"
[[ -z $(find_window Quenvarix) ]] || fail "Escape on the open list asked to quit"
xdotool key Down
click_at "${copy[@]}"
clipboard_has "^対象 ： PHYSICALDRIVE0 (QVSIM DT7200-500G SIM72D0004 (simulated))" ||
  fail "すべて did not copy the log"
grep -q "回転数(推定)" <<<"$(clipboard)" || fail "the whole log lacks the report"
shot run-ended-everything

# The log's menu (a right click) ends with the window's items; the last one
# asks where to save, profiles the surface with its progress in the log, and
# writes the picture.
surface="$work/表面.svg"
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((206 * WIDTH / 412)) $((150 * HEIGHT / 271)) \
  sleep 0.2 click 3 sleep 0.5
shot log-menu
xdotool key s
wait_window "表面の図を保存" 10 || fail "the surface's save dialog did not open"
shot surface-save-dialog
# The name is pasted: under load xdotool's typing drops characters outside
# the keyboard map (表面.svg came out as 表.svg).
printf %s "$surface" | xclip -selection clipboard -t UTF8_STRING
xdotool key ctrl+a ctrl+v
xdotool key Return
for _ in $(seq 150); do [[ -s $surface ]] && break; sleep 0.2; done
[[ -s $surface ]] || fail "no surface picture was written"
if wait_window Quenvarix 3; then  # no viewer on the virtual display
  xdotool windowfocus --sync "$(find_window Quenvarix)" key Return
fi
click_at "${copy[@]}"
clipboard_has "====== 表面の様子" || fail "the log has no zone table"
grep -q "進捗 100%" <<<"$(clipboard)" || fail "the log shows no progress of the profile"
shot surface-profile-ended
echo "qt-gui: the profile's log:"
# The first lines only; sed reads on to the end where head would leave grep
# writing into a closed pipe, which pipefail would turn into a failed check.
clipboard | sed -n '/途中経過(表面)/,$p' | grep -E "進捗|表面|区画|MB/s" | sed -n 1,40p |
  sed 's/^/    /'

# Escape in the dialog asks; No (Escape in the box) keeps the dialog.
focus_dialog
xdotool key Escape
wait_window Quenvarix 10 || fail "Escape did not ask before quitting"
shot escape-asks
xdotool windowfocus --sync "$(find_window Quenvarix)" key Escape
wait_gone Quenvarix || fail "No did not close the question"
[[ -n $(find_window "$main_caption") ]] || fail "No closed the dialog"

# Close, Yes: the program ends.
click_at "${close[@]}"
wait_window Quenvarix 10 || fail "Close did not ask before quitting"
xdotool windowfocus --sync "$(find_window Quenvarix)" key Return
wait_gone "$main_caption" || fail "Yes did not close the dialog"

# --- The crash report dialog ------------------------------------------------
crash_caption="Quenvarix 例外発生"
"$build/dialog_crash_demo_linux" "$build/quenvarix" 2>"$work/crash.log" &
pids+=($!)
wait_window "$crash_caption" 30 || fail "no crash report dialog"
shot crash-dialog
grep -q "ExceptionCode = C0000005 (EXCEPTION_ACCESS_VIOLATION)" "$work/crash.log" ||
  fail "the report lacks the access violation"
echo "qt-gui: the crash report:"
tr -d '\r' <"$work/crash.log" | sed 's/^/    /'
xdotool windowfocus --sync "$(find_window "$crash_caption")" key Escape
wait_gone "$crash_caption" || fail "the crash dialog did not close"

echo "qt-gui: passed; screenshots in $shots"
