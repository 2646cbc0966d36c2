#!/usr/bin/env bash
# Starts the oscilloscope on a terminal (a pseudo-terminal from `script`, so
# stdout and stderr are a tty as when a person types its name), lets it run,
# closes it through the window manager's close request, and checks that it
# ended with status 0 having printed nothing. Two cases:
#   nodevice  the ALSA default device cannot open (the start-failure message
#             is confirmed); ALSA and JACK are probed for every device
#   pulse     a private PulseAudio server's monitor is the capture device, with
#             a 1000 Hz tone playing
set -euo pipefail
APP="$1"; WM_CLOSE="$2"; OUT="$3"; CASE="$4"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"

WORK="$(mktemp -d)"
cleanup() {
  [ -n "${pid:-}" ] && { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  [ -n "${PULSE_WORK:-}" ] && pulse_cleanup
  rm -rf "$WORK"
}
trap cleanup EXIT

case "$CASE" in
  nodevice) use_missing_device ;;
  pulse) pulse_setup "$WORK/pulse"; pulse_start; pulse_play 1000 0.02 ;;
  *) echo "unknown case $CASE"; exit 2 ;;
esac

# `script` relays everything the program writes to the terminal onto its own
# stdout, and ends with the program's exit status.
script -q -e -c "$(printf '%q' "$APP")" /dev/null < /dev/null > "$WORK/terminal.txt" 2>&1 & pid=$!

if [ "$CASE" = nodevice ]; then
  confirm_message_box 20 || { echo "no start-failure message; the terminal shows:"; cat "$WORK/terminal.txt"; exit 1; }
fi
wait_window "Oscilloscope" 30 >/dev/null || { echo "main window did not appear"; exit 1; }
if [ "$CASE" = pulse ] && find_message_box >/dev/null; then echo "unexpected start-failure message"; exit 1; fi
sleep 2
import -window root "$OUT/quiet_$CASE.png" || true

close_expecting_exit_0 || exit 1

if [ -s "$WORK/terminal.txt" ]; then
  echo "the program printed $(wc -l < "$WORK/terminal.txt") lines on the terminal:"
  head -n 40 "$WORK/terminal.txt"
  exit 1
fi
echo "nothing printed"
