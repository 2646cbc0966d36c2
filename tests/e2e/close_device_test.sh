#!/usr/bin/env bash
# Closing the oscilloscope while its capture device is in trouble. The program
# captures from the file-backed test device (alsa_test_source, a 1500 Hz tone
# paced to real time); a trace of the tone must be on the screen. Then:
#   stuck  the device's frames stop and its writes block: the capture
#          callback hangs inside the device, so neither stopping the stream
#          nor the supervisor that is closing it can end;
#   gone   the device stops, its file is removed (it can no longer be
#          opened) and it moves again: the stuck stream closes and the
#          engine tries to open the device once a second, in vain.
# The window manager's close request must hide the window at once (within
# 200 ms) and end the process with status 0 after 400 ms and, however the
# stream fares, within about 1.5 s (at most 2 s here, for a loaded machine).
#   close_device_test.sh APP SOURCE TRACE_CHECK WM_CLOSE CASE OUT
set -euo pipefail
APP="$1"; SOURCE="$2"; CHECK="$3"; WM_CLOSE="$4"; CASE="$5"; OUT="$6"
source "$(dirname "$0")/lib.sh"
case "$CASE" in stuck|gone) ;; *) echo "unknown case $CASE"; exit 2 ;; esac

export HOME="$(mktemp -d)"
export XDG_CONFIG_HOME="$HOME/.config"
unset ALSA_CONFIG_PATH || true
"$SOURCE" "$HOME" 120 0.03 64 0.03 64 > "$HOME/source.log" 2>&1 & source_pid=$!
pid=""
cleanup() {
  # The program under test goes first, then the device's feeder (released,
  # so that it can end).
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  kill -USR2 "$source_pid" 2>/dev/null || true
  kill "$source_pid" 2>/dev/null || true
  wait "$source_pid" 2>/dev/null || true
  rm -rf "$HOME"
}
trap cleanup EXIT
for _ in $(seq 1 100); do grep -q ready "$HOME/source.log" && break; sleep 0.1; done
grep -q ready "$HOME/source.log" || { cat "$HOME/source.log"; echo "test device not ready"; exit 1; }

"$APP" & pid=$!
main=$(wait_window "Oscilloscope" 30) || { echo "main window did not appear"; exit 1; }
if find_message_box >/dev/null; then echo "unexpected start-failure message"; exit 1; fi
sleep 1.5
measure_trace "$OUT/close_${CASE}_running" >/dev/null || { echo "no trace of the test device"; exit 1; }

# The frames stop. Within about a second the device's pipe is full, the
# callback blocks in its write, and the supervisor, having seen 500 ms of
# standstill, waits in the stream's abort for the callback to return.
kill -USR1 "$source_pid"
sleep 1.5
if [ "$CASE" = gone ]; then
  rm "$HOME/capture.raw"
  kill -USR2 "$source_pid"
  # The abort ends; two tries to open the device fail.
  sleep 2.5
fi

close_and_follow "Oscilloscope" "$main"
pid_done=$pid; pid=""
[ "$status" -eq 0 ] || { echo "expected exit status 0"; exit 1; }
[ -n "$unmapped_ms" ] && [ "$unmapped_ms" -le 200 ] || { echo "the window did not leave the screen at once"; exit 1; }
[ -n "$exited_ms" ] && [ "$exited_ms" -ge 400 ] && [ "$exited_ms" -le 2000 ] \
  || { echo "the process did not end between 400 ms and 2 s after the close request"; exit 1; }
! kill -0 "$pid_done" 2>/dev/null || { echo "the process is still there"; exit 1; }
echo "closed with the device $CASE: exit after $exited_ms ms"
