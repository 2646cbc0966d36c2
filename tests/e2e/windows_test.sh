#!/usr/bin/env bash
# Every window on a desktop: metacity with a top bar reserving BAR logical
# pixels, with the window manager's title bars ("wm") or GTK's own ("csd":
# GTK_CSD=1, as GNOME draws them), at the display's scale (GDK_SCALE, 1 or 2).
# The virtual display's size is the caller's (tests/xvfb.sh).
#   windows_test.sh APP WM_CLOSE TOP_BAR MODE BAR OUT
# Checks, on the real program driven through the pointer, keys and its
# accessibility tree:
#  - a screen reader hears each trace's state: pressing "Left trace, off"
#    turns the left trace on and renames the button "Left trace, on";
#  - the main window, maximised and restored, is back as large as it was;
#    resized at once after a restore, or in the same step as the un-maximise,
#    it keeps the size it was given;
#  - the "Signal Source" dialog has no empty band under its buttons and its
#    Frequency list opens whole on the screen;
#  - a spectrum window opens maximised on exactly the work area, its "FFT"
#    bars of a 50 mV, 1000 Hz sine stand on the bottom of the panel the user
#    sees (the peak and its neighbours as tall as the transform makes them),
#    and restored it stays within the work area with bars as tall;
#  - the window manager's close request ends the program with status 0.
set -euo pipefail
APP="$1"; WM_CLOSE="$2"; TOP_BAR="$3"; MODE="$4"; BAR="$5"; OUT="$6"
source "$(dirname "$0")/lib.sh"
CONTROLS="$(dirname "$0")/controls.py"
s="${GDK_SCALE:-1}"  # device pixels per logical one

wm_test_session "$MODE" || exit 2
read -r screen_w screen_h <<<"$(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')"
name="windows_${screen_w}x${screen_h}_${MODE}_scale$s"

bus_pid=""; wm_pid=""; bar_pid=""; pid=""
cleanup() {
  for p in $pid $bar_pid $wm_pid $bus_pid; do kill "$p" 2>/dev/null || true; done
  a11y_stop
  wait 2>/dev/null || true
}
trap cleanup EXIT
start_metacity "$OUT/$name.metacity.log" || exit 1
"$TOP_BAR" $((BAR * s)) & bar_pid=$!
for _ in $(seq 50); do
  xprop -root _NET_WORKAREA 2>/dev/null | grep -q "= 0, $((BAR * s)), " && break
  sleep 0.1
done
read -r ax ay aw ah <<<"$(xprop -root _NET_WORKAREA | sed -n 's/.*= //p' | tr -d ',' | cut -d' ' -f1-4)"
echo "$name: work area $aw x $ah at $ax, $ay (device pixels)"
[ "$ay" = $((BAR * s)) ] || { echo "the top bar reserves no room"; exit 1; }

start_without_device
trap cleanup EXIT

is_work_area() { [ "$(visible "$1")" = "$ax $ay $aw $ah" ]; }
within_work_area() {
  local x y w h
  read -r x y w h <<<"$(visible "$1")"
  [ "$x" -ge "$ax" ] && [ "$y" -ge "$ay" ] && [ $((x + w)) -le $((ax + aw)) ] && [ $((y + h)) -le $((ay + ah)) ]
}
# --- A trace's state, as a screen reader hears it.
for control in "Left vertical size" "Left threshold" "Right time, 0.00 milliseconds"; do
  wait_control "$control" 5 >/dev/null || { echo "no control named '$control'"; exit 1; }
done
click_control "Left trace, off" || exit 1
wait_control "Left trace, on" 5 >/dev/null || { echo "the pressed button's name does not say the trace is on"; exit 1; }
echo "$name: 'Left trace, off' pressed, now 'Left trace, on'"

# --- Maximised and restored, the main window is back as it was.
before=$(visible "$main")
toggle_maximised "$main"
wait_until 10 is_work_area "$main" || { echo "maximised main window: $(visible "$main")"; exit 1; }
toggle_maximised "$main"
restored() { [ "$(visible "$main")" = "$before" ]; }
# Back as it was, and still so once the program and the window manager have
# answered every size event of the restore.
wait_until 10 restored || true
settle "$main" || { echo "no round trip through the program and the window manager"; exit 1; }
echo "$name: main window $before, maximised, restored $(visible "$main")"
restored || { echo "the restored main window is not as it was"; exit 1; }

# --- The user's size right after a restore (a quick drag, a tiling action)
# is kept: resized 40 px wider at once after the restore, or in the same
# step as the un-maximise (wmctrl -e takes the X window's size: GTK's shadows
# included). Its width is the one given; its height, the one given where the
# window manager grants it (metacity fits a window of GTK's title bar into
# the work area before GTK has put back the shadows it leaves off while
# maximised, and GTK then grows it to its minimum).
x_size() { xwininfo -id "$main" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'; }
for how in "restore, then resize" "un-maximise and resize in one step"; do
  read -r xw xh <<<"$(x_size)"
  wanted="$((xw + 40 * s)) $xh"
  toggle_maximised "$main"
  wait_until 10 is_work_area "$main" || { echo "maximised main window: $(visible "$main")"; exit 1; }
  case "$how" in
    restore*) toggle_maximised "$main" ;;
    *) wmctrl -i -r "$main" -b remove,maximized_vert,maximized_horz ;;
  esac
  wmctrl -i -r "$main" -e "0,-1,-1,${wanted/ /,}"
  kept() { local w h; read -r w h <<<"$(x_size)"; [ "$w" = "$xw_wanted" ] && [ "$h" -le "$xh" ]; }
  xw_wanted=$((xw + 40 * s))
  wait_until 10 kept || true
  settle "$main" || { echo "no round trip through the program and the window manager"; exit 1; }
  echo "$name: $how to $wanted (X window): $(x_size) (visible $(visible "$main"))"
  kept || { echo "the size given after the restore was not kept"; exit 1; }
done

# --- The dialog: no empty band, the Frequency list opens whole.
click_control "Menu" || exit 1
click_control "Signal Source" || exit 1
dialog=$(wait_window "Signal Source" 10) || { echo "dialog did not open"; exit 1; }
click_control "Custom" || exit 1
choose_from "Signal Type" 0                        # "Sinusoidal"
read -r dx dy dw dh <<<"$(visible "$dialog")"
read -r _ oy _ oh < <(wait_control "Okay")
band=$((dy + dh - (oy + oh) * s))
echo "$name: dialog $dw x $dh; $band px under its buttons"
[ "$band" -le $((16 * s)) ] || { echo "an empty band under the dialog's buttons"; exit 1; }
import -window root "$OUT/$name.dialog.png"
/usr/bin/python3 "$CONTROLS" "$pid" "Frequency" --press || exit 1
# Its first and last entries on the screen, whole.
entry_whole() {
  local x y w h
  read -r x y w h < <(wait_control "$1" 2) || return 1
  [ "$y" -ge 0 ] && [ $(((y + h) * s)) -le "$screen_h" ]
}
listed() { entry_whole "20000" && entry_whole "1"; }
wait_until 5 listed || { import -window root "$OUT/$name.list.png"; echo "the Frequency list is not whole"; exit 1; }
import -window root "$OUT/$name.list.png"
xdotool key Escape
choose_from "Frequency" 3                          # "1000"
choose_from "Amplitude" 3                          # "50"
confirm_signal_source

# --- A spectrum window: on the work area, its bars on the visible bottom.
click_control "Left spectrum" || exit 1
xdotool mousemove 0 $((screen_h - 1))
spectrum=$(wait_window "Frequnecy Display" 10) || { echo "spectrum window did not open"; exit 1; }
wait_until 10 is_work_area "$spectrum" || true
echo "$name: spectrum window $(visible "$spectrum")"
is_work_area "$spectrum" || { echo "the spectrum window does not take exactly the work area"; exit 1; }

# |X[k]| of a 50 mV sine at 1000 Hz over 16384 samples at 96 kHz, which lies
# d = k - 170.67 bins from column k: 0.05 * 16384 / 2 * |sin(pi d) / (pi d)|.
expected() { awk -v k="$1" 'BEGIN { pi = atan2(0, -1); d = k - 1000 * 16384 / 96000;
  v = 0.05 * 16384 / 2 * sin(pi * d) / (pi * d); printf "%d", v < 0 ? -v : v }'; }
# Green pixels of device column k * s of the panel, from its bottom up.
heights() {
  local px py pw ph shot="$OUT/$name.$1.png"
  read -r px py pw ph < <(wait_control "Left spectrum picture") || return 1
  import -window root "$shot"
  green_columns "$shot" $((px * s)) $((py * s)) $((ph * s)) "$s" 171 170 172 169
}
bars_right() {
  local k got want i=0
  read -r -a got <<<"$(heights "$1")"
  for k in 171 170 172 169; do
    want=$(( $(expected $k) * s ))
    [ "${got[$i]:-0}" -ge $((want - 3 * s)) ] && [ "${got[$i]:-0}" -le $((want + 3 * s)) ] || return 1
    i=$((i + 1))
  done
}
check_bars() {
  wait_until 10 bars_right "$1" || true
  echo "$name: $1: bars of columns 171 170 172 169: $(heights "$1") device px;" \
    "computed $(expected 171) $(expected 170) $(expected 172) $(expected 169) logical"
  bars_right "$1" || { echo "the bars do not stand on the panel's visible bottom"; exit 1; }
}
check_bars maximised

toggle_maximised "$spectrum"
# Restored: the window manager has cleared its maximised state, and the
# program and the window manager have answered what followed. (Where the
# screen is small the restored window is as large as the work area, so its
# size does not tell.)
unmaximised() { ! xprop -id "$spectrum" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED; }
wait_until 10 unmaximised || { echo "the spectrum window stays maximised"; exit 1; }
settle "$spectrum" || { echo "no round trip through the program and the window manager"; exit 1; }
echo "$name: restored spectrum window $(visible "$spectrum")"
within_work_area "$spectrum" || { echo "the restored spectrum window leaves the work area"; exit 1; }
check_bars restored

close_expecting_exit_0 || exit 1
