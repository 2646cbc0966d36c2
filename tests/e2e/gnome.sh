# shellcheck shell=bash
# A GNOME Shell session on Wayland for the end-to-end tests: headless, with
# one virtual monitor, no X server. Sourced; the caller's HOME is a directory
# of its own (the shell's settings, extensions and runtime files go there).
#
#   gnome_start SIZE [SCALE] [MODE] [DOCK]
#       starts the shell on a SIZE (W x H device pixels) monitor at SCALE
#       (1 or 2) in GNOME's layout MODE ("physical", its default, or
#       "logical": the experimental scale-monitor-framebuffer), with DOCK
#       ("none", or "left": dash-to-dock fixed on the left, full height);
#       waits until it has started and hid its overview. Exports
#       WAYLAND_DISPLAY, XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS (a
#       session bus of its own, on which the program's accessibility bridge
#       meets tests/e2e/controls.py too) and unsets DISPLAY. Sets GNOME_UNIT:
#       the shell's pixels per pixel of a window's surface (SCALE in the
#       physical mode, 1 otherwise).
#   gnome_eval JS      prints what the JavaScript expression evaluates to in
#                      the shell (org.gnome.Shell.Eval); fails when it throws
#   gnome_work_area    prints the work area of monitor 0: "x y w h" (the
#                      shell's pixels)
#   gnome_frames       prints one line per normal window: "x y w h maximised
#                      title" (frame rectangles, the shell's pixels; maximised
#                      is 0 or 1)
#   gnome_frame TITLE  the "x y w h maximised" of the window titled TITLE
#   gnome_buffer TITLE the "x y" of that window's surface (its buffer, shadows
#                      included; the shell's pixels)
#   gnome_close TITLE  the compositor's close request to that window
#   gnome_maximise TITLE / gnome_unmaximise TITLE
#   gnome_screenshot FILE   the whole screen as a PNG (device pixels)
#   gnome_stop         ends the shell and its buses (by process id)
# The log is $HOME/gnome-shell.log.

GNOME_PID=""; GNOME_BUS_PID=""; GNOME_SYSTEM_BUS_PID=""; GNOME_UNIT=1

gnome_start() {
  local size="$1" scale="${2:-1}" mode="${3:-physical}" dock="${4:-none}" bus version ext
  command -v gnome-shell >/dev/null || { echo "gnome-shell is missing (scripts/install-deps installs it)"; return 1; }
  unset DISPLAY GDK_BACKEND WAYLAND_DISPLAY || true
  export XDG_RUNTIME_DIR="$HOME/gnome-run" XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  # Its login-manager code wants a system bus: one of its own stands in.
  bus=$(dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/system_bus" --fork --print-pid=1)
  GNOME_SYSTEM_BUS_PID="$bus"
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/system_bus"
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | sed -n 1p)"
  GNOME_BUS_PID="$(echo "$bus" | sed -n 2p)"
  # Eval and Screenshot answer only in unsafe mode, which an extension of
  # the test's switches on.
  version=$(gnome-shell --version | awk '{ split($3, v, "."); print v[1] }')
  ext="$XDG_DATA_HOME/gnome-shell/extensions/unsafe@osc-test"
  mkdir -p "$ext"
  echo "{\"uuid\": \"unsafe@osc-test\", \"name\": \"unsafe\", \"description\": \"test\", \"shell-version\": [\"$version\"]}" \
    >"$ext/metadata.json"
  cat >"$ext/extension.js" <<'EOF'
function init() {
  return {
    enable() { global.context.unsafe_mode = true; },
    disable() { global.context.unsafe_mode = false; },
  };
}
EOF
  local extensions="['unsafe@osc-test']"
  if [ "$dock" = left ]; then
    extensions="['unsafe@osc-test', 'dash-to-dock@micxgx.gmail.com']"
    gsettings set org.gnome.shell.extensions.dash-to-dock dock-fixed true
    gsettings set org.gnome.shell.extensions.dash-to-dock dock-position LEFT
    gsettings set org.gnome.shell.extensions.dash-to-dock extend-height true
  fi
  gsettings set org.gnome.shell enabled-extensions "$extensions"
  gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'
  if [ "$mode" = logical ]; then
    gsettings set org.gnome.mutter experimental-features "['scale-monitor-framebuffer']"
  fi
  [ "$mode" = physical ] && GNOME_UNIT="$scale" || GNOME_UNIT=1
  gnome-shell --headless --wayland --no-x11 --wayland-display osc-gnome --virtual-monitor "$size" \
    >"$HOME/gnome-shell.log" 2>&1 & GNOME_PID=$!
  started() { [ "$(gnome_eval 'Main.layoutManager._startingUp' 2>/dev/null)" = false ]; }
  wait_until 60 started || { tail -n 30 "$HOME/gnome-shell.log"; echo "GNOME Shell did not start"; return 1; }
  export WAYLAND_DISPLAY=osc-gnome
  if [ "$scale" != 1 ]; then gnome_scale "$scale" || return 1; fi
  # No banner (unsafe mode's notice) over the windows under test.
  gnome_eval 'Main.messageTray.bannerBlocked = true; Main.overview.hide()' >/dev/null
  overview_hidden() { [ "$(gnome_eval 'Main.overview.visible')" = false ]; }
  wait_until 10 overview_hidden || { echo "the overview stays"; return 1; }
  if [ "$dock" = left ]; then
    dock_placed() { local x; read -r x _ <<<"$(gnome_work_area)"; [ "$x" -gt 0 ]; }
    wait_until 20 dock_placed || { echo "the dock reserves no room: $(gnome_work_area)"; return 1; }
  fi
}

gnome_eval() {
  local out
  out=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>&1) || { echo "$out" >&2; return 1; }
  # (true, 'value'): the value is a JSON text inside a GVariant string.
  case "$out" in "(true, "*) ;; *) echo "$out" >&2; return 1 ;; esac
  out="${out#(true, \'}"; out="${out%\')}"
  out="${out#\"}"; out="${out%\"}"
  # Escaped twice: once in the JSON text, once in its GVariant string.
  out=$(printf '%b' "$out")
  printf '%b\n' "$out"
}

# Monitor 0 at scale $1 (org.gnome.Mutter.DisplayConfig, as the Settings
# panel applies it), in the layout mode the shell started in.
gnome_scale() {
  /usr/bin/python3 - "$1" <<'EOF'
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
def call(method, args):
    return bus.call_sync("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                         "org.gnome.Mutter.DisplayConfig", method, args, None,
                         Gio.DBusCallFlags.NONE, -1, None).unpack()
serial, monitors, logical, props = call("GetCurrentState", None)
(connector, _, _, _), modes, _ = monitors[0]
mode = next(m for m in modes if m[6].get("is-current"))
config = [(0, 0, float(sys.argv[1]), 0, True, [(connector, mode[0], {})])]
call("ApplyMonitorsConfig", GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})", (serial, 1, config, {})))
EOF
  scaled() { [ "$(gnome_eval 'global.display.get_monitor_scale(0)')" = "$1" ]; }
  wait_until 10 scaled "$1" || { echo "the monitor did not take scale $1"; return 1; }
}

gnome_work_area() {
  gnome_eval '(() => { const a = Main.layoutManager.getWorkAreaForMonitor(0);
    return [a.x, a.y, a.width, a.height].join(" "); })()'
}

gnome_frames() {
  gnome_eval 'global.get_window_actors().map(a => a.meta_window).filter(w => !w.is_override_redirect())
    .map(w => { const r = w.get_frame_rect();
      return [r.x, r.y, r.width, r.height, w.get_maximized() === 3 ? 1 : 0, w.get_title()].join(" "); })
    .join(String.fromCharCode(10))'
}

gnome_frame() {
  local line
  while read -r line; do
    [ "$(echo "$line" | cut -d' ' -f6-)" = "$1" ] && { echo "$line" | cut -d' ' -f1-5; return 0; }
  done <<<"$(gnome_frames)"
  return 1
}

# The shell's window titled $1, as a JavaScript expression.
gnome_window() { echo "global.get_window_actors().map(a => a.meta_window).find(w => w.get_title() === '$1')"; }
gnome_buffer() {
  gnome_eval "(() => { const r = $(gnome_window "$1").get_buffer_rect(); return r.x + ' ' + r.y; })()"
}
gnome_close() { gnome_eval "$(gnome_window "$1").delete(global.get_current_time())" >/dev/null; }
gnome_maximise() { gnome_eval "$(gnome_window "$1").maximize(3)" >/dev/null; }
gnome_unmaximise() { gnome_eval "$(gnome_window "$1").unmaximize(3)" >/dev/null; }

gnome_screenshot() {
  local out
  rm -f "$1"
  out=$(gdbus call --session --dest org.gnome.Shell.Screenshot --object-path /org/gnome/Shell/Screenshot \
    --method org.gnome.Shell.Screenshot.Screenshot false false "$1" 2>&1) || { echo "$out" >&2; return 1; }
  [ -s "$1" ]
}

gnome_stop() {
  local p
  for p in $GNOME_PID $GNOME_BUS_PID $GNOME_SYSTEM_BUS_PID; do kill "$p" 2>/dev/null || true; done
  [ -z "$GNOME_PID" ] || wait "$GNOME_PID" 2>/dev/null || true
  GNOME_PID=""; GNOME_BUS_PID=""; GNOME_SYSTEM_BUS_PID=""
}
