# shellcheck shell=bash
# shellcheck disable=SC2317  # (functions called through with_xvfb, wait_until)
# What the scripts share; sourced (bash) after the caller has set ROOT, the
# repository's root. Also sourced by tests/e2e/lib.sh and tests/xvfb.sh.

# The virtual display every window test, screenshot and measurement uses.
OSC_SCREEN="${OSC_SCREEN:-1600x1000x24}"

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

# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds;
# fails when SECONDS pass first.
wait_until() {
  local seconds="$1"; shift
  for _ in $(seq 1 $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# --- the long scripts' logs and steps ----------------------------------------

# Sends everything the script prints from here on to the terminal and to the
# new log file $1 too.
log_to() {
  mkdir -p "$(dirname "$1")"
  LOG="$1"
  exec > >(tee -a "$LOG") 2>&1
}

# step_start NAME ... step_end NAME: a heading and the step's duration.
step_start() { STEP_T=$(date +%s); echo; echo "== $1 ($(date +%T)) =="; }
step_end() { echo "-- $1 took $(( $(date +%s) - STEP_T )) s"; }

# The CMake project's version, from build folder $1's cache.
project_version() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"; }

# Empties build folder $1 when another checkout configured it (CMake refuses
# to reuse it); the folders logs/ and screenshots/ in it are kept.
forget_foreign_build() {
  [ -f "$1/CMakeCache.txt" ] || return 0
  [ "$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/CMakeCache.txt")" != "$ROOT" ] || return 0
  echo "$1 was configured from another checkout: starting it afresh"
  find "$1" -mindepth 1 -maxdepth 1 ! -name logs ! -name screenshots -exec rm -rf {} +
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

# --- virtual displays ---------------------------------------------------------

# Starts an Xvfb of screen $2 (default OSC_SCREEN) on a display number the
# server itself finds free (-displayfd: no race with other servers starting
# at the same time), logging to $1; exports DISPLAY and sets XVFB_PID (and
# appends it to the caller's PIDS, if any).
start_xvfb() {
  local log="$1" screen="${2:-$OSC_SCREEN}" number="$1.display"
  : >"$number"
  # -noreset: an X server resets when its last client leaves, and refuses
  # connections while it does; a test's short-lived tools (xdotool, xprop)
  # would otherwise make a program starting at that moment fail to open the
  # display.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$number" >"$log" 2>&1 &
  XVFB_PID=$!
  PIDS+=("$XVFB_PID")
  # The server writes its number once it accepts connections.
  wait_until 20 test -s "$number" || { echo "Xvfb did not start:" >&2; cat "$log" >&2; return 1; }
  DISPLAY=":$(head -n1 "$number")"
  export DISPLAY
}

# with_xvfb SCREEN COMMAND...: runs COMMAND (a program or a function of the
# caller) with DISPLAY on an Xvfb of its own, which ends with it; the
# command's exit status.
with_xvfb() {
  local screen="$1" dir status=0 PIDS=()
  shift
  dir="$(mktemp -d)"
  if start_xvfb "$dir/xvfb.log" "$screen"; then
    ( "$@" ) || status=$?
  else
    status=1
  fi
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  rm -rf "$dir"
  return "$status"
}

# --- the program's windows ------------------------------------------------------

# Points HOME at a new directory whose ALSA default device cannot open, so the
# program starts without a capture device.
use_missing_device() {
  HOME="$(mktemp -d)"
  export HOME
  printf 'pcm.!default { type hw card 31 }\nctl.!default { type hw card 31 }\n' > "$HOME/.asoundrc"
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

# Prints the id of a visible message box of the program: its window titled
# "Message", of the program's class where it has one ("oscilloscope" under
# GTK); else any window of that title (Wine names its windows' class after
# the executable; the scripts' displays show no other program).
find_message_box() {
  local id
  for id in $(xdotool search --onlyvisible --classname '^oscilloscope$' 2>/dev/null); do
    if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "Message" ]; then echo "$id"; return 0; fi
  done
  id=$(xdotool search --onlyvisible --name '^Message$' 2>/dev/null | head -n1)
  [ -n "$id" ] && echo "$id"
}
message_box_gone() { ! find_message_box >/dev/null; }

# Confirms the start-failure message box with the keyboard if it comes up
# within $1 seconds (default 10), pressing Return again while it stays (a
# key sent before the box has the focus is lost).
confirm_message_box() {
  local id="" try
  wait_until "${1:-10}" find_message_box >/dev/null || return 1
  for try in 1 2 3 4 5 6 7 8 9 10; do
    id=$(find_message_box) || return 0
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key --window "$id" Return
    wait_until 1 message_box_gone && return 0
  done
  echo "the message box stayed after $try presses of Return" >&2
  return 1
}

# shoot_window ID FILE: a screenshot of window ID alone, cut from the whole
# screen at the window's geometry (so a frame drawn by the program or Wine
# stays), into FILE; sets WIDTH, HEIGHT, X and Y.
shoot_window() {
  local screen="${2%.*}-screen.png"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root "$screen"
  convert "$screen" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
  rm -f "$screen"
}

# True when the window's screenshot $1 shows the drawing panel's graticule:
# dotted pure green (0,255,0) lines on black. Wants a black area and a good
# number of pure green pixels (with no capture device no trace is drawn, so
# the green is the grid). Quiet unless $2 is "-v".
check_graticule() {
  local img="$1" green black
  green=$(convert "$img" -fill black +opaque '#00FF00' -fill white -opaque '#00FF00' \
            -format '%[fx:round(mean*w*h)]' info:)
  black=$(convert "$img" -fill white +opaque '#000000' -fill black -opaque '#000000' -negate \
            -format '%[fx:round(mean*w*h)]' info:)
  # ImageMagick prints counts of a million and more in exponent form.
  green=$(printf '%.0f' "$green"); black=$(printf '%.0f' "$black")
  [ "${2:-}" = -v ] && echo "window: $green pure green and $black black pixels"
  [ "$green" -ge 500 ] && [ "$black" -ge 50000 ]
}

# shows_graticule ID FILE: takes the window's screenshot and checks it (for
# wait_until: the first paint may reach the screen a while after the map).
shows_graticule() { shoot_window "$1" "$2" && check_graticule "$2"; }

# close_and_wait WM_CLOSE PID [SECONDS]: sends the window manager's close
# request (the tool tests/e2e/wm_close.cpp) to the window titled
# "Oscilloscope" and waits up to SECONDS (20) for process PID to end; sets
# exit_status and close_ms (from the request to the end). Fails when the
# process stays, or ends with a status other than 0.
close_and_wait() {
  local wm_close="$1" pid="$2" seconds="${3:-20}" start
  start=$(date +%s%N)
  exit_status=""; close_ms=""
  "$wm_close" "Oscilloscope" || { echo "FAIL: no \"Oscilloscope\" window to close"; return 1; }
  if ! wait_until "$seconds" eval "! kill -0 $pid 2>/dev/null"; then
    echo "FAIL: still running $seconds s after the close request"; return 1
  fi
  exit_status=0
  wait "$pid" || exit_status=$?
  close_ms=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "exit status $exit_status, $close_ms ms after the close request"
  [ "$exit_status" -eq 0 ] || { echo "FAIL: expected exit status 0"; return 1; }
}

# start_show_close SHOTS WM_CLOSE COMMAND...: the packaged or cross-built
# program's check. Starts COMMAND (the program, with no capture device
# reachable) on $DISPLAY, confirms its start-failure "Message" box, waits for
# the "Oscilloscope" window and for its graticule on a screenshot
# (SHOTS/window.png), closes it with the window manager's close request and
# checks that the process ends with status 0. Slow starts (qemu, Wine) get a
# minute for each step. Sets GUI_PID (the process), SHOW_START (its start,
# ns since the epoch), exit_status and close_ms (see close_and_wait); ends
# the process when a step fails.
start_show_close() {
  local shots="$1" wm_close="$2"
  shift 2
  mkdir -p "$shots"
  rm -f "$shots"/*.png
  SHOW_START=$(date +%s%N)
  "$@" & GUI_PID=$!
  show_and_close "$shots" "$wm_close" && return 0
  kill "$GUI_PID" 2>/dev/null || true
  return 1
}
show_and_close() {
  local shots="$1" wm_close="$2" id
  if ! confirm_message_box 60; then
    import -window root "$shots/no-message.png" || true
    echo "FAIL: no start-failure message box (screen in $shots/no-message.png)"; return 1
  fi
  echo "ok: start-failure message confirmed, $(( ($(date +%s%N) - SHOW_START) / 1000000 )) ms after the start"
  if ! id=$(wait_window "Oscilloscope" 60); then
    import -window root "$shots/no-window.png" || true
    echo "FAIL: the \"Oscilloscope\" window did not appear (screen in $shots/no-window.png)"; return 1
  fi
  echo "ok: \"Oscilloscope\" window shown, $(( ($(date +%s%N) - SHOW_START) / 1000000 )) ms after the start"
  if ! wait_until 60 shows_graticule "$id" "$shots/window.png"; then
    check_graticule "$shots/window.png" -v || true
    echo "FAIL: no graticule in the window ($shots/window.png)"; return 1
  fi
  echo "ok: graticule drawn (window ${WIDTH}x${HEIGHT}+${X}+${Y}; $shots/window.png)"
  close_and_wait "$wm_close" "$GUI_PID"
}

# --- the Debian package -----------------------------------------------------------

# check_deb DEB DIR: unpacks DEB into DIR/root and checks what does not need
# the package's architecture: the desktop entry (desktop-file-validate), the
# metainfo (appstreamcli validate --no-net), the installed files, and lintian
# with no errors (the rest of its report is shown).
check_deb() {
  local deb="$1" root="$2/root" f
  dpkg-deb -x "$deb" "$root"
  desktop-file-validate "$root"/usr/share/applications/*.desktop
  echo "ok: desktop entry"
  appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
  echo "ok: metainfo"
  for f in usr/bin/oscilloscope usr/share/icons/hicolor/scalable/apps/oscilloscope.svg \
           usr/share/icons/hicolor/48x48/apps/oscilloscope.png usr/share/man/man1/oscilloscope.1.gz \
           usr/share/doc/oscilloscope/copyright; do
    [ -f "$root/$f" ] || { echo "FAIL: /$f missing"; return 1; }
  done
  echo "ok: installed files"
  lintian --fail-on error --tag-display-limit 0 "$deb"
  echo "ok: lintian reports no errors"
}

# A host build of the small X11 tool that sends WM_DELETE_WINDOW, as a
# desktop's close box does, into $1 (rebuilt when its source is newer).
build_wm_close() {
  if [ ! -x "$1" ] || [ "$ROOT/tests/e2e/wm_close.cpp" -nt "$1" ]; then
    g++ -O2 -o "$1" "$ROOT/tests/e2e/wm_close.cpp" -lX11
  fi
}
