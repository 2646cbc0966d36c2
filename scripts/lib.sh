# What the scripts share; sourced (bash) after the caller has set ROOT, the
# repository's root.

# The virtual display every window test, screenshot and measurement uses
# (tests/CMakeLists.txt names the same size for the tests that CTest runs).
OSC_SCREEN="${OSC_SCREEN:-1600x1000x24}"
# xvfb-run with that display: "${OSC_XVFB_RUN[@]}" COMMAND...
OSC_XVFB_RUN=(xvfb-run -a -s "-screen 0 $OSC_SCREEN")

# apt-get through sudo unless running as root.
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Installs those of the named Debian packages that are not installed yet
# (one apt-get update first, only when something is missing).
install_missing() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# Waits up to $2 seconds (default 20) for a viewable window titled exactly
# $1 on $DISPLAY and prints its id. Gives up early when GUI_PID is set and
# that process has ended.
wait_window() {
  local title="$1" seconds="${2:-20}" id=""
  for _ in $(seq 1 $((seconds * 10))); do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    if [ -n "${GUI_PID:-}" ] && ! kill -0 "$GUI_PID" 2>/dev/null; then echo "(process ended)" >&2; return 1; fi
    sleep 0.1
  done
  return 1
}

# Starts an Xvfb of OSC_SCREEN on a free display number, logging to $1, and
# exports DISPLAY; the server's process id is appended to the caller's PIDS.
start_xvfb() {
  local log="$1" n number=""
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then number=$n; break; fi
  done
  [ -n "$number" ] || { echo "no free display number" >&2; return 1; }
  Xvfb ":$number" -screen 0 "$OSC_SCREEN" -nolisten tcp >"$log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
  export DISPLAY=":$number"
}

# Configures build folder $1 (RelWithDebInfo, Ninja) unless it already is.
# Also when scripts/start configured it for the program alone: then the
# tests, benchmarks and packaging files are switched back on.
configure_once() {
  if [ ! -f "$1/CMakeCache.txt" ] || grep -qE '^OSC_BUILD_(TESTS|BENCHMARKS|PACKAGING):BOOL=OFF' "$1/CMakeCache.txt"; then
    cmake -S "$ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${OSC_EVERYTHING[@]}"
  fi
}

# The options that scripts/build (and configure_once) set: everything is
# built, whatever an earlier scripts/start switched off.
OSC_EVERYTHING=(-DOSC_BUILD_TESTS=ON -DOSC_BUILD_BENCHMARKS=ON -DOSC_BUILD_PACKAGING=ON)

# True when the window's screenshot $1 shows the drawing panel's graticule:
# dotted pure green (0,255,0) lines on black. Wants a black area and a good
# number of pure green pixels (with no capture device no trace is drawn, so
# the green is the grid).
check_graticule() {
  local img="$1" green black
  green=$(convert "$img" -fill black +opaque '#00FF00' -fill white -opaque '#00FF00' \
            -format '%[fx:round(mean*w*h)]' info:)
  black=$(convert "$img" -fill white +opaque '#000000' -fill black -opaque '#000000' -negate \
            -format '%[fx:round(mean*w*h)]' info:)
  # ImageMagick prints counts of a million and more in exponent form.
  green=$(printf '%.0f' "$green"); black=$(printf '%.0f' "$black")
  echo "window: $green pure green and $black black pixels"
  if [ "$green" -ge 500 ] && [ "$black" -ge 50000 ]; then
    echo "ok: graticule drawn"; return 0
  fi
  echo "FAIL: no graticule in the window"; return 1
}
