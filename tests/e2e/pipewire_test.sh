#!/usr/bin/env bash
# Capture through PipeWire, as on a current desktop, and its restart: a
# private PipeWire session (pipewire.sh: pipewire, wireplumber,
# pipewire-pulse, its own D-Bus session bus and runtime directory) plays
# tone A (2000 Hz, 30 mV: half the 1 ms screen per period) into a null sink
# whose monitor the program captures, through ALSA's pulse plugin ("pulse")
# or PipeWire's own ALSA plugin ("alsa"). The whole session is killed (the
# trace holds its last picture) and started again playing tone B (3000 Hz: a
# third of the screen per period), which must reach the screen without any
# user action; closing the window must end the process with status 0.
#   pipewire_test.sh APP TRACE_CHECK WM_CLOSE MODE OUT
set -euo pipefail
APP="$1"; CHECK="$2"; WM_CLOSE="$3"; MODE="$4"; OUT="$5"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pipewire.sh"

for tool in pipewire wireplumber pipewire-pulse dbus-daemon pactl; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps installs it)"; exit 1; }
done
work="$(mktemp -d)"
pw_setup "$work" "$MODE"
unset ALSA_CONFIG_PATH DBUS_SESSION_BUS_ADDRESS || true
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  pw_cleanup
  cp "$work/session.log" "$OUT/pipewire_$MODE.session.log" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

pw_tone 3000 0.03 >/dev/null  # made now, so that sox is not in the timing
pw_start || { echo "the PipeWire session did not start"; exit 1; }
pw_play 2000 0.03
pw_wait_signal || { echo "the sink's monitor delivers nothing"; exit 1; }

# The session's D-Bus bus (in its runtime directory) dies with it, and GIO
# ends a process whose session bus closes: GIO's gvfs module and GTK's IBus
# input method would connect the program to it. A desktop's session bus
# outlives its sound server; here the program keeps off this one.
GIO_USE_VFS=local GTK_IM_MODULE=gtk-im-context-simple "$APP" & pid=$!
wait_window "Oscilloscope" 30 >/dev/null || { echo "main window did not appear"; exit 1; }
if find_message_box >/dev/null; then echo "unexpected start-failure message: the device did not open"; exit 1; fi
seen=""
for _ in $(seq 1 40); do
  if measure_trace "$OUT/pipewire_${MODE}_a" >/dev/null; then
    panel_width=$(echo "$report" | awk '$1 == "panel" { print $4 }')
    period_of 2 && { seen=1; break; }
  fi
  sleep 0.1
done
[ -n "$seen" ] || { measure_trace "$OUT/pipewire_${MODE}_a" || true; echo "tone A not on the screen"; exit 1; }

# The sound server goes; after the engine has given up on the stream (500 ms
# of standstill) and tried to open it again, the picture still holds tone A.
# (PipeWire's ALSA plugin delivers the end of its buffer once more as the
# server dies, so a picture in the first moments may show that instead.)
pw_kill
sleep 2.5
measure_trace "$OUT/pipewire_${MODE}_gone"
period_of 2 || { echo "the trace did not hold tone A's picture while the sound server was gone"; exit 1; }

pw_start || { echo "the PipeWire session did not start again"; exit 1; }
back=$(now)
pw_play 3000 0.03
# The program records from the session again: a stream node of its process.
# Reopening waits for the engine's next try (once a second) and PortAudio's
# probing of the devices, which on a busy machine takes what it takes: no
# budget here beyond the test's own timeout.
# pw-dump's output (80 kB and more) outgrows a pipe: piped into grep -q, which
# stops reading at the first match, pw-dump would die of SIGPIPE and, under
# pipefail, the check would fail whenever the program's objects came early in
# the dump, until a dump happened to list them late.
recording() {
  local dump
  dump=$(pw-dump 2>/dev/null) || return 1
  grep -Eq "\"application.process.id\": \"?$pid\"?,?\$" <<<"$dump"
}
wait_until 60 recording || { echo "the program did not record from the session again"; exit 1; }
reopened=$(now)
echo "$MODE: PipeWire session back -> the program records again after $(since "$back") s"
# From there tone B must reach the screen within 3 s (the session's first
# samples take up to 2 s after a start, whoever asks).
tone_b() { measure_trace "$OUT/pipewire_${MODE}_b" >/dev/null && period_of 3; }
wait_until 3 tone_b || { measure_trace "$OUT/pipewire_${MODE}_b" || true; echo "tone B did not reach the screen"; exit 1; }
echo "$MODE: recording again -> tone B on the screen after $(since "$reopened") s"

close_expecting_exit_0 || exit 1
