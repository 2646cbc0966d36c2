# Shared steps of the end-to-end scripts; sourced, runs on a virtual display
# (tests/xvfb.sh). What the scripts under scripts/ use too (wait_window,
# wait_until, confirm_message_box, use_missing_device, ...) comes from their
# library.

# shellcheck source=../../scripts/lib.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/lib.sh"

# The session of a window-manager test: no capture device (use_missing_device),
# a runtime directory of its own, and the title bar of the window manager
# ($1 = wm) or GTK's own ($1 = csd, as GNOME draws it).
wm_test_session() {
  use_missing_device
  export XDG_RUNTIME_DIR="$HOME/run"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  case "$1" in
    wm) unset GTK_CSD || true ;;
    csd) export GTK_CSD=1 ;;
    *) echo "mode: wm or csd"; return 2 ;;
  esac
}

# Takes a screenshot into $1.png and measures the trace on it; sets `report`.
measure_trace() {
  import -window root "$1.png"
  convert "$1.png" "$1.ppm"
  report=$("$CHECK" "$1.ppm") || { echo "$report"; echo "no trace found"; return 1; }
  echo "$report"
}

# A "key value" field of the trace report.
report_value() { echo "$report" | awk -v k="$1" '$1 == k { print $2 }'; }

# Starts "$APP" with no capture device (and its controls readable by name,
# a11y_start), confirms the start-failure message and waits for the main
# window and its controls; sets `pid` and `main` (the window's id) and ends
# the program when the script exits.
start_without_device() {
  use_missing_device
  a11y_start
  "$APP" & pid=$!
  trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; a11y_stop' EXIT
  confirm_message_box 20 || { echo "no start-failure message"; exit 1; }
  main=$(wait_window "Oscilloscope" 20) || { echo "main window did not appear"; exit 1; }
  wait_control "Left trace, off" >/dev/null || { echo "the main window's controls are not showing"; exit 1; }
}

# Opens the "Signal Source" dialog from the menu and chooses "Custom",
# "Sinusoidal", 1000 Hz and the amplitude $1 steps down its list (3: "50",
# 4: "10"), each control found by its accessible name; sets `dialog` (its
# window id). Then `confirm_signal_source` presses "Okay" and waits for the
# dialog to close.
choose_from() {  # choose_from LIST INDEX: the list's item INDEX (from 0)
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/controls.py" "$pid" "$1" --select "$2" \
    || { echo "the list '$1' did not take item $2"; exit 1; }
}
choose_sine_source() {
  click_control "Menu" || exit 1
  click_control "Signal Source" || exit 1
  dialog=$(wait_window "Signal Source" 10) || { echo "dialog did not open"; exit 1; }
  click_control "Custom" || exit 1
  choose_from "Signal Type" 0                        # "Sinusoidal"
  choose_from "Frequency" 3                          # "1000"
  choose_from "Amplitude" "$1"
}
dialog_gone() { ! xdotool search --onlyvisible --name '^Signal Source$' >/dev/null 2>&1; }
confirm_signal_source() {
  click_control "Okay" || exit 1
  wait_until 10 dialog_gone || { echo "the dialog did not close"; exit 1; }
}

# Milliseconds since the epoch (bash's own clock: no process started).
now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }

# Sends the window manager's close request ("$WM_CLOSE") to the window titled
# $1 and follows the program: sets `unmapped_ms` (when the windows $2... had
# all left the screen, from the X server's notifications), `exited_ms` (when
# process $pid ended) and `status` (its exit status), in milliseconds from the
# request itself, empty for never. Gives up after 5 s and kills the process
# (status is then that of the kill).
close_and_follow() {
  local title="$1"; shift
  local out="${TMPDIR:-/tmp}/close_and_follow.$$" request watchdog
  "$WM_CLOSE" "$title" "$@" > "$out" & local follower=$!
  # The process's end, seen by wait itself (no polling); a watchdog ends it
  # after 5 s.
  ( sleep 5; kill -9 "$pid" 2>/dev/null ) & watchdog=$!
  status=0
  wait "$pid" || status=$?
  local ended; ended=$(now_ms)
  kill "$watchdog" 2>/dev/null || true; wait "$watchdog" 2>/dev/null || true
  wait "$follower" || true
  request=$(awk '$1 == "request_ms" { print $2 }' "$out")
  unmapped_ms=$(awk '$1 == "unmapped_ms" && $2 != "never" { print $2 }' "$out")
  rm -f "$out"
  exited_ms=""
  [ -n "$request" ] || { echo "no close request was sent"; return 0; }
  [ "$status" -eq 137 ] || exited_ms=$((ended - request))
  echo "windows unmapped after ${unmapped_ms:-never} ms; exit status $status after ${exited_ms:-more than 5000} ms"
}

# The program's own deadline for leaving after a close request (the stop of
# the workers and the engine, kExitDeadlineMs in app/WorkingFrame.h), plus
# 300 ms for the request to reach it and for its exit to reach the test on a
# busy machine.
EXIT_DEADLINE_MS=1500

# Judges the report of layout_check on a window content of $1 x $2 pixels:
# the screen panel keeps its 450 px height (or, given $3, is between $3 and
# 450 px high: a display too small for the full layout), the readout row
# under it shows its text clear of the window's bottom edge, and the
# controls above it end clear of the right edge (nothing is cut off).
check_layout() {
  local w="$1" h="$2" least="${3:-450}" panel_h readout_px readout_last right
  panel_h=$(echo "$report" | awk '$1 == "panel" { print $5 }')
  readout_px=$(echo "$report" | awk '$1 == "readouts" { print $2 }')
  readout_last=$(echo "$report" | awk '$1 == "readouts" { print $3 }')
  right=$(echo "$report" | awk '$1 == "controls_right" { print $2 }')
  [ "$panel_h" -ge "$least" ] && [ "$panel_h" -le 450 ] \
    || { echo "the screen panel is $panel_h px high, not $least to 450"; return 1; }
  [ "$readout_px" -ge 100 ] || { echo "no readout row under the screen panel"; return 1; }
  [ "$readout_last" -le $((h - 4)) ] || { echo "the readout row is cut at the bottom edge"; return 1; }
  [ "$right" -ge 0 ] && [ "$right" -le $((w - 4)) ] || { echo "the controls are cut at the right edge ($right of $w)"; return 1; }
}

# Sends the window manager's close request ("$WM_CLOSE") to the main window
# and waits for the program, process $pid, to end: fails unless it exits
# with status 0. Sets `status`; clears `pid`.
close_expecting_exit_0() {
  local ok=0
  close_and_wait "$WM_CLOSE" "$pid" || ok=1
  status="$exit_status"
  pid=""
  return "$ok"
}

# Seconds since the start of the epoch, and since a time taken so ($1).
# period_of N: the trace's period, as trace_check last reported it in
# `report`, is that of N periods across $panel_width (within 3 %).
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
period_of() { awk -v p="$(report_value period)" -v w="$panel_width" -v n="$1" \
  'BEGIN { exit (p != "" && p > w / n * 0.97 && p < w / n * 1.03) ? 0 : 1 }'; }

# The program's controls by their accessible names (tests/e2e/controls.py,
# through AT-SPI). a11y_start gives the test a session bus of its own, on
# which the program's accessibility bridge and the reader meet (the bus starts
# the accessibility bus and its registry on demand); call it before starting
# the program. a11y_stop ends them, by process id.
A11Y_BUS_PID=""
a11y_start() {
  local bus
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | sed -n 1p)"
  A11Y_BUS_PID="$(echo "$bus" | sed -n 2p)"
  unset NO_AT_BRIDGE GTK_A11Y || true
}
a11y_stop() {
  [ -n "$A11Y_BUS_PID" ] || return 0
  local p all=() next=("$A11Y_BUS_PID")
  while [ ${#next[@]} -gt 0 ]; do  # the bus and what it started, children first
    all=("${next[@]}" "${all[@]}")
    next=($(for p in "${next[@]}"; do pgrep -P "$p" || true; done))
  done
  kill "${all[@]}" 2>/dev/null || true
  A11Y_BUS_PID=""
}
# wait_control NAME [SECONDS]: waits for the showing control of process $pid
# named NAME and prints its box on the screen: "x y width height".
wait_control() {
  # Debian's own Python, whose python3-gi reads AT-SPI (not another python3
  # that PATH may name first).
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/controls.py" "$pid" "$1" "${2:-20}"
}
# click_control NAME: a left click in the middle of that control, where the
# window's own layout put it. The accessibility tree gives GTK's logical
# pixels; the pointer moves in the X server's, GDK_SCALE times as many.
click_control() {
  local x y w h s="${GDK_SCALE:-1}"
  read -r x y w h < <(wait_control "$1") || { echo "no control named '$1'"; return 1; }
  xdotool mousemove $(((x + w / 2) * s)) $(((y + h / 2) * s)) click 1
}
# A session bus of its own (metacity, GTK and the accessibility bridge look
# for one) and metacity on it, logging to $1; sets `bus_pid` and `wm_pid` for
# the caller's cleanup. A metacity that exits before it manages the screen is
# started again (up to three tries) and its log shown; one seen on a CI
# machine was gone without a word, and the next start works.
start_metacity() {
  local bus try
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | sed -n 1p)"
  bus_pid="$(echo "$bus" | sed -n 2p)"
  for try in 1 2 3; do
    metacity --replace --sm-disable >>"$1" 2>&1 & wm_pid=$!
    for _ in $(seq 200); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.1
    done
    local status=running rc
    if ! kill -0 "$wm_pid" 2>/dev/null; then
      wait "$wm_pid" && rc=0 || rc=$?
      status="exited with $rc"
    fi
    echo "metacity (try $try) did not start: $status; its log:"; sed 's/^/  /' "$1"
    kill "$wm_pid" 2>/dev/null || true
  done
  return 1
}

# --- windows under a window manager -------------------------------------------

# The visible rectangle of window $1 in device pixels, title bar included and
# shadows left out: "x y w h".
visible() {
  local cx cy cw ch frame shadows fl fr ft fb sl sr st sb
  read -r cx cy cw ch <<<"$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4}
    /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')"
  frame=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
  shadows=$(xprop -id "$1" _GTK_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
  read -r fl fr ft fb <<<"${frame:-0 0 0 0}"
  read -r sl sr st sb <<<"${shadows:-0 0 0 0}"
  echo $((cx + sl - fl)) $((cy + st - ft)) $((cw - sl - sr + fl + fr)) $((ch - st - sb + ft + fb))
}
# Metacity's key for (un)maximising the active window.
toggle_maximised() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
  xdotool key alt+F10
}
# settle WINDOW: returns once the program has answered what was sent to it
# so far and the window manager has carried out what the program asked of it
# by then: two round trips through the program's main loop (its
# accessibility tree; wx runs what it deferred when the loop goes idle
# between them), then one through the window manager, which handles the
# requests of all clients in the order they came (it marks the window
# "above" on request, then clears the mark). Needs `pid`.
settle() {
  local _
  for _ in 1 2; do wait_control "Menu" 10 >/dev/null || return 1; done
  above() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
  wmctrl -i -r "$1" -b add,above
  wait_until 10 above "$1" || return 1
  wmctrl -i -r "$1" -b remove,above
  wait_until 10 eval "! above $1" || return 1
}

# The program's picture counts (OSC_PICTURE_COUNTS=$COUNTS, a "name value"
# line each): `count NAME` reads one; `snapshot` keeps them all, and
# `unchanged NAME...` says whether each stayed as it was at the last snapshot.
count() { awk -v k="$1" '$1 == k { print $2 }' "$COUNTS" 2>/dev/null || true; }
declare -A counted
snapshot() { local k; for k in scope_frames transforms history_records spectrum_pictures; do counted[$k]=$(count $k); done; }
unchanged() {
  local k ok=0
  for k in "$@"; do
    [ "$(count "$k")" = "${counted[$k]}" ] || { echo "  $k went on: ${counted[$k]} -> $(count "$k")"; ok=1; }
  done
  return $ok
}

# green_columns IMAGE X Y HEIGHT S K...: for each K, the number of pure green
# (#00FF00) pixels in device column X + K * S of IMAGE, HEIGHT device pixels
# from Y down (a panel's logical column K at S device pixels per logical one,
# the panel's corner at X, Y). Only the span of the columns asked for is read
# out: a screen's every pixel as text takes ImageMagick many seconds.
green_columns() {
  local img="$1" x="$2" y="$3" h="$4" s="$5" k lo hi
  shift 5
  lo=$1; hi=$1
  for k in "$@"; do [ "$k" -ge "$lo" ] || lo=$k; [ "$k" -le "$hi" ] || hi=$k; done
  convert "$img" -crop "$(((hi - lo) * s + 1))x$h+$((x + lo * s))+$y" +repage txt:- |
    awk -F'[,: ]+' -v s="$s" -v lo="$lo" -v ks="$*" '/#00FF00/ && $1 % s == 0 { n[$1 / s + lo]++ }
      END { c = split(ks, k, " "); for (i = 1; i <= c; i++) printf "%s%d", (i > 1 ? " " : ""), n[k[i]] }'
}
