#!/usr/bin/env bash
# Minimised windows draw nothing on GNOME Shell on Wayland, where no window is
# ever told that it is minimised: only the compositor's frames stop. Headless
# shell (tests/e2e/gnome.sh), the program on Wayland capturing a tone from a
# private sound server, with both spectrum windows open, the left one in
# "FFT" and the right one in "time/Freq"; it counts its pictures into a file
# (OSC_PICTURE_COUNTS). With all three windows minimised by the shell (and
# the tone changed meanwhile) the counts of scope frames, transforms and
# spectrum pictures come to a stop and stay there, while the "time/Freq"
# history keeps recording; restored, the scope shows the new tone. The "FFT"
# window, restored wholly under the other (both maximised), transforms
# nothing until it is brought to the front. The main window moved to another
# workspace draws nothing until it is back.
#   gnome_unseen_test.sh APP TRACE_CHECK OUT
set -euo pipefail
APP="$1"; CHECK="$2"; OUT="$3"
here="$(dirname "$0")"
source "$here/lib.sh"
source "$here/pulse.sh"
source "$here/gnome.sh"
CONTROLS="$here/controls.py"

for tool in convert /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps installs it)"; exit 1; }
done
WORK="$(mktemp -d)"
pulse_setup "$WORK"  # the HOME of the sound server's ALSA configuration and of the shell
pid=""
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  gnome_stop
  pulse_cleanup
  cp "$HOME/gnome-shell.log" "$OUT/gnome_unseen.gnome-shell.log" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
pulse_start
pulse_play 2000 0.02
gnome_start 1366x768 || exit 1
unset NO_AT_BRIDGE GTK_A11Y GTK_CSD || true

COUNTS="$WORK/counts"
OSC_PICTURE_COUNTS="$COUNTS" "$APP" & pid=$!
has_frame() { gnome_frame "$1" >/dev/null; }
wait_until 30 has_frame "Oscilloscope" || { gnome_frames; echo "main window did not appear"; exit 1; }
if has_frame "Message"; then echo "unexpected start-failure message"; exit 1; fi
grep -q . <(/usr/bin/python3 "$CONTROLS" "$pid" "Left trace, on" 20) \
  || { echo "the main window's controls are not showing"; exit 1; }
press() { /usr/bin/python3 "$CONTROLS" "$pid" "$1" --press || { echo "could not press '$1'"; exit 1; }; }
choose() { /usr/bin/python3 "$CONTROLS" "$pid" "$1" --select "$2" || { echo "'$1' did not take item $2"; exit 1; }; }

# The trace on the 1 ms screen: N periods across the panel for N kHz, on the
# shell's screenshot cut to the main window's frame.
panel_width=""
trace_of_khz() {
  local x y w h
  read -r x y w h _ <<<"$(gnome_frame "Oscilloscope")" || return 1
  gnome_screenshot "$WORK/shot.png" || return 1
  convert "$WORK/shot.png" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 ppm:"$WORK/shot.ppm" || return 1
  report=$("$CHECK" "$WORK/shot.ppm") || return 1
  panel_width=$(echo "$report" | awk '$1 == "panel" { print $4 }')
  period_of "$1"
}
wait_until 20 trace_of_khz 2 || { echo "${report:-}"; echo "no 2000 Hz trace"; exit 1; }
echo "the scope shows the 2000 Hz tone"

counts() { echo "scope $(count scope_frames), transforms $(count transforms), history $(count history_records), spectrum pictures $(count spectrum_pictures)"; }
grew() {  # grew NAME FROM: the count is above FROM
  local now; now=$(count "$1"); [ -n "$now" ] && [ "$now" -gt "${2:-0}" ]
}

# Both spectrum windows (each opens maximised over the main window).
press "Left spectrum"
wait_until 10 grew transforms 0 || { echo "the left spectrum window transforms nothing"; exit 1; }
press "Right spectrum"
choose "Right spectrum mode" 1
wait_until 10 grew history_records 0 || { echo "the right spectrum window records no history"; exit 1; }
wait_until 10 grew spectrum_pictures 0 || { echo "the spectrum windows draw nothing"; exit 1; }
echo "open: $(counts)"

# The program's windows, as a JavaScript array in the shell.
WINDOWS="global.get_window_actors().map(a => a.meta_window)
  .filter(w => ['Oscilloscope', 'Frequnecy Display'].includes(w.get_title()))"
[ "$(gnome_eval "$WINDOWS.length")" = 3 ] || { gnome_frames; echo "expected three windows"; exit 1; }

# still_within SECONDS NAME...: waits until none of the counts grew for a
# whole second; fails when SECONDS pass first.
still_within() {
  local deadline=$(( $(now_ms) + $1 * 1000 )); shift
  until snapshot; sleep 1; unchanged "$@" >/dev/null; do [ "$(now_ms)" -lt "$deadline" ] || return 1; done
}

gnome_eval "$WINDOWS.forEach(w => w.minimize())" >/dev/null
pulse_play 3000 0.02
minimised=$(now_ms)
still_within 15 scope_frames transforms spectrum_pictures \
  || { echo "minimised: $(counts)"; echo "the minimised windows keep drawing or transforming"; exit 1; }
echo "minimised windows stopped drawing within $(( $(now_ms) - minimised )) ms"
snapshot
sleep 2
echo "minimised for 2 s more: $(counts)"
unchanged scope_frames transforms spectrum_pictures || { echo "a minimised window drew again"; exit 1; }
grew history_records "${counted[history_records]}" || { echo "the minimised \"time/Freq\" window stopped recording"; exit 1; }

# Restored, the main window in front.
gnome_eval "$WINDOWS.forEach(w => w.unminimize())" >/dev/null
gnome_eval "$WINDOWS.find(w => w.get_title() === 'Oscilloscope').activate(global.get_current_time())" >/dev/null
wait_until 20 trace_of_khz 3 || { echo "${report:-}"; echo "the restored scope does not show the 3000 Hz tone"; exit 1; }
echo "restored: the scope shows the 3000 Hz tone"
cp "$WORK/shot.png" "$OUT/gnome_unseen_restored.png"
echo "restored: $(counts)"

# The left ("FFT") window lies wholly under the right one, both maximised
# behind the main window: covered, it transforms nothing either. In front it
# transforms and draws again.
still_within 15 transforms || { echo "the covered \"FFT\" window keeps transforming"; exit 1; }
echo "the covered \"FFT\" window stopped transforming: $(counts)"
gnome_eval "$WINDOWS.filter(w => w.get_title() === 'Frequnecy Display')
  .sort((a, b) => a.get_stable_sequence() - b.get_stable_sequence())[0].activate(global.get_current_time())" >/dev/null
wait_until 10 grew transforms "${counted[transforms]}" || { echo "the \"FFT\" window in front transforms nothing"; exit 1; }
wait_until 10 grew spectrum_pictures "${counted[spectrum_pictures]}" || { echo "the \"FFT\" window in front draws nothing"; exit 1; }
echo "in front: $(counts)"

# The main window, in front and drawing, then moved to another workspace
# draws nothing; moved back, it draws again.
MAIN="$WINDOWS.find(w => w.get_title() === 'Oscilloscope')"
gnome_eval "$MAIN.activate(global.get_current_time())" >/dev/null
snapshot
wait_until 10 grew scope_frames "${counted[scope_frames]}" || { echo "the scope in front draws nothing"; exit 1; }
gnome_eval "$MAIN.change_workspace_by_index(1, true)" >/dev/null
still_within 15 scope_frames || { echo "the scope on another workspace keeps drawing"; exit 1; }
gnome_eval "$MAIN.change_workspace_by_index(0, true)" >/dev/null
gnome_eval "$MAIN.activate(global.get_current_time())" >/dev/null
wait_until 10 grew scope_frames "${counted[scope_frames]}" || { echo "the scope back from another workspace draws nothing"; exit 1; }
echo "the scope stopped on another workspace and draws again back: $(counts)"
echo "minimised windows draw nothing on GNOME Wayland and come back live"
