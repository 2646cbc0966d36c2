#!/usr/bin/env bash
# The capture device goes away and comes back while the oscilloscope runs: a
# private PulseAudio server (pulse.sh) plays tone A (2000 Hz, 30 mV: half the
# 1 ms screen per period); the server is killed (the trace holds its last
# picture) and started again playing tone B (3000 Hz: a third of the screen
# per period). A screenshot must show tone B within a few seconds, without any
# user action, and closing the window must still end the process with status 0.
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
sleep 1.5
measure_trace "$OUT/device_loss_a"
panel_width=$(echo "$report" | awk '$1 == "panel" { print $4 }')
period_of 2 || { echo "tone A not on the screen"; exit 1; }

pulse_kill
sleep 2.5
measure_trace "$OUT/device_loss_gone"
period_of 2 || { echo "the trace did not hold tone A's picture while the device was gone"; exit 1; }

pulse_start
back=$(now)
pulse_play 3000 0.03
# When the server's monitor delivers samples again (its first block takes up
# to 2 s after a start, whoever asks): for the report only.
( pulse_wait_signal && since "$back" > "$work/delivers" ) & probe=$!
seen=""
for _ in $(seq 1 40); do
  if measure_trace "$OUT/device_loss_b" >/dev/null && period_of 3; then seen=$(since "$back"); break; fi
  sleep 0.1
done
wait "$probe" || true
[ -n "$seen" ] || { measure_trace "$OUT/device_loss_b" || true; echo "tone B did not reach the screen"; exit 1; }
echo "server back -> tone B on the screen after ${seen} s (the server's monitor delivered after $(cat "$work/delivers" 2>/dev/null || echo '?') s)"

start=$(date +%s%N)
"$WM_CLOSE" "Oscilloscope"
status=0
wait "$pid" || status=$?
pid=""
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "exit status $status after ${elapsed_ms} ms"
[ "$status" -eq 0 ] || { echo "expected exit status 0"; exit 1; }
[ "$elapsed_ms" -le 2500 ] || { echo "exit took too long"; exit 1; }
