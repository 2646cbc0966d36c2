#!/usr/bin/env bash
# With no capture device: chooses "Custom", "Sinusoidal", amplitude "50" and
# frequency "1000" in the "Signal Source" dialog, opens the left channel's
# spectrum window with its "Spectrum" button and checks on a screenshot that
# "FFT" shows the magnitude of the real signal's spectrum: the tallest bar in
# column 171 (1000 Hz at 5.86 Hz per column), |X[171]| = 0.05 * 8192 * 0.83 =
# 339 pixels high at scaling factor 1. Then chooses "time/Freq" with the mouse
# and the keyboard and checks that the "FFT" bars are gone from the screen:
# only the history band at the bottom (25 pixels for 1000 Hz) shows green.
set -euo pipefail
APP="$1"; OUT="$2"
source "$(dirname "$0")/lib.sh"

start_without_device

choose_sine_source 3                               # "50"
confirm_signal_source

# The left "Spectrum" button (relative to the main window's client area, as
# laid out); the pointer then leaves at once for a corner off the picture, so
# that the readout stays empty.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 382)) $((Y + 197)) click 1 mousemove 1599 999
spectrum=$(wait_window "Frequnecy Display" 10) || { echo "spectrum window did not open"; exit 1; }
sleep 2
eval "$(xdotool getwindowgeometry --shell "$spectrum")"
panel_x=$((X + 5)); panel_y=$((Y + 5))

# Green pixels per screen column within the first 400 columns of the panel,
# at or above row $1 (screen coordinates): "column count" of the column with
# the most.
tallest_column() {
  convert "$1" -crop "400x$2+${panel_x}+0" +repage txt:- |
    awk -F'[,: ]+' '/#00FF00/ { n[$1]++ } END { best = -1; for (x in n) if (best < 0 || n[x] > n[best]) best = x; print best, (best < 0 ? 0 : n[best]) }'
}

import -window root "$OUT/spectrum_fft.png"
read -r column height < <(tallest_column "$OUT/spectrum_fft.png" 1000)
echo "FFT: tallest bar in column $column, $height pixels"
[ "$column" -eq 171 ] || { echo "expected the tallest bar in column 171"; exit 1; }
[ "$height" -ge 332 ] && [ "$height" -le 346 ] || { echo "expected a bar of about 339 pixels"; exit 1; }

# "time/Freq": open the mode choice (relative to the spectrum window) and take
# the next item.
xdotool mousemove $((X + 320)) $((Y + 977)) click 1; sleep 0.7
key Down; key Return
xdotool mousemove 1599 999
sleep 1.5
import -window root "$OUT/spectrum_time.png"
panel_bottom=$(convert "$OUT/spectrum_time.png" -crop "1x1000+${panel_x}+0" +repage txt:- |
  awk -F'[,: ]+' '/#000000/ { last = $2 } END { print last + 1 }')
read -r column height < <(tallest_column "$OUT/spectrum_time.png" $((panel_bottom - 40)))
echo "time/Freq: green above the band: column $column, $height pixels (panel ends at row $panel_bottom)"
[ "$height" -eq 0 ] || { echo "the FFT picture is still on screen"; exit 1; }
echo "the spectrum shows the real signal's magnitudes and the mode switch blanks it"
