# shellcheck shell=bash
# A KDE KWin session on Wayland for the end-to-end tests: headless (its
# virtual backend), with a panel. Sourced; the caller's HOME is a directory
# of its own. Same functions as tests/e2e/gnome.sh, named kwin_:
#
#   kwin_start SIZE SCALE PANEL
#       starts KWin on a SIZE (W x H logical pixels) output at SCALE with a
#       panel PANEL ("bottom": 44 px, as Plasma's; "left": 64 px) reserving
#       room (a gtk-layer-shell bar standing in for Plasma's panel); exports
#       WAYLAND_DISPLAY, XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS (a
#       session bus of its own) and unsets DISPLAY. KWIN_UNIT: KWin's pixels
#       per pixel of a window's surface (1: KWin counts logical pixels).
#   kwin_panel EDGE    moves the panel to EDGE ("bottom", "left") in the
#                      running KWin (the bar restarted, KWin kept)
#   kwin_work_area     "x y w h" of the area windows maximise to
#   kwin_frames        one line per window: "x y w h maximised title"
#                      (frames, KWin's title bar included)
#   kwin_frame TITLE   the "x y w h maximised" of the window titled TITLE
#   kwin_buffer TITLE  the "x y" of that window's surface (its client area)
#   kwin_close / kwin_maximise / kwin_unmaximise TITLE
#   kwin_screenshot FILE    the whole screen as a PNG (device pixels)
#   kwin_stop
# The installed kwin_wayland carries a file capability that a container may
# refuse to run; a plain copy of it runs anywhere. KWin's log (its scripts'
# print() lines among it) is $HOME/kwin.log.

KWIN_PID=""; KWIN_BUS_PID=""; KWIN_BAR_PID=""; KWIN_UNIT=1; KWIN_WIDTH=0; KWIN_HEIGHT=0

kwin_start() {
  local size="$1" scale="${2:-1}" panel="${3:-bottom}" bus
  command -v kwin_wayland >/dev/null || { echo "kwin_wayland is missing (scripts/install-deps installs it)"; return 1; }
  unset DISPLAY GDK_BACKEND WAYLAND_DISPLAY || true
  export XDG_RUNTIME_DIR="$HOME/kwin-run"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | sed -n 1p)"
  KWIN_BUS_PID="$(echo "$bus" | sed -n 2p)"
  cp "$(command -v kwin_wayland)" "$HOME/kwin_wayland"
  KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "$HOME/kwin_wayland" --virtual --width "${size%x*}" --height "${size#*x}" \
    --scale "$scale" --socket osc-kwin --no-lockscreen --no-global-shortcuts --no-kactivities \
    >"$HOME/kwin.log" 2>&1 & KWIN_PID=$!
  wait_until 30 test -S "$XDG_RUNTIME_DIR/osc-kwin" || { tail -n 20 "$HOME/kwin.log"; echo "KWin did not start"; return 1; }
  export WAYLAND_DISPLAY=osc-kwin
  KWIN_WIDTH="${size%x*}"; KWIN_HEIGHT="${size#*x}"
  scripting() { kwin_call /Scripting org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; }
  wait_until 30 scripting || { tail -n 20 "$HOME/kwin.log"; echo "KWin's scripting does not answer"; return 1; }
  kwin_panel "$panel"
}

# Puts the panel on edge $1 ("bottom" or "left") in the running KWin, in
# place of the one there (a desktop whose user moved the panel), and waits
# until KWin's work area leaves it room.
kwin_panel() {
  local edge="$1" room=44 old="$KWIN_BAR_PID" x y w h
  [ "$edge" = left ] && room=64
  [ -f "$HOME/bar.py" ] || cat >"$HOME/bar.py" <<'EOF'
import sys
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("GtkLayerShell", "0.1")
from gi.repository import Gtk, GtkLayerShell  # noqa: E402
edge, size = sys.argv[1], int(sys.argv[2])
bar = Gtk.Window()
GtkLayerShell.init_for_window(bar)
E = GtkLayerShell.Edge
for anchor in {"bottom": (E.BOTTOM, E.LEFT, E.RIGHT), "left": (E.LEFT, E.TOP, E.BOTTOM)}[edge]:
    GtkLayerShell.set_anchor(bar, anchor, True)
GtkLayerShell.set_exclusive_zone(bar, size)
bar.set_size_request(size if edge == "left" else -1, size if edge == "bottom" else -1)
bar.show_all()
Gtk.main()
EOF
  if [ -n "$old" ]; then kill "$old" 2>/dev/null || true; wait "$old" 2>/dev/null || true; fi
  GDK_BACKEND=wayland NO_AT_BRIDGE=1 /usr/bin/python3 "$HOME/bar.py" "$edge" "$room" >"$HOME/bar.log" 2>&1 &
  KWIN_BAR_PID=$!
  panel_placed() {
    read -r x y w h <<<"$(kwin_work_area)"
    [ -n "$h" ] || return 1
    if [ "$edge" = left ]; then [ "$x $y $w $h" = "$room 0 $((KWIN_WIDTH - room)) $KWIN_HEIGHT" ]
    else [ "$x $y $w $h" = "0 0 $KWIN_WIDTH $((KWIN_HEIGHT - room))" ]; fi
  }
  wait_until 20 panel_placed || { cat "$HOME/bar.log"; echo "the panel reserves no room on the $edge: $(kwin_work_area)"; return 1; }
}

# Runs the KWin script text $1, which prints its findings as
# print(TAG + ...) and calls end() when it has printed all (perhaps from a
# callback), and prints those findings. dbus-send, not qdbus: a query runs
# many times per test, and a Qt program's start costs more.
kwin_script() {
  local tag file id
  tag="osc${BASHPID}x$RANDOM$RANDOM"
  file="$HOME/$tag.js"
  printf "var TAG = '%s '; function end() { print(TAG + 'end'); }\n%s\n" "$tag" "$1" >"$file"
  id=$(kwin_call /Scripting org.kde.kwin.Scripting.loadScript "string:$file" "string:$tag") || return 1
  kwin_call "/${id##* }" org.kde.kwin.Script.run >/dev/null || return 1
  done_printing() { grep -q "$1 end" "$HOME/kwin.log"; }
  wait_until 5 done_printing "$tag" || true
  kwin_call /Scripting org.kde.kwin.Scripting.unloadScript "string:$tag" >/dev/null || true
  awk -v t="$tag " 'i = index($0, t) { s = substr($0, i + length(t)); if (s != "end") print s }' "$HOME/kwin.log"
}
kwin_call() {
  dbus-send --session --print-reply=literal --dest=org.kde.KWin "$@"
}

kwin_work_area() {
  kwin_script "var a = workspace.clientArea(KWin.MaximizeArea, workspace.activeScreen, workspace.currentDesktop);
print(TAG + a.x + ' ' + a.y + ' ' + a.width + ' ' + a.height); end();"
}

# Prints "x y w h maximised title" for each window whose title the script
# expression $1 accepts (`caption`). KWin's scripts do not tell whether a
# window is maximised; the window information of its D-Bus interface does
# (maximizeHorizontal 2, maximizeVertical 1 where it is), which the script
# asks for itself.
kwin_windows() {
  kwin_script "var cs = workspace.clientList().filter(function (c) {
  var caption = c.caption; return (c.normalWindow || c.dialog) && caption !== '' && ($1); });
var left = cs.length; if (left === 0) end();
cs.forEach(function (c) {
  callDBus('org.kde.KWin', '/KWin', 'org.kde.KWin', 'getWindowInfo', c.internalId.toString(), function (info) {
    var g = c.frameGeometry, full = info.maximizeHorizontal + info.maximizeVertical === 3 ? 1 : 0;
    print(TAG + g.x + ' ' + g.y + ' ' + g.width + ' ' + g.height + ' ' + full + ' ' + c.caption);
    if (--left === 0) end(); }); });"
}
kwin_frames() { kwin_windows true; }
kwin_frame() {
  local line
  line=$(kwin_windows "caption === '$1'" | head -n1)
  [ -n "$line" ] && echo "${line% "$1"}"
}

# Does $2 (a script statement on the window `c`) to the window titled $1;
# prints what the statement prints with print(TAG + ...).
kwin_on() {
  kwin_script "workspace.clientList().forEach(function (c) { if (c.caption === '$1') { $2 } }); end();"
}
kwin_buffer() { kwin_on "$1" "var g = c.bufferGeometry; print(TAG + g.x + ' ' + g.y);" | head -n1; }
kwin_close() { kwin_on "$1" "c.closeWindow();" >/dev/null; }
kwin_maximise() { kwin_on "$1" "c.setMaximize(true, true);" >/dev/null; }
kwin_unmaximise() { kwin_on "$1" "c.setMaximize(false, false);" >/dev/null; }

kwin_screenshot() {
  /usr/bin/python3 - "$1" <<'EOF'
import os
import sys
import threading
import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GLib  # noqa: E402
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
read_end, write_end = os.pipe()
fds = Gio.UnixFDList.new()
fds.append(write_end)
os.close(write_end)
# KWin writes the pixels while the call is under way: read them meanwhile.
chunks = []
reader = threading.Thread(target=lambda: chunks.append(os.fdopen(read_end, "rb").read()))
reader.start()
reply, _ = bus.call_with_unix_fd_list_sync(
    "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureWorkspace",
    GLib.Variant("(a{sv}h)", ({"native-resolution": GLib.Variant("b", True)}, 0)), GLib.VariantType("(a{sv})"),
    Gio.DBusCallFlags.NONE, -1, fds, None)
info = reply.unpack()[0]
del fds
reader.join(10)
data = chunks[0] if chunks else b""
w, h, stride = info["width"], info["height"], info["stride"]
if stride != w * 4:
    data = b"".join(data[y * stride:y * stride + w * 4] for y in range(h))
# QImage's 32-bit formats: blue, green, red, alpha in memory.
rgb = bytearray(w * h * 3)
rgb[0::3] = data[2::4]
rgb[1::3] = data[1::4]
rgb[2::3] = data[0::4]
GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(bytes(rgb)), GdkPixbuf.Colorspace.RGB, False, 8, w, h, w * 3) \
    .savev(sys.argv[1], "png", ["compression"], ["1"])
EOF
}

kwin_stop() {
  local p
  for p in $KWIN_BAR_PID $KWIN_PID $KWIN_BUS_PID; do kill "$p" 2>/dev/null || true; done
  [ -z "$KWIN_PID" ] || wait "$KWIN_PID" 2>/dev/null || true
  KWIN_PID=""; KWIN_BUS_PID=""; KWIN_BAR_PID=""
}
