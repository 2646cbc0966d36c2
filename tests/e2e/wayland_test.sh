#!/usr/bin/env bash
# The program on native Wayland (no X display at all), under weston's
# headless backend. Weston implements no server-side decorations, so GTK
# draws the title bar and shadows itself, as on GNOME. A compositor module
# (weston_probe.so) adds a seat and lets this script resize and close windows
# as a window manager's resize and close box would.
#   wayland_test.sh APP LAYOUT_CHECK WESTON_PROBE OUT [OUTPUT_SIZE]
# Checks: the main window appears; the minimum size it declares
# (xdg_toplevel.set_min_size) holds when the compositor asks for 300 x 300,
# and at that size the screen panel keeps 450 px and the readout row and the
# controls are whole; the compositor's close request ends the process with
# status 0. With an OUTPUT_SIZE (W x H) smaller than the default 1600 x 1000,
# the window as first shown fits the output below weston's panel, and at its
# minimum it has a screen panel of 300 to 450 px.
set -euo pipefail
APP="$1"; CHECK="$2"; PROBE="$3"; OUT="$4"; OUTPUT="${5:-1600x1000}"
output_w="${OUTPUT%x*}"; output_h="${OUTPUT#*x}"
least=450; name=wayland
if [ "$OUTPUT" != 1600x1000 ]; then least=300; name="wayland_$OUTPUT"; fi
source "$(dirname "$0")/lib.sh"

for tool in weston weston-screenshooter; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps installs weston)"; exit 1; }
done
unset DISPLAY GDK_BACKEND  # nothing to fall back to: Wayland or nothing
use_missing_device
work="$HOME"
export XDG_RUNTIME_DIR="$work/run" OSC_WESTON_PROBE_DIR="$work/probe"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$OSC_WESTON_PROBE_DIR"
mkfifo "$OSC_WESTON_PROBE_DIR/commands"

weston_pid=""; pid=""
cleanup() {
  for p in $pid $weston_pid; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  cp "$work/weston.log" "$OUT/$name.weston.log" 2>/dev/null || true
}
trap cleanup EXIT

weston --backend=headless-backend.so --socket=osc-test --width="$output_w" --height="$output_h" --use-pixman \
  --idle-time=0 --debug --no-config --modules="$PROBE" >"$work/weston.log" 2>&1 & weston_pid=$!
for _ in $(seq 100); do grep -q 'weston_probe: reading' "$work/weston.log" && [ -S "$XDG_RUNTIME_DIR/osc-test" ] && break; sleep 0.1; done
grep -q 'weston_probe: reading' "$work/weston.log" || { cat "$work/weston.log"; echo "weston did not start"; exit 1; }
export WAYLAND_DISPLAY=osc-test

probe() { echo "$*" > "$OSC_WESTON_PROBE_DIR/commands"; }
# Prints the compositor's list of toplevels: "window X Y W H TITLE".
windows() {
  rm -f "$OSC_WESTON_PROBE_DIR/report"
  probe report
  local _
  for _ in $(seq 100); do [ -f "$OSC_WESTON_PROBE_DIR/report" ] && break; sleep 0.02; done
  grep '^window ' "$OSC_WESTON_PROBE_DIR/report" || true
}
# Waits up to $2 seconds for a toplevel titled exactly $1; prints its line.
wait_toplevel() {
  local line _
  for _ in $(seq $(( ${2:-20} * 5 ))); do
    while read -r line; do
      [ -n "$line" ] || continue
      [ "$(echo "$line" | cut -d' ' -f6-)" = "$1" ] && { echo "$line"; return 0; }
    done <<<"$(windows)"
    sleep 0.2
  done
  return 1
}

# The client's side of the protocol, for the minimum it declares.
WAYLAND_DEBUG=client "$APP" 2>"$work/protocol.log" & pid=$!
wait_toplevel "Message" 20 >/dev/null || { echo "no start-failure message"; exit 1; }
probe close "Message"  # its close box: the message is dismissed
line=$(wait_toplevel "Oscilloscope" 20) || { echo "main window did not appear"; exit 1; }
echo "appeared: $line"
# Where it goes is the compositor's choice (weston's under its 32 px panel,
# but counting the shadows); it must fit there once placed.
fits() {
  read -r _ x y w h _ <<<"$(wait_toplevel "Oscilloscope" 5)"
  [ "$w" -le "$output_w" ] && [ "$h" -le $((output_h - 32)) ]
}
wait_until 10 fits || { echo "the window does not fit the output below weston's panel"; exit 1; }
echo "$name: shown $w x $h at $x, $y on a $output_w x $output_h output"
grep -q 'xdg_toplevel@[0-9]*\.set_title("Oscilloscope")' "$work/protocol.log" \
  || { echo "not a native Wayland window"; exit 1; }

# The minimum the client declared last, and whether the window is at it.
declared() { grep -o 'set_min_size([0-9]*, [0-9]*)' "$work/protocol.log" | tail -n1 | tr -dc '0-9 '; }
at_minimum() {
  read -r _ x y w h _ <<<"$(wait_toplevel "Oscilloscope" 5)"
  read -r min_w min_h <<<"$(declared)"
  [ -n "$min_w" ] && [ "$w" -eq "$min_w" ] && [ "$h" -eq "$min_h" ]
}
probe size 300 300
wait_until 10 at_minimum || true
echo "$name: minimum ${min_w} x ${min_h} (declared); asked 300 x 300, got $w x $h"
grep -q 'configure(300, 300' "$work/protocol.log" || { echo "the compositor's resize did not reach the client"; exit 1; }
[ "$w" -eq "$min_w" ] && [ "$h" -eq "$min_h" ] || { echo "the window is not at its declared minimum"; exit 1; }

# The window at its new size is drawn a moment after the compositor reports
# it: screenshots until the screen panel is on one.
panel_shown() {
  rm -f "$work"/wayland-screenshot*.png
  (cd "$work" && weston-screenshooter >/dev/null 2>&1) || return 1
  shot=$(ls "$work"/wayland-screenshot*.png | head -n1)
  convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage "$OUT/$name.ppm"
  report=$("$CHECK" "$OUT/$name.ppm")
}
report=""
wait_until 10 panel_shown || { echo "$report"; echo "no screen panel"; exit 1; }
cp "$shot" "$OUT/$name.png"
echo "$report"
check_layout "$w" "$h" "$least"

probe close Oscilloscope
status=0
wait "$pid" || status=$?
pid=""
echo "exit status $status"
[ "$status" -eq 0 ] || { echo "expected exit status 0"; exit 1; }
