#!/usr/bin/env bash
# Two monitors under X11: a 1920 x 1080 one with a desktop's top bar
# reserving 32 px, and a 1366 x 768 one to its right, as RandR reports them
# (an Xorg of the dummy video driver: Xvfb's Xinerama gives GTK one monitor);
# metacity, with its title bars ("wm") or GTK's own ("csd": GTK_CSD=1).
#   monitors_test.sh APP WM_CLOSE TOP_BAR MODE OUT
# Checks, in one session, the real program driven through the pointer, keys,
# the window manager's requests (wmctrl) and its accessibility tree:
#  - the "Signal Source" dialog opens centred on the main window, on its
#    monitor;
#  - "Left spectrum" opens its window maximised on exactly the big monitor's
#    work area, where the main window is;
#  - that window, un-maximised and moved to the small monitor, fits the small
#    monitor (its minimum follows it there); maximised there it takes exactly
#    the small monitor's work area, and restored it stays within it;
#  - the main window moved to the small monitor fits its work area, and its
#    layout fits it too: the readout row is above the screen's bottom edge;
#  - the dialog, opened again, is centred on the main window on the small
#    monitor;
#  - "Right spectrum" opens its window maximised on exactly the small
#    monitor's work area;
#  - the main window moved across both monitors and then resized stays
#    where it was put and fits the work area of the monitor holding most of
#    it (no jump to either monitor);
#  - the window manager's close request ends the program with status 0.
set -euo pipefail
APP="$1"; WM_CLOSE="$2"; TOP_BAR="$3"; MODE="$4"; OUT="$5"
source "$(dirname "$0")/lib.sh"
name="monitors_$MODE"
s=1

for tool in Xorg xrandr metacity wmctrl /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps installs it)"; exit 1; }
done

# --- An Xorg of its own: the dummy driver, one screen wide enough for both
# monitors, a configuration, log and display number of its own (it runs as
# any user: no device is opened).
xdir=$(mktemp -d)
bus_pid=""; wm_pid=""; bar_pid=""; pid=""; xorg_pid=""
cleanup() {
  for p in $pid $bar_pid $wm_pid $bus_pid; do kill "$p" 2>/dev/null || true; done
  a11y_stop
  [ -z "$xorg_pid" ] || kill "$xorg_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  cp "$xdir/Xorg.log" "$OUT/$name.Xorg.log" 2>/dev/null || true
  rm -rf "$xdir"
}
trap cleanup EXIT
cat >"$xdir/xorg.conf" <<'EOF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
  Modeline "1366x768" 85.50 1366 1436 1579 1792 768 771 774 798 +hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3286 1080
    Modes "1920x1080"
  EndSubSection
EndSection
EOF
: >"$xdir/display"
Xorg -displayfd 3 -config "$xdir/xorg.conf" -configdir "$xdir" -logfile "$xdir/Xorg.log" \
  -noreset -nolisten tcp -novtswitch -sharevts +extension RANDR 3>"$xdir/display" >/dev/null 2>&1 &
xorg_pid=$!
wait_until 20 test -s "$xdir/display" || { echo "Xorg did not start:"; cat "$xdir/Xorg.log"; exit 1; }
export DISPLAY=":$(head -n1 "$xdir/display")"
xrandr --addmode DUMMY1 1366x768
xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 --primary --output DUMMY1 --mode 1366x768 --pos 1920x0
xrandr --listmonitors

wm_test_session "$MODE" || exit 2
start_metacity "$OUT/$name.metacity.log" || exit 1
"$TOP_BAR" 32 1920 & bar_pid=$!
# The monitors' work areas: the big one less the bar, the small one whole.
big="0 32 1920 1048"; small="1920 0 1366 768"
wait_until 10 eval 'xprop -root _NET_WORKAREA | grep -q "= 0, 32, "' || { echo "the top bar reserves no room"; exit 1; }
echo "$name: work areas $big (big), $small (small); _NET_WORKAREA $(xprop -root _NET_WORKAREA | sed -n 's/.*= //p')"

start_without_device
trap cleanup EXIT

is_area() { [ "$(visible "$1")" = "$2" ]; }
within() {
  local x y w h ax ay aw ah
  read -r x y w h <<<"$(visible "$1")"
  read -r ax ay aw ah <<<"$2"
  [ "$x" -ge "$ax" ] && [ "$y" -ge "$ay" ] && [ $((x + w)) -le $((ax + aw)) ] && [ $((y + h)) -le $((ay + ah)) ]
}
# The dialog's centre within a title bar's height (40 px) of the main
# window's, each as the user sees it (GTK centres it by its content).
centred_on_main() {
  local mx my mw mh dx dy dw dh
  read -r mx my mw mh <<<"$(visible "$main")"
  read -r dx dy dw dh <<<"$(visible "$dialog")"
  local ex=$(((2 * dx + dw) - (2 * mx + mw))) ey=$(((2 * dy + dh) - (2 * my + mh)))
  [ "${ex#-}" -le 80 ] && [ "${ey#-}" -le 80 ]
}
dialog_check() {  # dialog_check AREA WHERE
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
  click_control "Menu" || exit 1
  wait_control "Signal Source" 10 >/dev/null || { import -window root "$OUT/$name.menu_$2.png"; exit 1; }
  click_control "Signal Source" || exit 1
  dialog=$(wait_window "Signal Source" 10) || { echo "dialog did not open"; exit 1; }
  wait_until 10 centred_on_main || true
  echo "$name: dialog $(visible "$dialog") over the main window $(visible "$main") on the $2 monitor"
  import -window root "$OUT/$name.dialog_$2.png"
  centred_on_main && within "$dialog" "$1" || { echo "the dialog is not centred on the main window"; exit 1; }
  click_control "Cancel" || exit 1
  wait_until 10 dialog_gone || { echo "the dialog did not close"; exit 1; }
}
# A window that is not one of those given, titled $1.
new_window() {
  local title="$1" id; shift
  for id in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
    case " $* " in *" $id "*) ;; *) echo "$id"; return 0 ;; esac
  done
  return 1
}
move_to() {  # move_to WINDOW X Y: the window's frame's top-left corner
  wmctrl -i -r "$1" -e "0,$2,$3,-1,-1"
}

# --- On the big monitor.
wait_until 10 within "$main" "$big" || true
echo "$name: main window $(visible "$main")"
dialog_check "$big" big

click_control "Left spectrum" || exit 1
left=$(wait_window "Frequnecy Display" 10) || { echo "spectrum window did not open"; exit 1; }
wait_until 10 is_area "$left" "$big" || true
echo "$name: left spectrum window, maximised $(visible "$left")"
is_area "$left" "$big" || { echo "the spectrum window does not take exactly the big monitor's work area"; exit 1; }

# --- The spectrum window, un-maximised, moved to the small monitor.
maximised() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }
toggle_maximised "$left"
wait_until 10 eval '! maximised "$left"' || { echo "the spectrum window stays maximised"; exit 1; }
echo "$name: left spectrum window, restored $(visible "$left")"
move_to "$left" 1920 0
wait_until 10 within "$left" "$small" || true
settle "$left" || exit 1
echo "$name: left spectrum window, moved to the small monitor $(visible "$left")"
within "$left" "$small" || { echo "the moved spectrum window does not fit the small monitor"; exit 1; }
toggle_maximised "$left"
wait_until 10 is_area "$left" "$small" || true
echo "$name: left spectrum window, maximised there $(visible "$left")"
import -window root "$OUT/$name.spectrum_small.png"
is_area "$left" "$small" || { echo "the spectrum window does not take exactly the small monitor's work area"; exit 1; }
toggle_maximised "$left"
wait_until 10 eval '! maximised "$left"' || { echo "the spectrum window stays maximised"; exit 1; }
settle "$left" || exit 1
echo "$name: left spectrum window, restored there $(visible "$left")"
within "$left" "$small" || { echo "the restored spectrum window leaves the small monitor's work area"; exit 1; }

# --- The main window moved to the small monitor: it and its layout fit.
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
move_to "$main" 1970 0
readouts_on_screen() {
  local x y w h
  within "$main" "$small" || return 1
  read -r x y w h < <(wait_control "Right voltage, 0.00 millivolts" 2) || return 1
  [ $(((y + h) * s)) -le 768 ]
}
wait_until 10 readouts_on_screen || true
settle "$main" || exit 1
read -r _ ry _ rh < <(wait_control "Right voltage, 0.00 millivolts" 2)
echo "$name: main window on the small monitor $(visible "$main"); readout row ends at y $((ry + rh))"
import -window root "$OUT/$name.main_small.png"
readouts_on_screen || { echo "the main window or its readout row does not fit the small monitor"; exit 1; }

dialog_check "$small" small

xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
click_control "Right spectrum" || exit 1
right=$(wait_until 10 new_window "Frequnecy Display" "$left") \
  || { echo "the right spectrum window did not open"; exit 1; }
wait_until 10 is_area "$right" "$small" || true
echo "$name: right spectrum window, maximised $(visible "$right")"
is_area "$right" "$small" || { echo "the spectrum window does not take exactly the small monitor's work area"; exit 1; }

# --- The main window across both monitors, dragged there by its title bar
# as a user does (metacity keeps a window that a program or a pager places
# on one monitor), then made 40 px wider: it stays where it was put, and
# fits the work area of the monitor holding most of it. Made shorter first
# (by 80 px, or down to its minimum), so that it fits either monitor below
# the top; then 450 px left and
# 40 px down: mostly on the small monitor; then 200 px further left and
# 40 px down: mostly on the big one. (The pointer keeps off the top bar: a
# drag that reaches the top of the work area maximises the window.)
drag_by() {  # drag_by WINDOW DX DY: presses on the title bar, moves in steps, lets go
  local x y i gx gy
  read -r x y _ _ <<<"$(visible "$1")"
  gx=$((x + 300)); gy=$((y + 10))
  xdotool mousemove "$gx" "$gy" mousedown 1  # (--sync would wait for a move where the pointer already is)
  for i in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove --sync $((gx + $2 * i / 10)) $((gy + $3 * i / 10)); done
  xdotool mouseup 1
}
tall=$(visible "$main" | cut -d" " -f4)
wmctrl -i -r "$main" -e "0,-1,-1,-1,$(xwininfo -id "$main" | awk '/Height:/ {print $2 - 80}')"
wait_until 10 eval '[ "$(visible "$main" | cut -d" " -f4)" -lt "$tall" ]' || true  # its minimum may stop it sooner
settle "$main" || exit 1
for straddle in "-450 40 $small" "-200 40 $big"; do
  read -r dx dy area <<<"$straddle"
  read -r ox oy _ _ <<<"$(visible "$main")"
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
  drag_by "$main" "$dx" "$dy"
  put_at() { local x y; read -r x y _ <<<"$(visible "$main")"; [ "$x" = $((ox + dx)) ] && [ "$y" = $((oy + dy)) ]; }
  wait_until 10 put_at || true
  settle "$main" || exit 1
  put=$(visible "$main")
  read -r px py pw ph <<<"$put"
  wmctrl -i -r "$main" -e "0,-1,-1,$(xwininfo -id "$main" | awk '/Width:/ {print $2 + 40}'),-1"
  resized() { local w; read -r _ _ w _ <<<"$(visible "$main")"; [ "$w" = $((pw + 40)) ]; }
  wait_until 10 resized || true
  settle "$main" || exit 1
  read -r nx ny nw nh <<<"$(visible "$main")"
  echo "$name: main window dragged by $dx, $dy across the monitors to $put, made 40 px wider: $nx $ny $nw $nh"
  import -window root "$OUT/$name.main_across_$dx.png"
  [ "$px $py" = "$((ox + dx)) $((oy + dy))" ] || { echo "the dragged main window is not where it was put"; exit 1; }
  [ "$nx $ny" = "$px $py" ] && [ "$nw" = $((pw + 40)) ] || { echo "the resized main window jumped or kept its size"; exit 1; }
  read -r _ ay _ ah <<<"$area"
  [ "$ny" -ge "$ay" ] && [ $((ny + nh)) -le $((ay + ah)) ] \
    || { echo "the main window across the monitors does not fit the work area of the one holding most of it"; exit 1; }
done

close_expecting_exit_0 || exit 1
