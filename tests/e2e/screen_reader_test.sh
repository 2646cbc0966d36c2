#!/usr/bin/env bash
# The program as a blind user meets it, through the real screen reader: Orca
# runs headless (speech through speech-dispatcher into a null sound device,
# every utterance in its debug log), the keys are real key presses
# (xdotool) under metacity. One Orca session walks the main window with Tab,
# opens the "Signal Source" dialog from the menu, chooses a 1000 Hz sine of
# amplitude 10 (mV) with the arrow keys and Space, reads the sine with the
# screen's keyboard cursor, then opens the left spectrum window with Space and
# jumps to its tallest bar. Each step waits for the utterance the table
# expects (a regular expression over the new «SPEECH OUTPUT» lines); at the
# end the whole walk is printed, key by key, with what Orca spoke, and the
# cursor's readings of the sine are judged: crest and trough 10 mV (within a
# tenth of a millivolt and the 50 px step's sampling), half a period (0.5 ms)
# apart.
set -uo pipefail
APP="$1"; OUT="$2"
source "$(dirname "$0")/lib.sh"

dir="$(mktemp -d)"
# Orca's home: its speech goes to a sound device that takes everything.
export HOME="$dir/reader"
mkdir -p "$HOME/.config/speech-dispatcher" "$dir/prefs" "$dir/run"
chmod 700 "$dir/run"
export XDG_RUNTIME_DIR="$dir/run"
printf 'pcm.!default { type null }\nctl.!default { type hw card 31 }\n' > "$HOME/.asoundrc"
cat > "$HOME/.config/speech-dispatcher/speechd.conf" <<'CONF'
AudioOutputMethod "alsa"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
CONF
# The debug log line by line, so that each utterance is there when spoken;
# and no hang check: Orca kills itself when a step of its start takes more
# than 10 s, as it can on a busy test machine.
cat > "$dir/prefs/orca-customizations.py" <<'PY'
import signal
import orca.debug
import orca.settings
orca.debug.debugFile.reconfigure(line_buffering=True)
orca.settings.timeoutTime = 0
signal.alarm(0)
PY
LOG="$dir/orca.log"

pid="" orca_pid="" bus_pid="" wm_pid=""
cleanup() {
  for p in $pid $orca_pid $wm_pid; do kill "$p" 2>/dev/null || true; done
  # The speech server Orca started outlives it: found by its socket, in
  # this test's own folder.
  for p in $(pgrep -f "$dir/run/speech-dispatcher" || true); do kill "$p" 2>/dev/null || true; done
  # Orca says "Screen reader off" and then, now and then, waits on its
  # speech server forever: it gets 3 s to end by itself.
  for p in $pid $orca_pid $wm_pid; do
    for _ in $(seq 30); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  a11y_stop
  cp "$LOG" "$OUT/screen_reader_orca.log" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
start_metacity "$dir/metacity.log" || exit 1
A11Y_BUS_PID="$bus_pid"  # a11y_stop ends the bus and the accessibility bus it started
unset NO_AT_BRIDGE GTK_A11Y || true

started=$(now)
orca --debug-file="$LOG" -u "$dir/prefs" > "$dir/orca.out" 2>&1 & orca_pid=$!
spoken_count() { grep -c "SPEECH OUTPUT" "$LOG" 2>/dev/null || echo 0; }
orca_on() { grep -q "SPEECH OUTPUT: 'Screen reader on" "$LOG" 2>/dev/null; }
wait_until 60 orca_on \
  || { echo "Orca did not start:"; cat "$dir/orca.out"; exit 1; }
echo "Orca speaks after $(since "$started") s"

# The program with no capture device, in a home of its own.
use_missing_device
"$APP" & pid=$!

# walk LABEL KEYS REGEX: presses KEYS (xdotool key arguments; "-" for none),
# then waits up to 10 s for an utterance matching REGEX among those spoken
# after the press; records "LABEL -> utterances".
WALK="$dir/walk.txt"; : > "$WALK"
failures=0 seen=0
new_speech() { grep "SPEECH OUTPUT" "$LOG" | tail -n +$((seen + 1)) | sed "s/.*SPEECH OUTPUT: //; s/{'established'.*//"; }
heard() { new_speech | grep -Eq -- "$1"; }
walk() {
  local label="$1" keys="$2" want="$3"
  seen=$(spoken_count)
  [ "$keys" = "-" ] || xdotool key --delay 80 $keys
  if ! wait_until 10 heard "$want"; then
    failures=$((failures + 1))
    label="FAIL $label (wanted /$want/)"
  fi
  # What else the step said arrives with it: a quiet moment ends the step.
  local last=-1; while [ "$(spoken_count)" != "$last" ]; do last=$(spoken_count); sleep 0.3; done
  printf '%s -> %s\n' "$label" "$(new_speech | tr '\n' ' ')" >> "$WALK"
}

seen=0
walk "start" - "Opening PortAudio stream did not succeed"
walk "Return (message box)" Return "^'Oscilloscope frame"
# Another unit rewrites the size list: the list says its new value and
# unit, the unit choice the value the two make. (Orca follows the list's
# hidden menu item while the choice changes, so the description changed then
# is heard when the choice is reached again.)
walk "Tab, Up (Volts)" "Tab Up" "^'Volts"
walk "shift+Tab (size list)" shift+Tab "^'0.05.*|^'volts"
walk "Tab (unit again)" Tab "Left vertical size 0.05 volts"
walk "Down (mV)" Down "^'mV"
walk "Tab x8 (left block)" "Tab Tab Tab Tab Tab Tab Tab Tab" "^'Left slope combo box"
walk "Tab" Tab "^'Right vertical size combo box"
walk "Tab x3" "Tab Tab Tab" "^'Right time base unit combo box"
# The threshold: its unit's text labels it. (Orca says only the value where
# the spin button's caret event reaches it before the focus event.)
walk "Tab (threshold)" Tab "^'mVolts Right threshold 0 spin button|^'0'"
walk "Tab x5 (right block)" "Tab Tab Tab Tab Tab" "^'Right slope combo box"
walk "Tab (screen)" Tab "^'Screen panel"
# The dialog, from the menu.
walk "F10" F10 "Menu"
walk "Down" Down "Signal Source"
walk "Return (Signal Source)" Return "Signal Source dialog"
walk "Down, space (Custom)" "Down space" "^'selected"
walk "Tab (type)" Tab "Signal Type combo box"
walk "Tab, Down x4 (amplitude 10)" "Tab Down Down Down Down" "^'10"
walk "Tab, Down x3 (1000 Hz)" "Tab Down Down Down" "^'1000"
walk "Tab (Okay)" Tab "Okay push button"
walk "space (Okay)" space "Oscilloscope|Screen panel"

# The left trace on (without a capture device the program starts with both
# off), then back to the screen panel.
walk "Tab x8 (Left trace)" "Tab Tab Tab Tab Tab Tab Tab Tab" "^'Left trace, off push button"
walk "space (trace on)" space "Left trace, on"
walk "shift+Tab x8 (screen)" "shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab" "^'Screen panel"
# The keyboard cursor on the sine: a division at a time across the screen,
# to its right edge.
walk "Home (cursor)" Home "Left, 0.00 milliseconds"
READINGS="$dir/readings.txt"; : > "$READINGS"
for step in $(seq 1 30); do
  walk "Right (cursor)" Right "Left, [-0-9.]+ milliseconds, [-0-9.]+ millivolts"
  tail -n1 "$WALK" | grep -Eo "Left, [-0-9.]+ milliseconds, [-0-9.]+ millivolts" | tail -n1 >> "$READINGS"
  [ "$(sort -u "$READINGS" | wc -l)" -eq "$(wc -l < "$READINGS")" ] || break  # the edge: the same again
  tail -n1 "$WALK" | grep -q "^FAIL" && break
done

# The left spectrum window: Tab round to its button, Space opens it on its
# mode list, Shift+Tab goes to the picture; Home goes to the tallest bar.
walk "Tab x7 (Left spectrum)" "Tab Tab Tab Tab Tab Tab Tab" "^'Left spectrum push button"
walk "space (spectrum)" space "^'Frequnecy Display"
walk "shift+Tab (picture)" shift+Tab "Left spectrum picture"
walk "Home (tallest bar)" Home "Left, 10[0-9.]* hertz, bar [0-9]+ percent|Left, 99[0-9.]* hertz, bar [0-9]+ percent"
walk "Right (spectrum)" Right "Left, [0-9.]+ hertz, bar [0-9]+ percent"

echo "The walk, key -> what Orca spoke:"
cat "$WALK"
echo "The keyboard cursor's readings of the 10 mV, 1000 Hz sine:"
cat "$READINGS"
awk '{ gsub(",", ""); t = $2; v = $4; if (NR == 1 || v > max) { max = v; tmax = t } if (NR == 1 || v < min) { min = v; tmin = t } }
     END { d = tmin - tmax; if (d < 0) d = -d
           printf "crest %.2f mV at %.2f ms, trough %.2f mV at %.2f ms\n", max, tmax, min, tmin
           exit (NR >= 10 && max > 9.5 && max < 10.3 && min < -9.5 && min > -10.3 && d > 0.42 && d < 0.58) ? 0 : 1 }' "$READINGS" \
  || { echo "the cursor did not read a 10 mV sine of 1000 Hz"; failures=$((failures + 1)); }
import -window root "$OUT/screen_reader.png" 2>/dev/null || true
echo "Orca session: $(since "$started") s"
[ "$failures" -eq 0 ] || { echo "$failures step(s) not heard as expected"; exit 1; }
