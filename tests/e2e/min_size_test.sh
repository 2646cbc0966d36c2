#!/usr/bin/env bash
# The main window's minimum size under a real window manager, with the title
# bar drawn by the window manager ("wm") or by GTK itself ("csd": GTK_CSD=1,
# as GNOME does; GTK draws its own title bar and shadows only under a
# compositing window manager that knows _GTK_FRAME_EXTENTS, so this runs
# metacity, which composites).
#   min_size_test.sh APP LAYOUT_CHECK WM_CLOSE MODE OUT
# The window is asked to become 300 x 300 (xdotool windowsize: the window
# manager applies the size hints); it must stay at its declared minimum, and
# a screenshot of it must show the screen panel 450 px high, the readout row
# and the right channel's last controls whole. Then the window manager's
# close request ends the process with status 0.
set -euo pipefail
APP="$1"; CHECK="$2"; WM_CLOSE="$3"; MODE="$4"; OUT="$5"
source "$(dirname "$0")/lib.sh"

command -v metacity >/dev/null || { echo "metacity is missing (scripts/install-deps installs it)"; exit 1; }
wm_test_session "$MODE" || exit 2

bus_pid=""; wm_pid=""; pid=""
cleanup() {
  for p in $pid $wm_pid $bus_pid; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

start_metacity "$OUT/min_size_$MODE.metacity.log" || exit 1

"$APP" & pid=$!
confirm_message_box 20 || { echo "no start-failure message"; exit 1; }
main=$(wait_window "Oscilloscope" 20) || { echo "main window did not appear"; exit 1; }

# l r t b: the shadows (and title bar) GTK draws inside the X window.
extents=$(xprop -id "$main" _GTK_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
if [ "$MODE" = csd ] && [ -z "$extents" ]; then
  echo "GTK did not draw the decorations itself (no _GTK_FRAME_EXTENTS)"; exit 1
fi
[ "$MODE" = wm ] && [ -n "$extents" ] && { echo "unexpected client-side decorations"; exit 1; }
read -r left right top bottom <<<"${extents:-0 0 0 0}"

hint() { xprop -id "$main" WM_NORMAL_HINTS | sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p'; }
geometry() { xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
  /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'; }
# The window at its minimum, as the hint says it (the program sets the hint
# once it has measured its decorations, after it is shown).
at_minimum() {
  read -r min_w min_h <<<"$(hint)"
  read -r x y w h <<<"$(geometry)"
  [ -n "$min_w" ] && [ "$w" -eq "$min_w" ] && [ "$h" -eq "$min_h" ]
}

has_hint() { [ -n "$(hint)" ]; }
wait_until 10 has_hint || { echo "no minimum size hint"; exit 1; }
xdotool windowsize "$main" 300 300
wait_until 10 at_minimum || true
echo "$MODE: minimum ${min_w} x ${min_h} (X window, shadows included: $left $right $top $bottom); asked 300 x 300, got $w x $h"
[ "$w" -eq "$min_w" ] && [ "$h" -eq "$min_h" ] || { echo "the window is not at its minimum"; exit 1; }

# The window's content, without the shadows.
cx=$((x + left)); cy=$((y + top)); cw=$((w - left - right)); ch=$((h - top - bottom))
echo "$MODE: the window's content at the minimum: $cw x $ch"
import -window root "$OUT/min_size_$MODE.png"
convert "$OUT/min_size_$MODE.png" -crop "${cw}x${ch}+${cx}+${cy}" +repage "$OUT/min_size_$MODE.ppm"
report=$("$CHECK" "$OUT/min_size_$MODE.ppm") || { echo "$report"; echo "no screen panel"; exit 1; }
echo "$report"
check_layout "$cw" "$ch"

close_expecting_exit_0 || exit 1
