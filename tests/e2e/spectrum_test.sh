#!/usr/bin/env bash
# With no capture device: chooses "Custom", "Sinusoidal", amplitude "50" and
# frequency "1000" in the "Signal Source" dialog, opens the left channel's
# spectrum window with its "Spectrum" button and checks on a screenshot that
# "FFT" shows the magnitude of the real signal's spectrum: the tallest bar in
# column 171 (1000 Hz at 5.86 Hz per column), |X[171]| = 0.05 * 8192 * 0.83 =
# 339 pixels high at scaling factor 1. Then chooses "time/Freq" and checks that the "FFT" bars are gone from the screen: only the history
# band at the bottom (25 pixels for 1000 Hz) shows green. Controls are found
# by their accessible names.
set -euo pipefail
APP="$1"; OUT="$2"
source "$(dirname "$0")/lib.sh"

start_without_device

choose_sine_source 3                               # "50"
confirm_signal_source

# The left "Spectrum" button, where the window's layout put it; the pointer
# then leaves at once for a corner off the picture, so that the readout stays
# empty.
click_control "Left spectrum" || exit 1
xdotool mousemove 1599 999
spectrum=$(wait_window "Frequnecy Display" 10) || { echo "spectrum window did not open"; exit 1; }
# The picture panel's box on the screen.
read -r panel_x panel_y panel_w panel_h < <(wait_control "Left spectrum picture") \
  || { echo "the spectrum window's picture is not showing"; exit 1; }

# Green pixels per screen column within the first 400 columns of the panel,
# at or above row $1 (screen coordinates): "column count" of the column with
# the most.
tallest_column() {
  convert "$1" -crop "400x$2+${panel_x}+0" +repage txt:- |
    awk -F'[,: ]+' '/#00FF00/ { n[$1]++ } END { best = -1; for (x in n) if (best < 0 || n[x] > n[best]) best = x; print best, (best < 0 ? 0 : n[best]) }'
}

# The FFT bars, once drawn.
fft_shown() {
  import -window root "$OUT/spectrum_fft.png"
  read -r column height < <(tallest_column "$OUT/spectrum_fft.png" 1000)
  [ "$column" -eq 171 ] && [ "$height" -ge 332 ] && [ "$height" -le 346 ]
}
wait_until 20 fft_shown || true
echo "FFT: tallest bar in column $column, $height pixels"
[ "$column" -eq 171 ] || { echo "expected the tallest bar in column 171"; exit 1; }
[ "$height" -ge 332 ] && [ "$height" -le 346 ] || { echo "expected a bar of about 339 pixels"; exit 1; }

# "time/Freq", the mode list's second item.
choose_from "Left spectrum mode" 1
xdotool mousemove 1599 999
panel_bottom=$((panel_y + panel_h))
# Green above the history band: gone once the mode's first picture is drawn.
fft_gone() {
  import -window root "$OUT/spectrum_time.png"
  read -r column height < <(tallest_column "$OUT/spectrum_time.png" $((panel_bottom - 40)))
  [ "$height" -eq 0 ]
}
wait_until 10 fft_gone || true
echo "time/Freq: green above the band: column $column, $height pixels (panel ends at row $panel_bottom)"
[ "$height" -eq 0 ] || { echo "the FFT picture is still on screen"; exit 1; }
echo "the spectrum shows the real signal's magnitudes and the mode switch blanks it"
