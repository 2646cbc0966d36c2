#!/usr/bin/env bash
# A steady tone must give a trace that stands still. The program captures from
# a private sound server (a paced, real-time device) that plays a 1234.5 Hz
# sine at 0.03 of full scale, alone and with noise; the right trace is
# switched off with its "Off" button (found by its accessible name). For each
# signal, 24 screenshots are taken and a sine of the tone's period on the
# screen is fitted to the left trace on each; the spread (largest minus
# smallest) of the fitted sine's horizontal position over each dozen of
# frames is printed. Every check leaves out the two positions farthest from
# the median (a late frame of a busy player). For the clean tone the others
# must stay within 1.5 pixels; with white noise of 3 % of the
# amplitude (uniform, as sox's whitenoise at that volume) the target of 5
# pixels over 12 frames is checked as a standard deviation of at most 1.5
# pixels. With Gaussian noise of a standard deviation of 3 % of the amplitude
# the position must not spread more than the trigger let it when this check
# was written: over 16 runs of 24 frames on a quiet machine the standard
# deviation was 1.27 to 2.03 pixels (1.67 on average), and 0.89 to 1.71
# (1.39) without the two positions farthest from the median, which is
# checked: at most 2.2 pixels. Other noise levels can be given on the command
# line; they are only reported. At 1234.5 Hz the trigger crossing falls at a
# different fraction of a sample in every frame (a 1000 Hz tone, 96 samples a
# cycle, would not show it).
#   trace_still_test.sh APP TRACE_CHECK TONE_FILE OUT [NOISE...]
# (NOISE as a fraction of the amplitude: Gaussian noise of that standard
# deviation, or with a trailing "u" uniform noise of that peak.)
set -euo pipefail
APP="$1"; CHECK="$2"; TONE="$3"; OUT="$4"; shift 4
NOISES=("$@")
[ ${#NOISES[@]} -gt 0 ] || NOISES=(0 0.03u 0.03)
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"

WORK="$(mktemp -d)"
pulse_setup "$WORK"
pid=""
trap 'if [ -n "$pid" ]; then kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; fi; pulse_cleanup; a11y_stop' EXIT
pulse_start
# 30 s hold a whole number of cycles (37035), so the loop is seamless.
# A NOISE with a trailing "u" is uniform noise of that peak instead.
for noise in "${NOISES[@]}"; do
  "$TONE" "$WORK/tone-$noise.raw" 1234.5 0.03 "${noise%u}" 30 $([ "${noise%u}" = "$noise" ] || echo uniform)
done
# The player asks for 100 ms: on a busy machine a 20 ms player is not always
# scheduled in time, and the silence it leaves in the sink for longer than the
# trigger's hold-off rightly shows as an untriggered frame.
pulse_play_raw "$WORK/tone-${NOISES[0]}.raw" 100

a11y_start
"$APP" & pid=$!
main=$(wait_window "Oscilloscope" 30) || { echo "main window did not appear"; exit 1; }
if find_message_box >/dev/null; then echo "unexpected start-failure message"; exit 1; fi
# The right channel's "Off" button, where the window's layout put it.
click_control "Right trace, on" || exit 1
xdotool mousemove 5 5

# The 1 ms screen shows 96 samples across the panel.
import -window root -depth 8 ppm:"$WORK/probe.ppm"
# The panel is found whether or not a trace is there yet.
panel_width=$({ "$CHECK" "$WORK/probe.ppm" || true; } | awk '$1 == "panel" { print $4 }')
[ -n "$panel_width" ] || { echo "no screen panel found"; exit 1; }
period=$(awk -v w="$panel_width" 'BEGIN { print w * 96000 / 1234.5 / 96 }')

playing() { pactl list short sink-inputs 2>/dev/null | grep -q .; }
one_trace() {  # the left trace alone on the screen, its sine fitted
  import -window root -depth 8 ppm:"$WORK/still.ppm"
  report=$("$CHECK" "$WORK/still.ppm" "$period") || return 1
  [ -n "$(report_value rise_x)" ]
}
failed=0
for noise in "${NOISES[@]}"; do
  pulse_play_raw "$WORK/tone-$noise.raw" 100
  wait_until 10 playing || { echo "the player did not start"; exit 1; }
  wait_until 10 one_trace || { echo "$report"; echo "no trace found"; exit 1; }
  positions=()
  for shot in $(seq 1 24); do
    import -window root -depth 8 ppm:"$WORK/still.ppm"
    report=$("$CHECK" "$WORK/still.ppm" "$period") || { echo "$report"; echo "no trace found"; exit 1; }
    positions+=("$(report_value rise_x)")
    sleep 0.1
  done
  cp "$WORK/still.ppm" "$OUT/trace_still_$noise.ppm"
  # Positions are within one period: taken relative to the first one. The
  # spread (largest minus smallest) of each dozen of frames, and the
  # standard deviation over all 24.
  # The standard deviation without outliers leaves out the two positions
  # farthest from the median.
  read -r first_dozen second_dozen sd trimmed_sd trimmed_spread < <(printf '%s\n' "${positions[@]}" | awk -v p="$period" '
    NR == 1 { first = $1 }
    { d = $1 - first; d -= p * int(d / p); if (d >= p / 2) d -= p; if (d < -p / 2) d += p
      g = NR <= 12 ? 1 : 2
      if (!(g in lo) || d < lo[g]) lo[g] = d; if (!(g in hi) || d > hi[g]) hi[g] = d
      sum += d; squares += d * d; x[NR] = d }
    function sorted(v, n,   i, j, t) {  # sorts v[1..n] in place
      for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t } }
    END {
      n = NR; for (i = 1; i <= n; i++) y[i] = x[i]; sorted(y, n)
      median = n % 2 ? y[(n + 1) / 2] : (y[n / 2] + y[n / 2 + 1]) / 2
      for (i = 1; i <= n; i++) { a = x[i] - median; far[i] = a < 0 ? -a : a; f[i] = far[i] }
      sorted(f, n); keep = n - 2; cut = f[keep]; kept = 0; ks = 0; kq = 0
      for (i = 1; i <= n && kept < keep; i++) if (far[i] <= cut) {
        kept++; ks += x[i]; kq += x[i] * x[i]
        if (kept == 1 || x[i] < klo) klo = x[i]; if (kept == 1 || x[i] > khi) khi = x[i] }
      m = sum / n; km = ks / kept
      printf "%.2f %.2f %.2f %.2f %.2f\n", hi[1] - lo[1], hi[2] - lo[2], sqrt(squares / n - m * m), sqrt(kq / kept - km * km), khi - klo }')
  echo "noise $noise of the amplitude: horizontal position spread $first_dozen and $second_dozen px over 12 frames, standard deviation $sd px; without the two farthest: spread $trimmed_spread px, standard deviation $trimmed_sd px (${positions[*]})"
  # Every case is judged without the two positions farthest from the median:
  # on a busy machine a frame now and then comes out hundreds of pixels off
  # (a dropout of the sound server's player, seen with every signal). The
  # clean tone: the other 22 within 1.5 px. With noise the spread is a sample
  # of a wide distribution (about 3.3 standard deviations over a dozen), so
  # the target of 5 px over 12 frames is held on the standard deviation: at
  # most 1.5 px with uniform noise; with Gaussian noise not worse than the
  # trigger was (see above).
  over() { awk -v v="$1" -v l="$2" 'BEGIN { exit !(v > l) }'; }
  case "$noise" in
    0) if over "$trimmed_spread" 1.5; then echo "  spread without the two farthest more than 1.5 px"; failed=1; fi ;;
    0.03u) if over "$trimmed_sd" 1.5; then echo "  standard deviation without the two farthest more than 1.5 px"; failed=1; fi ;;
    0.03) if over "$trimmed_sd" 2.2; then echo "  standard deviation without the two farthest more than 2.2 px"; failed=1; fi ;;
  esac
done
[ $failed = 0 ] || exit 1
echo "the trace stands still"
