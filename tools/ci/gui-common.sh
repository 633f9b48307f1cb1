# Sourced by the GUI checks (wine-gui.sh, qt-gui.sh), which set `check` to
# their name first: the failure line, the processes they start, and a
# virtual X display of their own.

fail() {
  echo "$check: $*" >&2
  exit 1
}

# Every process a check starts, ended by stop_started.
pids=()
stop_started() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}

# start_virtual_display WIDTHxHEIGHT: Xvfb names a free display on the
# descriptor it is given; DISPLAY is exported.
start_virtual_display() {
  exec {display_fd}< <(Xvfb -displayfd 1 -screen 0 "$1x24" -nolisten tcp 2>/dev/null)
  pids+=($!)
  read -r -t 30 display_number <&"$display_fd" || fail "Xvfb did not start"
  export DISPLAY=":$display_number"
}
