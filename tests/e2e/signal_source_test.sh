#!/usr/bin/env bash
# With no capture device: confirms the start-failure message, chooses
# "Custom", "Sinusoidal", amplitude "10" and frequency "1000" in the "Signal
# Source" dialog, confirms with "Okay" (each control found by its accessible
# name and clicked where it is), switches both traces
# on with their "Off" buttons, and checks on a screenshot that the screen shows
# a 1000 Hz sine of 10 mV: 0.01 / 0.05 of half the 450-pixel screen (45 pixels
# around the zero line at 225) and one period across the 1 ms time base.
set -euo pipefail
APP="$1"; CHECK="$2"; OUT="$3"
source "$(dirname "$0")/lib.sh"

start_without_device

choose_sine_source 4                               # "10"
import -window "$dialog" "$OUT/signal_source_dialog.png" || true
confirm_signal_source

# Both traces start off after the failed start; press each channel's "Off"
# button, found by its accessible name.
click_control "Left trace, off" || exit 1
click_control "Right trace, off" || exit 1
xdotool mousemove 5 5
# The dialog's sine, once on the screen.
sine_on_screen() {
  measure_trace "$OUT/signal_source" >/dev/null || return 1
  local w crests first_crest
  w=$(echo "$report" | awk '$1 == "panel" { print $4 }')
  crests=$(echo "$report" | awk '$1 == "crests" { print NF - 1 }')
  first_crest=$(echo "$report" | awk '$1 == "crests" { print $2 }')
  awk -v h="$(report_value highest)" -v l="$(report_value lowest)" -v n="$crests" -v c="$first_crest" -v w="$w" -v say="${1:-}" 'BEGIN {
    ok = 1
    if (h < 180 - 3 || h > 180 + 3) { if (say) print "crest at " h ", expected about 180"; ok = 0 }
    if (l < 270 - 3 || l > 270 + 3) { if (say) print "trough at " l ", expected about 270"; ok = 0 }
    if (n != 1) { if (say) print n " crests, expected one period across the screen"; ok = 0 }
    if (c < w / 4 - w * 0.03 || c > w / 4 + w * 0.03) { if (say) print "crest at column " c ", expected about " w / 4; ok = 0 }
    exit ok ? 0 : 1 }'
}
wait_until 20 sine_on_screen || { echo "$report"; sine_on_screen say; echo "the dialog's sine did not reach the screen"; exit 1; }
echo "$report"
echo "the dialog's sine reaches both traces"
