#!/usr/bin/env bash
# Starts the oscilloscope on the file-backed test capture device playing a
# 1500 Hz sine (64 frames per cycle) at 30 mV on both channels, and checks on
# a screenshot that no start-failure message came and that the trace has the
# sine's height (0.03 / 0.05 of half the 450-pixel screen: 135 pixels around
# the zero line at 225) and period (64 of the 96 samples across the 1 ms time
# base: two thirds of the screen width).
set -euo pipefail
APP="$1"; SOURCE="$2"; CHECK="$3"; OUT="$4"
source "$(dirname "$0")/lib.sh"

export HOME="$(mktemp -d)"
export XDG_CONFIG_HOME="$HOME/.config"
unset ALSA_CONFIG_PATH || true
"$SOURCE" "$HOME" 120 0.03 64 0.03 64 > "$HOME/source.log" 2>&1 & source_pid=$!
for _ in $(seq 1 100); do grep -q ready "$HOME/source.log" && break; sleep 0.1; done
grep -q ready "$HOME/source.log" || { cat "$HOME/source.log"; echo "test device not ready"; exit 1; }

"$APP" & pid=$!
# The program under test goes first, then the device's feeder.
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; kill $source_pid 2>/dev/null || true; wait $source_pid 2>/dev/null || true' EXIT

wait_window "Oscilloscope" 30 >/dev/null || { echo "main window did not appear"; exit 1; }
if find_message_box >/dev/null; then echo "unexpected start-failure message"; exit 1; fi
# The test signal's trace, once on the screen.
sine_on_screen() {
  measure_trace "$OUT/live_trace" >/dev/null || return 1
  local w; w=$(echo "$report" | awk '$1 == "panel" { print $4 }')
  awk -v h="$(report_value highest)" -v l="$(report_value lowest)" -v p="$(report_value period)" -v w="$w" -v say="${1:-}" 'BEGIN {
    ok = 1
    if (h < 90 - 4 || h > 90 + 4) { if (say) print "crest at " h ", expected about 90"; ok = 0 }
    if (l < 360 - 4 || l > 360 + 4) { if (say) print "trough at " l ", expected about 360"; ok = 0 }
    expected = w * 64 / 96
    if (p == "" || p < expected * 0.97 || p > expected * 1.03) { if (say) print "period " p ", expected about " expected; ok = 0 }
    exit ok ? 0 : 1 }'
}
wait_until 20 sine_on_screen || { echo "$report"; sine_on_screen say; echo "the test signal's trace did not appear"; exit 1; }
echo "$report"
echo "live trace matches the test signal"
