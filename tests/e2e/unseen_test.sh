#!/usr/bin/env bash
# Minimised windows draw nothing, and come back live. Under a window manager
# (metacity), the program captures a tone from a private sound server, with
# both spectrum windows open, the left one in "FFT" and the right one in
# "time/Freq". The program counts its pictures into a file
# (OSC_PICTURE_COUNTS). With all three windows minimised (and the tone
# changed meanwhile) the scope draws no frame, "FFT" transforms nothing and
# neither spectrum window draws, while the "time/Freq" history keeps
# recording; restored, the scope shows the new tone and the windows draw
# again. Then, with the right window back in "FFT", all three minimised
# once more: nothing records either and the capture rests (the sound server
# has no capture stream of the program), and when the main window alone is
# restored the scope shows the tone of that moment. Last, under a window
# manager that does not composite, the main window and an "FFT" window
# wholly covered by an ordinary window draw and transform nothing and the
# capture rests; uncovered, the scope shows the tone of that moment.
#   unseen_test.sh APP TRACE_CHECK OUT
set -euo pipefail
APP="$1"; CHECK="$2"; OUT="$3"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"

for tool in metacity xdotool /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps installs it)"; exit 1; }
done
WORK="$(mktemp -d)"
pulse_setup "$WORK"
unset NO_AT_BRIDGE GTK_A11Y GTK_CSD || true
pid=""; wm_pid=""; bus_pid=""; cover_pid=""
cleanup() {
  for p in $pid $cover_pid $wm_pid $bus_pid; do kill "$p" 2>/dev/null || true; done
  pulse_cleanup
  wait 2>/dev/null || true
}
trap cleanup EXIT
pulse_start
pulse_play 2000 0.02
start_metacity "$OUT/unseen.metacity.log" || exit 1

COUNTS="$WORK/counts"
OSC_PICTURE_COUNTS="$COUNTS" "$APP" & pid=$!
main=$(wait_window "Oscilloscope" 30) || { echo "main window did not appear"; exit 1; }
if find_message_box >/dev/null; then echo "unexpected start-failure message"; exit 1; fi
wait_control "Left trace, on" >/dev/null || { echo "the main window's controls are not showing"; exit 1; }

# The trace on the 1 ms screen: N periods across the panel for N kHz (the
# main window's area alone: spectrum windows may show around it).
panel_width=""
trace_of_khz() {
  import -window "$main" -depth 8 ppm:"$WORK/shot.ppm" 2>/dev/null || return 1
  report=$("$CHECK" "$WORK/shot.ppm") || return 1
  panel_width=$(echo "$report" | awk '$1 == "panel" { print $4 }')
  period_of "$1"
}
wait_until 20 trace_of_khz 2 || { echo "$report"; echo "no 2000 Hz trace"; exit 1; }
echo "the scope shows the 2000 Hz tone"

# restored_live KHZ: screenshots without pause until the restored scope
# shows the tone (10 s at most); prints when, from `restored` (taken before
# the window manager is asked to restore): the start of the screenshot that
# showed it and of the one before, which did not.
restored_live() {
  local last_miss="" taken end=$(( $(now_ms) + 10000 ))
  while [ "$(now_ms)" -lt "$end" ]; do
    taken=$(( $(now_ms) - restored ))
    if trace_of_khz "$1"; then
      local before="the first one"
      [ -z "$last_miss" ] || before="the one begun at $last_miss ms did not"
      echo "the scope shows the $1 kHz tone in the screenshot begun ${taken} ms after the restore request ($before)"
      return 0
    fi
    last_miss=$taken
  done
  return 1
}

counts() { echo "scope $(count scope_frames), transforms $(count transforms), history $(count history_records), spectrum pictures $(count spectrum_pictures)"; }
grew() {  # grew NAME FROM: the count is above FROM
  local now; now=$(count "$1"); [ -n "$now" ] && [ "$now" -gt "${2:-0}" ]
}

# Both spectrum windows; each opens maximised over the main window, which
# comes to the front again for the next button.
click_control "Left spectrum" || exit 1
wait_until 10 grew transforms 0 || { echo "the left spectrum window transforms nothing"; exit 1; }
xdotool windowactivate --sync "$main"
click_control "Right spectrum" || exit 1
choose_from "Right spectrum mode" 1
wait_until 10 grew history_records 0 || { echo "the right spectrum window records no history"; exit 1; }
windows=($(xdotool search --onlyvisible --name '^(Oscilloscope|Frequnecy Display)$'))
[ ${#windows[@]} -eq 3 ] || { echo "expected three windows, found ${#windows[@]}"; exit 1; }
echo "open: $(counts)"

# A minimised window mapped again (the window manager restores it) and
# brought to the front.
restore() {
  xdotool windowmap --sync "$1"
  xdotool windowactivate "$1" 2>/dev/null || true
  xdotool windowraise "$1"
}
# The main window first comes to the front, so that each window is seen and
# drawing (a maximised spectrum window over it hides it wholly) until all
# three are minimised.
minimise_all() {
  local w
  restore "$main"
  wait_until 5 grew scope_frames "$(count scope_frames)" || { echo "the scope in front draws nothing"; exit 1; }
  for w in "${windows[@]}"; do xdotool windowminimize --sync "$w"; done
}
# The program's three workers all stand idle unseen, any frame or step under
# way when their windows went ended (the program reports it in the file).
idle_now() { [ "$(count scope_unseen)" = 1 ] && [ "$(count spectrum_unseen)" = 2 ]; }
all_idle() { wait_until 20 idle_now; }
# The program's capture streams on the sound server: one while it captures,
# none while the capture rests.
capture_streams() { pactl list short source-outputs 2>/dev/null | wc -l; }
capturing() { [ "$(capture_streams)" -ge 1 ]; }
resting() { [ "$(capture_streams)" -eq 0 ]; }

# --- all minimised, one window recording a history --------------------------
minimise_all
pulse_play 3000 0.02
all_idle || { echo "$(counts): the workers did not all stop drawing"; exit 1; }
snapshot
sleep 2
echo "minimised for 2 s: $(counts)"
unchanged scope_frames transforms spectrum_pictures || { echo "a minimised window kept drawing or transforming"; exit 1; }
grew history_records "${counted[history_records]}" || { echo "the minimised \"time/Freq\" window stopped recording"; exit 1; }
capturing || { echo "the capture rested while the \"time/Freq\" window recorded"; exit 1; }

for w in "${windows[@]}"; do [ "$w" = "$main" ] || restore "$w"; done
restored=$(now_ms)
restore "$main"
restored_live 3 || { echo "$report"; echo "the restored scope does not show the 3000 Hz tone"; exit 1; }
snapshot
wait_until 5 grew transforms "${counted[transforms]}" || { echo "the restored \"FFT\" window transforms nothing"; exit 1; }
wait_until 5 grew spectrum_pictures "${counted[spectrum_pictures]}" || { echo "the restored spectrum windows draw nothing"; exit 1; }

# --- all minimised, nothing recording: the capture may rest -----------------
choose_from "Right spectrum mode" 0
minimise_all
pulse_play 4000 0.02
all_idle || { echo "$(counts): the workers did not all stop drawing"; exit 1; }
snapshot
sleep 2
echo "minimised for 2 s, no history: $(counts)"
unchanged scope_frames transforms history_records spectrum_pictures || { echo "a minimised window kept working"; exit 1; }
wait_until 20 resting || { echo "nothing needs samples, yet the capture does not rest"; exit 1; }
echo "the capture rests: the sound server has no capture stream of the program"
restored=$(now_ms)
restore "$main"
restored_live 4 || { echo "$report"; echo "the scope restored after a rest does not show the 4000 Hz tone"; exit 1; }
echo "after the rest: $(counts)"
echo "minimised windows draw nothing and come back live"

# --- wholly covered by another window, without compositing ------------------
# A compositing window manager draws every window from a copy off the screen,
# and the X server then reports none as covered; without one, it tells a
# window that another covers it wholly (VisibilityNotify). The window
# manager is replaced by one that does not composite, and an ordinary
# window (xmessage) is put over all three windows, shown again.
old_wm=$(xprop -root _NET_SUPPORTING_WM_CHECK)
metacity --replace --sm-disable --no-composite >>"$OUT/unseen.metacity.log" 2>&1 & wm_pid=$!
wait_until 20 eval '[ "$(xprop -root _NET_SUPPORTING_WM_CHECK)" != "$old_wm" ]' \
  || { echo "metacity without compositing did not take over"; exit 1; }
# One spectrum window ("FFT") is shown again beside the main window (two
# maximised ones would cover each other wholly); the other stays minimised.
for w in "${windows[@]}"; do [ "$w" = "$main" ] || { spectrum="$w"; break; }; done
restore "$spectrum"
restore "$main"
seen_now() { [ "$(count scope_unseen)" = 0 ] && [ "$(count spectrum_unseen)" = 1 ]; }
wait_until 20 seen_now || { echo "$(counts): the shown windows do not draw"; exit 1; }
read -r root_w root_h <<<"$(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')"
xmessage -name cover -geometry "${root_w}x${root_h}+0+0" "covering" 2>/dev/null & cover_pid=$!
cover=$(wait_window cover 10) || { echo "the covering window did not appear"; exit 1; }
wmctrl -i -r "$cover" -e "0,0,0,$root_w,$root_h"
xdotool windowactivate "$cover" 2>/dev/null || true
xdotool windowraise "$cover"
pulse_play 5000 0.02
all_idle || { import -window root "$OUT/unseen.covered.png"; echo "$(counts): covered, the workers did not all stop drawing"; exit 1; }
import -window root "$OUT/unseen.covered.png"
snapshot
# Nothing seen and nothing recording: the capture rests; no window drew or
# transformed meanwhile.
wait_until 20 resting || { echo "covered, nothing needs samples, yet the capture does not rest"; exit 1; }
echo "covered: $(counts); the capture rests"
unchanged scope_frames transforms history_records spectrum_pictures || { echo "a covered window kept working"; exit 1; }
restored=$(now_ms)
kill "$cover_pid"; wait "$cover_pid" 2>/dev/null || true
restored_live 5 || { echo "$report"; echo "uncovered, the scope does not show the 5000 Hz tone"; exit 1; }
snapshot
wait_until 5 grew transforms "${counted[transforms]}" || { echo "the uncovered \"FFT\" window transforms nothing"; exit 1; }
echo "covered windows draw nothing and come back live"
