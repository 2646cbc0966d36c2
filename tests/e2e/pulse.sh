# A private PulseAudio server as a paced, real-time capture device; sourced.
# The server has its own runtime directory and socket under $PULSE_WORK, one
# null sink "scope_tone", and its monitor is ALSA's default capture device
# through ALSA's pulse plugin (a .asoundrc in a HOME of its own), so the
# program captures whatever is played into the sink, in real time.
#
#   pulse_setup DIR [RATE] prepares DIR (HOME, runtime dir, config); exports
#                          HOME, XDG_RUNTIME_DIR and PULSE_SERVER; the sink
#                          runs at RATE samples per second (48000)
#   pulse_start            starts the server and waits until it answers
#   pulse_tone FREQ [VOL]  makes the sine's sample file (done by pulse_play
#                          too; ahead of time it keeps sox out of a timing)
#   pulse_play FREQ [VOL]  plays a stereo sine (both channels) into the sink,
#                          again and again, until pulse_stop_tone or pulse_kill
#   pulse_play_raw FILE [MS]  plays raw s16le 48000 Hz stereo samples in a
#                          loop (with a short latency, 20 ms unless MS says
#                          otherwise: the null sink renders, and its monitor
#                          delivers, in blocks of the latency its players ask
#                          for, up to 2 s when nobody asks; a longer one rides
#                          out a busy machine, where a player that is not
#                          scheduled in time leaves silence in the sink)
#   pulse_wait_signal [S]  waits up to S seconds (10) until the sink's monitor
#                          delivers samples to a new capture client: after a
#                          start the null sink's first block takes up to 2 s
#   pulse_stop_tone        stops the tone
#   pulse_kill             kills the server (as a crash would) and the tone
#   pulse_cleanup          kills everything it started

PULSE_PID=""
PULSE_TONE_PID=""

pulse_setup() {
  PULSE_WORK="$1"
  local rate="${2:-48000}"
  mkdir -p "$PULSE_WORK/home" "$PULSE_WORK/run"
  chmod 700 "$PULSE_WORK/run"
  cat >"$PULSE_WORK/pulse.pa" <<EOF
load-module module-null-sink sink_name=scope_tone sink_properties=device.description=scope_tone rate=$rate channels=2
load-module module-native-protocol-unix socket=$PULSE_WORK/run/native auth-anonymous=1
set-default-sink scope_tone
set-default-source scope_tone.monitor
EOF
  cat >"$PULSE_WORK/home/.asoundrc" <<EOF
pcm.!default { type pulse device scope_tone.monitor server "unix:$PULSE_WORK/run/native" }
ctl.!default { type pulse server "unix:$PULSE_WORK/run/native" }
EOF
  export HOME="$PULSE_WORK/home" XDG_RUNTIME_DIR="$PULSE_WORK/run"
  export PULSE_SERVER="unix:$PULSE_WORK/run/native"
}

pulse_start() {
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no -n \
    -F "$PULSE_WORK/pulse.pa" --log-target=stderr >>"$PULSE_WORK/pulse.log" 2>&1 &
  PULSE_PID=$!
  local _
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "the sound server did not start:" >&2
  cat "$PULSE_WORK/pulse.log" >&2
  return 1
}

pulse_play_raw() {
  pulse_stop_tone
  (
    while true; do
      pacat --raw --rate=48000 --channels=2 --format=s16le --latency-msec="${2:-20}" -d scope_tone "$1" || exit 0
    done
  ) >>"$PULSE_WORK/pacat.log" 2>&1 &
  PULSE_TONE_PID=$!
}

pulse_tone() {
  local file="$PULSE_WORK/tone-$1-${2:-0.5}.raw"
  [ -f "$file" ] || sox -n -r 48000 -c 2 -b 16 -e signed-integer "$file" synth 30 sine "$1" vol "${2:-0.5}"
  echo "$file"
}

pulse_play() {
  local file
  file=$(pulse_tone "$@") || return 1
  pulse_play_raw "$file"
}

pulse_wait_signal() {
  local got
  got=$(timeout "${1:-10}" parec -d scope_tone.monitor --raw --format=s16le --rate=48000 --channels=2 \
    --latency-msec=20 2>/dev/null | head -c 4096 | wc -c) || true  # parec ends by SIGPIPE
  [ "$got" -eq 4096 ]
}

# The pids of $1 and all its descendants, parents first.
_pulse_tree() {
  local child
  echo "$1"
  for child in $(pgrep -P "$1" 2>/dev/null); do _pulse_tree "$child"; done
}

pulse_stop_tone() {
  if [ -n "$PULSE_TONE_PID" ]; then
    # The player runs in a subshell of a subshell: killing only the direct
    # children would leave pacat playing on. The loops go first, so none
    # starts a new player.
    kill $(_pulse_tree "$PULSE_TONE_PID") 2>/dev/null || true
    wait "$PULSE_TONE_PID" 2>/dev/null || true
    PULSE_TONE_PID=""
  fi
}

pulse_kill() {
  if [ -n "$PULSE_PID" ]; then
    kill -KILL "$PULSE_PID" 2>/dev/null || true
    wait "$PULSE_PID" 2>/dev/null || true
    PULSE_PID=""
  fi
  pulse_stop_tone
  rm -f "$PULSE_WORK/run/native"
}

pulse_cleanup() { pulse_kill; }
