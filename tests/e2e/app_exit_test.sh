#!/usr/bin/env bash
# Starts the oscilloscope with no capture device, confirms the start-failure
# message, waits for the graticule in the main window, opens the left
# spectrum window with its "Spectrum" button (found by its accessible name),
# closes the main window through the window manager's
# close request and checks, measured from the request itself, that both
# windows leave the screen at once (within 200 ms) and that the process ends
# with status 0 after its 500 ms wait and within its deadline
# (EXIT_DEADLINE_MS).
set -euo pipefail
APP="$1"; WM_CLOSE="$2"; OUT="$3"
source "$(dirname "$0")/lib.sh"

start_without_device
wait_until 20 shows_graticule "$main" "$OUT/app_exit.png" || { echo "no graticule in the main window"; exit 1; }
click_control "Left spectrum" || exit 1
spectrum=$(wait_window "Frequnecy Display" 10) || { echo "the spectrum window did not open"; exit 1; }
wait_control "Left spectrum mode" >/dev/null || { echo "the spectrum window's controls are not showing"; exit 1; }
xdotool mousemove 5 5

close_and_follow "Oscilloscope" "$main" "$spectrum"
trap a11y_stop EXIT
[ "$status" -eq 0 ] || { echo "expected exit status 0"; exit 1; }
[ -n "$unmapped_ms" ] && [ "$unmapped_ms" -le 200 ] || { echo "the windows did not leave the screen at once"; exit 1; }
[ -n "$exited_ms" ] && [ "$exited_ms" -ge 500 ] && [ "$exited_ms" -le "$EXIT_DEADLINE_MS" ] \
  || { echo "the process did not end between 500 ms and $EXIT_DEADLINE_MS ms after the close request"; exit 1; }
