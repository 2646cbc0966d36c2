# A private PipeWire session as a paced, real-time capture device; sourced.
# As on a current desktop: pipewire, wireplumber (the session manager) and
# pipewire-pulse (the PulseAudio service), with a D-Bus session bus and a
# runtime directory of their own under $PW_WORK, and one null sink
# "scope_tone" whose monitor is the default source. The program captures it
# through ALSA's default device, set in a .asoundrc of a HOME of its own:
#   pulse  ALSA's pulse plugin, talking to pipewire-pulse
#   alsa   PipeWire's own ALSA plugin (Debian's pipewire-alsa cannot be
#          installed beside PulseAudio, and would make PipeWire the machine's
#          ALSA default; scripts/install-deps unpacks its plugin into
#          $OSC_PIPEWIRE_ALSA_DIR and the .asoundrc loads it from there)
#
#   pw_setup DIR MODE      prepares DIR; exports HOME, XDG_RUNTIME_DIR,
#                          PIPEWIRE_RUNTIME_DIR and PULSE_SERVER
#   pw_start               starts the bus and the three daemons, waits until
#                          the PulseAudio service answers, adds the sink
#   pw_play FREQ [VOL]     plays a stereo sine into the sink until pw_kill
#   pw_wait_signal [S]     waits up to S seconds (10) until the sink's monitor
#                          delivers samples
#   pw_kill                kills the whole session, bus included (as a crash
#                          would), and the tone
#   pw_cleanup             kills everything it started
source "$(dirname "${BASH_SOURCE[0]}")/pulse.sh"

PW_PIDS=()
PW_TONE_PID=""
OSC_PIPEWIRE_ALSA_DIR="${OSC_PIPEWIRE_ALSA_DIR:-/var/cache/oscilloscope-pipewire-alsa}"

pw_setup() {
  PW_WORK="$1"
  mkdir -p "$PW_WORK/home"
  mkdir -m 700 "$PW_WORK/run"
  export HOME="$PW_WORK/home" XDG_RUNTIME_DIR="$PW_WORK/run" PIPEWIRE_RUNTIME_DIR="$PW_WORK/run"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_STATE_HOME="$HOME/.local/state"
  export PULSE_SERVER="unix:$PW_WORK/run/pulse/native"
  case "$2" in
    pulse)
      cat >"$HOME/.asoundrc" <<EOF
pcm.!default { type pulse device scope_tone.monitor server "$PULSE_SERVER" }
ctl.!default { type pulse server "$PULSE_SERVER" }
EOF
      ;;
    alsa)
      local plugin
      for plugin in pcm ctl; do
        [ -f "$OSC_PIPEWIRE_ALSA_DIR/libasound_module_${plugin}_pipewire.so" ] || {
          echo "PipeWire's ALSA plugin is missing in $OSC_PIPEWIRE_ALSA_DIR (scripts/install-deps unpacks it)" >&2
          return 1
        }
      done
      # The default node: the default source, the sink's monitor.
      cat >"$HOME/.asoundrc" <<EOF
pcm_type.pipewire { lib "$OSC_PIPEWIRE_ALSA_DIR/libasound_module_pcm_pipewire.so" }
ctl_type.pipewire { lib "$OSC_PIPEWIRE_ALSA_DIR/libasound_module_ctl_pipewire.so" }
pcm.!default { type pipewire }
ctl.!default { type pipewire }
EOF
      ;;
    *) echo "pw_setup: mode pulse or alsa" >&2; return 2 ;;
  esac
}

_pw_wait() {  # _pw_wait WHAT COMMAND...: up to 10 s
  local what="$1" _
  shift
  for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "$what did not start:" >&2
  tail -n 20 "$PW_WORK/session.log" >&2
  return 1
}

pw_start() {
  local bus
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --address="unix:path=$PW_WORK/run/bus") || return 1
  PW_PIDS+=("$(echo "$bus" | sed -n 2p)")
  # Only the sound session is on this bus (the program is not: a session
  # bus lives as long as the desktop session, not as long as the sound
  # server restarted here).
  (
    export DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | sed -n 1p)"
    exec pipewire
  ) >>"$PW_WORK/session.log" 2>&1 &
  PW_PIDS+=($!)
  _pw_wait "pipewire" test -S "$PW_WORK/run/pipewire-0" || return 1
  local daemon
  for daemon in wireplumber pipewire-pulse; do
    (
      export DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | sed -n 1p)"
      exec "$daemon"
    ) >>"$PW_WORK/session.log" 2>&1 &
    PW_PIDS+=($!)
  done
  _pw_wait "pipewire-pulse" pactl info || return 1
  pactl load-module module-null-sink sink_name=scope_tone sink_properties=device.description=scope_tone \
    rate=48000 channels=2 >/dev/null || { echo "the null sink could not be added" >&2; return 1; }
  # The sink and its monitor appear a moment after the module.
  _pw_wait "the null sink" pactl set-default-sink scope_tone || return 1
  _pw_wait "the sink's monitor" pactl set-default-source scope_tone.monitor
}

pw_tone() {
  local file="$PW_WORK/tone-$1-${2:-0.5}.raw"
  [ -f "$file" ] || sox -n -r 48000 -c 2 -b 16 -e signed-integer "$file" synth 30 sine "$1" vol "${2:-0.5}"
  echo "$file"
}

pw_play() {
  local file
  file=$(pw_tone "$@") || return 1
  (
    while true; do
      pacat --raw --rate=48000 --channels=2 --format=s16le --latency-msec=20 -d scope_tone "$file" || exit 0
    done
  ) >>"$PW_WORK/pacat.log" 2>&1 &
  PW_TONE_PID=$!
}

# The sink's monitor, the process tree: as for PulseAudio (pipewire-pulse
# speaks its protocol).
pw_wait_signal() { pulse_wait_signal "$@"; }

pw_kill() {
  # The daemons first, all at once: had the tone stopped first, the sink
  # would have played silence into the picture before the crash.
  local p
  for p in "${PW_PIDS[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  for p in "${PW_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  PW_PIDS=()
  if [ -n "$PW_TONE_PID" ]; then
    kill $(_pulse_tree "$PW_TONE_PID") 2>/dev/null || true
    wait "$PW_TONE_PID" 2>/dev/null || true
    PW_TONE_PID=""
  fi
  rm -rf "$PW_WORK/run/pulse" "$PW_WORK/run/bus" "$PW_WORK/run"/pipewire-0*
}

pw_cleanup() { pw_kill; }
