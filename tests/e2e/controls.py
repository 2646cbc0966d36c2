#!/usr/bin/env python3
"""Finds the program's controls by their accessible names through AT-SPI.

    controls.py PID NAME [SECONDS]   prints "x y width height" (screen pixels)
                                     of the showing control of process PID
                                     named NAME, waiting up to SECONDS (20)
                                     for it to appear
    controls.py PID NAME --select I  makes item I (from 0) of the list named
                                     NAME its choice, as a screen reader
                                     does (the list's selection interface):
                                     the program sees the user's choice
    controls.py PID NAME --press     does the first action of the showing
                                     control named NAME that has one (a
                                     list's "press" opens it)
    controls.py PID NAME --activate  does the first action of the control
                                     named NAME, showing or not (a menu's
                                     item, its menu closed: where no pointer
                                     or key can open it, as on Wayland)
    controls.py PID NAME --text      prints the text the showing control
                                     named NAME shows (a readout's value)
    controls.py PID --list           prints every named object with its role

Runs beside the program on the session bus that a11y_start
(tests/e2e/lib.sh) gives the test, through which GTK's accessibility bridge
publishes the program's tree.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except gi.repository.GLib.Error:
            continue  # an application that went away meanwhile
    return None


def walk(node, depth=0):
    """Every object under node, depth first (the trees here are small)."""
    yield node, depth
    try:
        count = node.get_child_count()
    except gi.repository.GLib.Error:
        return
    for i in range(count):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child, depth + 1)


def showing(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.SHOWING)
    except gi.repository.GLib.Error:
        return False


def named(pid, name, only_showing=True):
    """The showing objects (or all, not only_showing) of process pid's tree
    named name, in tree order."""
    app = application(pid)
    if app is None:
        return
    for node, _ in walk(app):
        try:
            if node.get_name() == name and (showing(node) or not only_showing):
                yield node
        except gi.repository.GLib.Error:
            continue  # an object that went away meanwhile


def until(seconds, attempt):
    """Calls attempt every 0.1 s until it returns something other than None,
    for at most seconds; returns that, or None."""
    deadline = time.monotonic() + seconds
    while True:
        result = attempt()
        if result is not None or time.monotonic() > deadline:
            return result
        time.sleep(0.1)


def box(pid, name):
    for node in named(pid, name):
        try:
            extents = node.get_extents(Atspi.CoordType.SCREEN)
        except gi.repository.GLib.Error:
            continue
        if extents.width > 0 and extents.height > 0:
            return extents
    return None


def text(pid, name):
    for node in named(pid, name):
        try:
            shown = node.get_text_iface()
            if shown is not None:
                return shown.get_text(0, -1)
        except gi.repository.GLib.Error:
            continue
    return None


def select(pid, name, index):
    for node in named(pid, name):
        try:
            chooser = node.get_selection_iface()
            if chooser is not None and chooser.select_child(index):
                return True
        except gi.repository.GLib.Error:
            continue
    return None


def press(pid, name, only_showing=True):
    for node in named(pid, name, only_showing):
        try:
            action = node.get_action_iface()
            if action is not None and action.get_n_actions() > 0 and action.do_action(0):
                return True
        except gi.repository.GLib.Error:
            continue
    return None


def main():
    pid = int(sys.argv[1])
    if sys.argv[2] == "--list":
        app = application(pid)
        if app is None:
            print("no accessible application of process %d" % pid)
            return 1
        for node, depth in walk(app):
            try:
                print("%s%s '%s'" % ("  " * depth, node.get_role_name(), node.get_name()))
            except gi.repository.GLib.Error:
                pass
        return 0
    name = sys.argv[2]
    if len(sys.argv) > 4 and sys.argv[3] == "--select":
        index = int(sys.argv[4])
        if until(20.0, lambda: select(pid, name, index)) is None:
            print("no showing list named '%s' took item %d" % (name, index), file=sys.stderr)
            return 1
        return 0
    if len(sys.argv) > 3 and sys.argv[3] == "--press":
        if press(pid, name) is None:
            print("no showing control named '%s' with an action" % name, file=sys.stderr)
            return 1
        return 0
    if len(sys.argv) > 3 and sys.argv[3] == "--activate":
        if until(20.0, lambda: press(pid, name, False)) is None:
            print("no control named '%s' with an action" % name, file=sys.stderr)
            return 1
        return 0
    if len(sys.argv) > 3 and sys.argv[3] == "--text":
        shown = text(pid, name)
        if shown is None:
            print("no showing text named '%s'" % name, file=sys.stderr)
            return 1
        print(shown)
        return 0
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 20.0
    extents = until(seconds, lambda: box(pid, name))
    if extents is None:
        print("no showing control named '%s'" % name, file=sys.stderr)
        return 1
    print(extents.x, extents.y, extents.width, extents.height)
    return 0


if __name__ == "__main__":
    sys.exit(main())
