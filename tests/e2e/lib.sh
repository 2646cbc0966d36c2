# Shared steps of the end-to-end scripts; sourced, runs inside xvfb-run.
# wait_window and install_missing come from the scripts' own library.

# shellcheck source=../../scripts/lib.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/lib.sh"

# Prints the id of a visible message box of the program: on GTK a message box
# whose caption is the toolkit's default ("Message") carries no title, so it is
# the program's visible window with an empty name.
find_message_box() {
  local id
  for id in $(xdotool search --onlyvisible --classname '^oscilloscope$' 2>/dev/null); do
    if [ -z "$(xdotool getwindowname "$id" 2>/dev/null)" ]; then echo "$id"; return 0; fi
  done
  return 1
}

# Confirms the start-failure message box if it comes up within $1 seconds.
confirm_message_box() {
  local id=""
  for _ in $(seq 1 $(( ${1:-10} * 10 ))); do
    if id=$(find_message_box); then
      xdotool windowfocus --sync "$id" 2>/dev/null || true
      xdotool key --window "$id" Return
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Points HOME at a new directory whose ALSA default device cannot open, so the
# program starts without a capture device.
use_missing_device() {
  export HOME="$(mktemp -d)"
  printf 'pcm.!default { type hw card 31 }\nctl.!default { type hw card 31 }\n' > "$HOME/.asoundrc"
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

# Starts "$APP" with no capture device, confirms the start-failure message and
# waits for the main window; sets `pid` and `main` (the window's id) and ends
# the program when the script exits.
start_without_device() {
  use_missing_device
  "$APP" & pid=$!
  trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT
  confirm_message_box 20 || { echo "no start-failure message"; exit 1; }
  main=$(wait_window "Oscilloscope" 20) || { echo "main window did not appear"; exit 1; }
  sleep 1
}

# Drives the "Signal Source" dialog with the keyboard as a person would:
# "Custom", "Sinusoidal", 1000 Hz and the amplitude $1 steps down its list
# (3: "50", 4: "10"). Leaves the dialog open with its choice made; sets
# `dialog` (its window id). Then `confirm_signal_source` presses "Okay".
key() { xdotool key "$1"; sleep 0.3; }
choose_sine_source() {
  xdotool windowfocus --sync "$main"
  key F10; key Down; key Return                      # Menu -> Signal Source
  dialog=$(wait_window "Signal Source" 10) || { echo "dialog did not open"; exit 1; }
  xdotool windowfocus --sync "$dialog"; sleep 0.3
  key Down; key space                                # "Custom"
  key Tab; key Tab; key Tab                          # past Okay and Cancel to the second list
  key space; key Down; key Down; key Down; key Return  # "1000"
  key Tab                                            # the first list
  key space
  local i
  for i in $(seq "$1"); do key Down; done
  key Return
}
confirm_signal_source() {
  key shift+Tab; key shift+Tab; key shift+Tab; key space  # "Okay"
  sleep 0.5
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# True while the window is mapped and viewable (a destroyed window is not).
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
any_viewable() { local w; for w in "$@"; do viewable "$w" && return 0; done; return 1; }

# Sends the window manager's close request ("$WM_CLOSE") to the window titled
# $1 and follows the program: sets `unmapped_ms` (when the windows $2... had
# all left the screen), `exited_ms` (when process $pid ended) and `status`
# (its exit status), in milliseconds from the request, empty for never. Gives
# up after 5 s and kills the process (status is then that of the kill).
close_and_follow() {
  local title="$1"; shift
  local start t
  start=$(now_ms)
  "$WM_CLOSE" "$title"
  unmapped_ms=""; exited_ms=""
  while :; do
    t=$(now_ms)
    if [ -z "$unmapped_ms" ] && ! any_viewable "$@"; then unmapped_ms=$((t - start)); fi
    if [ -z "$exited_ms" ] && ! kill -0 "$pid" 2>/dev/null; then exited_ms=$((t - start)); fi
    [ -n "$unmapped_ms" ] && [ -n "$exited_ms" ] && break
    [ $((t - start)) -lt 5000 ] || break
  done
  [ -n "$exited_ms" ] || kill -9 "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
  echo "windows unmapped after ${unmapped_ms:-never} ms; exit status $status after ${exited_ms:-more than 5000} ms"
}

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
  "$WM_CLOSE" "Oscilloscope"
  status=0
  wait "$pid" || status=$?
  pid=""
  echo "exit status $status"
  [ "$status" -eq 0 ] || { echo "expected exit status 0"; return 1; }
}

# Seconds since the start of the epoch, and since a time taken so ($1).
# period_of N: the trace's period, as trace_check last reported it in
# `report`, is that of N periods across $panel_width (within 3 %).
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
period_of() { awk -v p="$(report_value period)" -v w="$panel_width" -v n="$1" \
  'BEGIN { exit (p != "" && p > w / n * 0.97 && p < w / n * 1.03) ? 0 : 1 }'; }
