#!/usr/bin/env bash
# Starts the oscilloscope with no capture device, confirms the start-failure
# message, opens the left spectrum window with its "Spectrum" button, closes
# the main window through the window manager's close request and checks that
# both windows leave the screen at once (within 200 ms) while the process ends
# with status 0 about half a second after the request (not before 400 ms).
set -euo pipefail
APP="$1"; WM_CLOSE="$2"; OUT="$3"
source "$(dirname "$0")/lib.sh"

start_without_device
# The left "Spectrum" button (position relative to the window's client area).
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 382)) $((Y + 195)); sleep 0.2; xdotool click 1
spectrum=$(wait_window "Frequnecy Display" 10) || { echo "the spectrum window did not open"; exit 1; }
xdotool mousemove 5 5
sleep 0.5
import -window root "$OUT/app_exit.png" || true

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# True while the window is mapped and viewable (a destroyed window is not).
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

start=$(now_ms)
"$WM_CLOSE" "Oscilloscope"
unmapped_ms=""
exited_ms=""
while :; do
  t=$(now_ms)
  if [ -z "$unmapped_ms" ] && ! viewable "$main" && ! viewable "$spectrum"; then unmapped_ms=$((t - start)); fi
  if [ -z "$exited_ms" ] && ! kill -0 $pid 2>/dev/null; then exited_ms=$((t - start)); fi
  [ -n "$unmapped_ms" ] && [ -n "$exited_ms" ] && break
  [ $((t - start)) -lt 5000 ] || break
done
status=0
wait $pid || status=$?
trap - EXIT
echo "windows unmapped after ${unmapped_ms:-never} ms; exit status $status after ${exited_ms:-more than 5000} ms"
[ "$status" -eq 0 ] || { echo "expected exit status 0"; exit 1; }
[ -n "$unmapped_ms" ] && [ "$unmapped_ms" -le 200 ] || { echo "the windows did not leave the screen at once"; exit 1; }
[ -n "$exited_ms" ] && [ "$exited_ms" -ge 400 ] && [ "$exited_ms" -le 2500 ] || { echo "exit not about 500 ms after close"; exit 1; }
