#!/usr/bin/env bash
# With no capture device: confirms the start-failure message, chooses
# "Custom", "Sinusoidal", amplitude "10" and frequency "1000" in the "Signal
# Source" dialog with the keyboard, confirms with "Okay", switches both traces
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
if xdotool search --onlyvisible --name '^Signal Source$' >/dev/null 2>&1; then echo "dialog still open"; exit 1; fi

# Both traces start off after the failed start; press each channel's "Off"
# button (positions relative to the window's client area, as laid out).
eval "$(xdotool getwindowgeometry --shell "$main")"
for dx in 479 1027; do
  xdotool mousemove $((X + dx)) $((Y + 193)); sleep 0.2; xdotool click 1; sleep 0.3
done
xdotool mousemove 5 5
sleep 1
measure_trace "$OUT/signal_source"
panel_width=$(echo "$report" | awk '$1 == "panel" { print $4 }')
crests=$(echo "$report" | awk '$1 == "crests" { print NF - 1 }')
first_crest=$(echo "$report" | awk '$1 == "crests" { print $2 }')
awk -v h="$(report_value highest)" -v l="$(report_value lowest)" -v n="$crests" -v c="$first_crest" -v w="$panel_width" 'BEGIN {
  ok = 1
  if (h < 180 - 3 || h > 180 + 3) { print "crest at " h ", expected about 180"; ok = 0 }
  if (l < 270 - 3 || l > 270 + 3) { print "trough at " l ", expected about 270"; ok = 0 }
  if (n != 1) { print n " crests, expected one period across the screen"; ok = 0 }
  if (c < w / 4 - w * 0.03 || c > w / 4 + w * 0.03) { print "crest at column " c ", expected about " w / 4; ok = 0 }
  exit ok ? 0 : 1 }'
echo "the dialog's sine reaches both traces"
