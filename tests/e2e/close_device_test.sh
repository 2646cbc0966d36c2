#!/usr/bin/env bash
# Closing the oscilloscope while its capture device is in trouble. The program
# captures from the file-backed test device (alsa_test_source, a 1500 Hz tone
# paced to real time); a trace of the tone must be on the screen. Then:
#   stuck  the device's frames stop and its writes block: the capture
#          callback hangs inside the device (a thread of the program is seen
#          blocked writing the device's pipe), so neither stopping the stream
#          nor the supervisor that is closing it can end;
#   gone   the device stops and, once the engine's supervisor closes the
#          stream (it waits for the stuck callback's thread to end), its file
#          is removed (it can no longer be opened) and it moves again: the
#          stuck callback returns (no thread is seen blocked in the device any
#          more), the stream closes and the engine tries to open the device
#          once a second, in vain. Released before the supervisor had given
#          the stream up, the device would simply have run on.
# The window manager's close request must hide the window at once (within
# 200 ms of the request) and end the process with status 0 after its 500 ms
# wait and, however the stream fares, within its deadline (EXIT_DEADLINE_MS).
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
wait_until 20 measure_trace "$OUT/close_${CASE}_running" >/dev/null || { echo "no trace of the test device"; exit 1; }

# The device's pipe, as the program holds it open, and whether a thread of
# the program is blocked writing it (write(2): its number on this machine).
case "$(uname -m)" in x86_64) WRITE=1 ;; aarch64) WRITE=64 ;; *) WRITE="" ;; esac
blocked_on_device() {
  local task nr fd
  for task in /proc/"$pid"/task/*; do
    read -r nr fd _ < "$task/syscall" 2>/dev/null || continue
    [ "$nr" = "$WRITE" ] && [ "$(readlink "/proc/$pid/fd/$((fd))" 2>/dev/null)" = "$HOME/capture.out" ] && return 0
  done
  return 1
}

# The frames stop. Once the device's pipe is full the callback blocks in its
# write, and the supervisor, having seen 500 ms of standstill, waits in the
# stream's abort for the callback to return.
kill -USR1 "$source_pid"
wait_until 20 blocked_on_device || { echo "the capture callback did not block in the device"; exit 1; }
echo "the capture callback is stuck in the device"
if [ "$CASE" = gone ]; then
  # The supervisor gives the stalled stream up (500 ms of standstill): it
  # waits to join the callback's thread (futex(2), 202 on x86-64 and 98 on
  # arm64, on a thread id of the process with no time limit).
  case "$(uname -m)" in x86_64) FUTEX=202 ;; aarch64) FUTEX=98 ;; *) FUTEX="" ;; esac
  dropping() {
    local task nr val timeout
    for task in /proc/"$pid"/task/*; do
      [ "$(cat "$task/comm" 2>/dev/null)" = kelvaro-watch ] || continue
      read -r nr _ _ val timeout _ < "$task/syscall" 2>/dev/null || return 1
      [ "$nr" = "$FUTEX" ] && [ "$timeout" = 0x0 ] && [ -d "/proc/$pid/task/$((val))" ] && return 0
    done
    return 1
  }
  wait_until 20 dropping || { echo "the engine did not give the stalled stream up"; exit 1; }
  echo "the engine closes the stalled stream"
  rm "$HOME/capture.raw"
  kill -USR2 "$source_pid"
  # The callback's write returns, the abort ends and the stream closes; the
  # engine then tries to open the device once a second (and fails: its file
  # is gone).
  unblocked() { ! blocked_on_device; }
  wait_until 20 unblocked || { echo "the capture callback stayed stuck after the device moved again"; exit 1; }
  echo "the capture callback returned; the device cannot be opened"
  sleep 1.5  # a failed reopening or two; only their number depends on it
fi

close_and_follow "Oscilloscope" "$main"
pid_done=$pid; pid=""
[ "$status" -eq 0 ] || { echo "expected exit status 0"; exit 1; }
[ -n "$unmapped_ms" ] && [ "$unmapped_ms" -le 200 ] || { echo "the window did not leave the screen at once"; exit 1; }
[ -n "$exited_ms" ] && [ "$exited_ms" -ge 500 ] && [ "$exited_ms" -le "$EXIT_DEADLINE_MS" ] \
  || { echo "the process did not end between 500 ms and $EXIT_DEADLINE_MS ms after the close request"; exit 1; }
! kill -0 "$pid_done" 2>/dev/null || { echo "the process is still there"; exit 1; }
echo "closed with the device $CASE: exit after $exited_ms ms"
