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

close_and_follow "Oscilloscope" "$main" "$spectrum"
trap - EXIT
[ "$status" -eq 0 ] || { echo "expected exit status 0"; exit 1; }
[ -n "$unmapped_ms" ] && [ "$unmapped_ms" -le 200 ] || { echo "the windows did not leave the screen at once"; exit 1; }
[ -n "$exited_ms" ] && [ "$exited_ms" -ge 400 ] && [ "$exited_ms" -le 2500 ] || { echo "exit not about 500 ms after close"; exit 1; }
