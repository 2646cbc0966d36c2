#!/usr/bin/env bash
# Every window on a Wayland desktop, headless, no X server: GNOME Shell
# (tests/e2e/gnome.sh) on a SIZE monitor (device pixels) at SCALE in GNOME's
# layout MODE, or KDE's KWin (tests/e2e/kwin.sh) on a SIZE output (logical
# pixels) at SCALE with a panel where MODE says ("bottom", "left").
#   desktop_windows_test.sh APP OUT DESKTOP SIZE SCALE MODE RUNS...
# One desktop session for every run, which the program runs in from its
# start to its close: "as-started"; "left": on GNOME the dock added on the
# left, on KWin the panel moved to the left; "logical": the shell switched to
# the logical layout mode (from the physical one).
# Checks, driving the real program through its accessibility tree and the
# desktop's own interfaces (org.gnome.Shell.Eval, KWin's scripts):
#  - the main window lies within the desktop's work area;
#  - the "Signal Source" dialog lies within it;
#  - a spectrum window opens maximised on exactly the work area, and its
#    "FFT" bars of a 50 mV, 1000 Hz sine stand on the bottom of the panel the
#    user sees (as tall as the transform makes them);
#  - restored, it lies within the work area, with bars as tall;
#  - the desktop's close request to the main window ends the program with
#    status 0.
set -euo pipefail
APP="$1"; OUT="$2"; DESKTOP="$3"; SIZE="$4"; SCALE="$5"; MODE="$6"; shift 6
here="$(dirname "$0")"
source "$here/lib.sh"
source "$here/$DESKTOP.sh"
# The desktop's functions by their common names (desk_frame, kwin_frame, ...).
for f in work_area frames frame buffer close maximise unmaximise screenshot stop; do
  eval "desk_$f() { ${DESKTOP}_$f \"\$@\"; }"
done
unit() { if [ "$DESKTOP" = gnome ]; then echo "$GNOME_UNIT"; else echo "$KWIN_UNIT"; fi; }
CONTROLS="$here/controls.py"

use_missing_device
pid=""
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  desk_stop
  cp "$HOME/gnome-shell.log" "$OUT/gnome_${SIZE}_scale${SCALE}_${MODE}.gnome-shell.log" 2>/dev/null || true
  cp "$HOME/kwin.log" "$OUT/kwin_${SIZE}_scale${SCALE}_${MODE}.kwin.log" 2>/dev/null || true
}
trap cleanup EXIT
${DESKTOP}_start "$SIZE" "$SCALE" "$MODE" || exit 1

# One run of the program: $1 names it.
run_program() {
  name="${DESKTOP}_${SIZE}_scale${SCALE}_$1"
  read -r ax ay aw ah <<<"$(desk_work_area)"
  # The screen's width in the desktop's pixels.
  if [ "$DESKTOP" = gnome ]; then screen_w=$(gnome_eval 'global.display.get_monitor_geometry(0).width')
  else screen_w=${SIZE%x*}; fi
  echo "$name: work area $aw x $ah at $ax, $ay (the desktop's pixels)"

  "$APP" & pid=$!
  has_frame() { desk_frame "$1" >/dev/null; }
  wait_until 20 has_frame "Message" || { desk_frames; echo "no start-failure message"; exit 1; }
  desk_close "Message"
  wait_until 20 has_frame "Oscilloscope" || { desk_frames; echo "main window did not appear"; exit 1; }
  grep -q . <(/usr/bin/python3 "$CONTROLS" "$pid" "Left trace, off" 20) \
    || { echo "the main window's controls are not showing"; exit 1; }

  # within_work_area TITLE [MAXIMISED]: the window's frame lies within the
  # work area (and its maximised state is MAXIMISED, 0 or 1), all of one look.
  # Each check leaves the frame it looked at in `seen` (one query each: a
  # query of KWin's takes a few tenths of a second).
  seen=""
  within_work_area() {
    local x y w h m
    seen=$(desk_frame "$1") || return 1
    read -r x y w h m <<<"$seen"
    [ -n "$m" ] && [ "$x" -ge "$ax" ] && [ "$y" -ge "$ay" ] && [ $((x + w)) -le $((ax + aw)) ] \
      && [ $((y + h)) -le $((ay + ah)) ] && [ -z "${2:-}" -o "$m" = "${2:-}" ]
  }
  press() { /usr/bin/python3 "$CONTROLS" "$pid" "$1" --press || { echo "could not press '$1'"; exit 1; }; }
  choose() { /usr/bin/python3 "$CONTROLS" "$pid" "$1" --select "$2" || { echo "'$1' did not take item $2"; exit 1; }; }

  # --- The main window.
  ok=0; wait_until 10 within_work_area "Oscilloscope" || ok=1
  echo "$name: main window $seen"
  [ "$ok" = 0 ] || { echo "the main window leaves the work area"; exit 1; }

  # --- The dialog.
  /usr/bin/python3 "$CONTROLS" "$pid" "Signal Source" --activate || { echo "no menu item 'Signal Source'"; exit 1; }
  wait_until 20 has_frame "Signal Source" || { desk_frames; desk_screenshot "$OUT/$name.nodialog.png" || true; echo "dialog did not open"; exit 1; }
  ok=0; wait_until 10 within_work_area "Signal Source" || ok=1
  echo "$name: dialog $seen"
  desk_screenshot "$OUT/$name.dialog.png" || true
  [ "$ok" = 0 ] || { echo "the dialog leaves the work area"; exit 1; }
  press "Custom"
  choose "Signal Type" 0   # "Sinusoidal"
  choose "Frequency" 3     # "1000"
  choose "Amplitude" 3     # "50"
  press "Okay"
  dialog_gone() { ! has_frame "Signal Source"; }
  wait_until 10 dialog_gone || { echo "the dialog did not close"; exit 1; }

  # --- A spectrum window.
  spectrum="Frequnecy Display"
  press "Left spectrum"
  wait_until 20 has_frame "$spectrum" || { echo "spectrum window did not open"; exit 1; }
  maximised_on_area() { seen=$(desk_frame "$spectrum") && [ "$seen" = "$ax $ay $aw $ah 1" ]; }
  ok=0; wait_until 10 maximised_on_area || ok=1
  echo "$name: spectrum window $seen"
  [ "$ok" = 0 ] || { desk_screenshot "$OUT/$name.maximised.png" || true
    echo "the spectrum window is not maximised on exactly the work area"; exit 1; }

  # |X[k]| of a 50 mV sine at 1000 Hz over 16384 samples at 96 kHz, which lies
  # d = k - 170.67 bins from column k: 0.05 * 16384 / 2 * |sin(pi d) / (pi d)|.
  expected() { awk -v k="$1" 'BEGIN { pi = atan2(0, -1); d = k - 1000 * 16384 / 96000;
    v = 0.05 * 16384 / 2 * sin(pi * d) / (pi * d); printf "%d", v < 0 ? -v : v }'; }
  # Green pixels of the panel's columns 171, 170, 172, 169 from the bottom up,
  # in device pixels, on a screenshot. The accessibility tree gives the panel
  # in the window's units from the corner of its surface (shadows included);
  # the desktop places that surface (its buffer) in its own pixels, `unit`
  # of them per window unit, and the screenshot has `f` device pixels per
  # desktop pixel.
  heights() {
    local px py pw ph bx by shot="$OUT/$name.$1.png" shot_w f s
    read -r px py pw ph < <(/usr/bin/python3 "$CONTROLS" "$pid" "Left spectrum picture" 5) || return 1
    read -r bx by <<<"$(desk_buffer "$spectrum")"
    desk_screenshot "$shot" || return 1
    shot_w=$(identify -ping -format %w "$shot")
    f=$(( shot_w / screen_w ))
    s=$(( $(unit) * f))
    echo "$(green_columns "$shot" $(((bx + px * $(unit)) * f)) $(((by + py * $(unit)) * f)) $((ph * s)) "$s" \
      171 170 172 169) $s"
  }
  got=()
  bars_right() {
    local k want i=0
    read -r -a got <<<"$(heights "$1")"
    for k in 171 170 172 169; do
      want=$(( $(expected $k) * ${got[4]:-1} ))
      [ "${got[$i]:-0}" -ge $((want - 3 * ${got[4]:-1})) ] && [ "${got[$i]:-0}" -le $((want + 3 * ${got[4]:-1})) ] \
        || return 1
      i=$((i + 1))
    done
  }
  check_bars() {
    local ok=0
    wait_until 10 bars_right "$1" || ok=1
    echo "$name: $1: bars of columns 171 170 172 169 (and device px per unit): ${got[*]};" \
      "computed $(expected 171) $(expected 170) $(expected 172) $(expected 169) units"
    [ "$ok" = 0 ] || { echo "the bars do not stand on the panel's visible bottom"; exit 1; }
  }
  check_bars maximised

  desk_unmaximise "$spectrum"
  restored() { within_work_area "$spectrum" 0; }
  ok=0; wait_until 10 restored || ok=1
  echo "$name: restored spectrum window $seen"
  [ "$ok" = 0 ] || { desk_screenshot "$OUT/$name.restored.png" || true
    echo "the restored spectrum window leaves the work area"; exit 1; }
  check_bars restored
  # Still so after the screenshots of the bars: no late growth.
  ok=0; restored || ok=1
  echo "$name: restored spectrum window, later $seen"
  [ "$ok" = 0 ] || { echo "the restored spectrum window grew out of the work area"; exit 1; }

  # --- The compositor's close request ends the program.
  desk_close "Oscilloscope"
  status=0
  wait "$pid" || status=$?
  pid=""
  echo "exit status $status"
  [ "$status" -eq 0 ] || { echo "expected exit status 0"; exit 1; }
}

for run in "$@"; do
  case "$run" in
    as-started) run="$MODE" ;;
    left) if [ "$DESKTOP" = gnome ]; then gnome_dock_left || exit 1; run="${MODE}_dock-left"
          else kwin_panel left || exit 1; fi ;;
    logical) gnome_logical || exit 1 ;;
    *) run="$MODE" ;;
  esac
  run_program "$run"
done
