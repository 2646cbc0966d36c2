#!/usr/bin/env bash
# Starts the oscilloscope with no capture device, confirms the start-failure
# message, closes the main window through the window manager's close request
# and checks that the process ends with status 0 about half a second later.
set -euo pipefail
APP="$1"; WM_CLOSE="$2"; OUT="$3"
source "$(dirname "$0")/lib.sh"

start_without_device
import -window root "$OUT/app_exit.png" || true

start=$(date +%s%N)
"$WM_CLOSE" "Oscilloscope"
status=0
wait $pid || status=$?
trap - EXIT
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "exit status $status after ${elapsed_ms} ms"
[ "$status" -eq 0 ] || { echo "expected exit status 0"; exit 1; }
[ "$elapsed_ms" -ge 400 ] && [ "$elapsed_ms" -le 2500 ] || { echo "exit not about 500 ms after close"; exit 1; }
