#!/usr/bin/env bash
# The main window on a small screen (a laptop's 1366 x 768, or 1920 x 1080 at
# 150 %: 1280 x 720 logical), under a window manager (metacity) with a
# desktop's top bar reserving 32 px, with the window manager's title bar
# ("wm") or GTK's own ("csd": GTK_CSD=1, as GNOME draws it). The virtual
# display's size is the caller's (tests/xvfb.sh).
#   fit_test.sh APP LAYOUT_CHECK WM_CLOSE TOP_BAR MODE OUT
# Checks: the window as the user sees it (title bar included, shadows left
# out) lies within the work area; a screenshot shows the screen panel (300 to
# 450 px high) with its graticule, the readout row and the right channel's
# last controls whole; with the pointer on the screen's top row the voltage
# readouts read the vertical size ("50.00" mV at the start settings) as the
# screen reader sees them (found by their accessible names); maximising gives the window the work area; the
# window manager's close request ends the process with status 0.
set -euo pipefail
APP="$1"; CHECK="$2"; WM_CLOSE="$3"; TOP_BAR="$4"; MODE="$5"; OUT="$6"
source "$(dirname "$0")/lib.sh"
CONTROLS="$(dirname "$0")/controls.py"

for tool in metacity /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps installs it)"; exit 1; }
done
wm_test_session "$MODE" || exit 2
read -r screen_w screen_h <<<"$(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')"
name="fit_${screen_w}x${screen_h}_$MODE"

unset NO_AT_BRIDGE || true
bus_pid=""; wm_pid=""; bar_pid=""; pid=""
cleanup() {
  for p in $pid $bar_pid $wm_pid $bus_pid; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

start_metacity "$OUT/$name.metacity.log" || exit 1
"$TOP_BAR" 32 & bar_pid=$!
for _ in $(seq 50); do
  xprop -root _NET_WORKAREA 2>/dev/null | grep -q "= 0, 32, $screen_w, $((screen_h - 32))" && break
  sleep 0.1
done
area=$(xprop -root _NET_WORKAREA | sed -n 's/.*= //p' | tr -d ',' | cut -d' ' -f1-4)
read -r ax ay aw ah <<<"$area"
echo "$name: work area $aw x $ah at $ax, $ay"
[ "$ay" = 32 ] && [ "$ah" = $((screen_h - 32)) ] || { echo "the top bar reserves no room"; exit 1; }

"$APP" & pid=$!
confirm_message_box 20 || { echo "no start-failure message"; exit 1; }
main=$(wait_window "Oscilloscope" 20) || { echo "main window did not appear"; exit 1; }

# The visible window: the X window plus the window manager's frame
# (_NET_FRAME_EXTENTS), or less the shadows GTK draws (_GTK_FRAME_EXTENTS);
# l r t b each. Sets x y w h (the visible window) and cx cy cw ch (the
# window's content: the X window without shadows or frame).
visible() {
  local frame shadows fl fr ft fb sl sr st sb
  read -r cx cy cw ch <<<"$(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$4}
    /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')"
  frame=$(xprop -id "$main" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
  shadows=$(xprop -id "$main" _GTK_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
  read -r fl fr ft fb <<<"${frame:-0 0 0 0}"
  read -r sl sr st sb <<<"${shadows:-0 0 0 0}"
  cx=$((cx + sl)); cy=$((cy + st)); cw=$((cw - sl - sr)); ch=$((ch - st - sb))
  x=$((cx - fl)); y=$((cy - ft)); w=$((cw + fl + fr)); h=$((ch + ft + fb))
}
within_area() {
  [ "$x" -ge "$ax" ] && [ "$y" -ge "$ay" ] && [ $((x + w)) -le $((ax + aw)) ] && [ $((y + h)) -le $((ay + ah)) ]
}
if [ "$MODE" = csd ]; then
  xprop -id "$main" _GTK_FRAME_EXTENTS | grep -q '=' || { echo "GTK did not draw the decorations itself"; exit 1; }
fi
# The program moves and shrinks the window once its decorations are known.
placed() { visible; within_area; }
wait_until 10 placed || true
echo "$name: visible window $w x $h at $x, $y; content $cw x $ch"
within_area || { echo "the window is not within the work area"; exit 1; }

import -window root "$OUT/$name.png"
convert "$OUT/$name.png" -crop "${cw}x${ch}+${cx}+${cy}" +repage "$OUT/$name.ppm"
report=$("$CHECK" "$OUT/$name.ppm") || { echo "$report"; echo "no screen panel"; exit 1; }
echo "$report"
check_layout "$cw" "$ch" 300
read -r px py pw ph <<<"$(echo "$report" | awk '$1 == "panel" { print $2, $3, $4, $5 }')"
echo "$name: screen panel $pw x $ph"

# The pointer on the screen's top row, then a little lower (a motion event).
xdotool mousemove $((cx + px + 100)) $((cy + py + 20))
xdotool mousemove $((cx + px + 100)) $((cy + py))
# The voltage readouts by their accessible names (the figure with its
# meaning), once they read the top row.
readout() { /usr/bin/python3 "$CONTROLS" "$pid" "$1 voltage, 50.00 millivolts" --text; }
top_row_read() { volts="$(readout Left) $(readout Right)"; [ "$volts" = "50.00 50.00" ]; }
wait_until 10 top_row_read || true
echo "$name: voltage readouts on the screen's top row: $volts"
[ "$volts" = "50.00 50.00" ] || { echo "expected 50.00 on both channels"; exit 1; }

# Maximised (metacity's key for it), it takes the work area.
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key alt+F10
maximised() { visible; [ "$x" = "$ax" ] && [ "$y" = "$ay" ] && [ "$w" = "$aw" ] && [ "$h" = "$ah" ]; }
wait_until 10 maximised || true
echo "$name: maximised $w x $h at $x, $y"
[ "$x" = "$ax" ] && [ "$y" = "$ay" ] && [ "$w" = "$aw" ] && [ "$h" = "$ah" ] \
  || { echo "maximising did not give the window the work area"; exit 1; }
import -window root "$OUT/${name}_maximised.png"

close_expecting_exit_0 || exit 1
