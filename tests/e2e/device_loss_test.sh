#!/usr/bin/env bash
# The capture device goes away and comes back while the oscilloscope runs: a
# private PulseAudio server (pulse.sh) plays tone A (2000 Hz, 30 mV: half the
# 1 ms screen per period); the server is killed (the trace holds its last
# picture) and started again playing tone B (3000 Hz: a third of the screen
# per period). Once the program records from the server again, a screenshot
# must show tone B within a few seconds, without any user action, and closing
# the window must still end the process with status 0.
set -euo pipefail
APP="$1"; CHECK="$2"; WM_CLOSE="$3"; OUT="$4"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"

work="$(mktemp -d)"
pulse_setup "$work"
export XDG_CONFIG_HOME="$HOME/.config"
unset ALSA_CONFIG_PATH || true
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  pulse_cleanup
  rm -rf "$work"
}
trap cleanup EXIT

pulse_tone 3000 0.03 >/dev/null  # made now, so that sox is not in the timing
pulse_start
pulse_play 2000 0.03
pulse_wait_signal

"$APP" & pid=$!
wait_window "Oscilloscope" 30 >/dev/null || { echo "main window did not appear"; exit 1; }
if find_message_box >/dev/null; then echo "unexpected start-failure message"; exit 1; fi
tone_a() { measure_trace "$OUT/device_loss_a" >/dev/null && panel_width=$(echo "$report" | awk '$1 == "panel" { print $4 }') && period_of 2; }
wait_until 20 tone_a || { echo "$report"; echo "tone A not on the screen"; exit 1; }

# The device goes: the picture holds tone A all the while (two seconds of
# screenshots).
pulse_kill
for _ in 1 2 3 4; do
  sleep 0.5
  measure_trace "$OUT/device_loss_gone" >/dev/null && period_of 2 \
    || { echo "$report"; echo "the trace did not hold tone A's picture while the device was gone"; exit 1; }
done

pulse_start
back=$(now)
pulse_play 3000 0.03
# The program records from the server again: its stream is among the
# server's record streams. Reopening waits for the engine's next try (once a
# second) and PortAudio's probing of the devices, which on a busy machine
# takes what it takes: no budget here beyond the test's own timeout.
recording() { pactl list source-outputs 2>/dev/null | grep -q "application.process.id = \"$pid\""; }
wait_until 60 recording || { echo "the program did not record from the server again"; exit 1; }
reopened=$(now)
echo "server back -> the program records again after $(since "$back") s"
# From there tone B must reach the screen within 3 s: the server's monitor
# delivers its first samples up to 2 s after a start, whoever asks.
tone_b() { measure_trace "$OUT/device_loss_b" >/dev/null && period_of 3; }
wait_until 3 tone_b || { measure_trace "$OUT/device_loss_b" || true; echo "tone B did not reach the screen"; exit 1; }
echo "recording again -> tone B on the screen after $(since "$reopened") s"

close_expecting_exit_0 || exit 1
