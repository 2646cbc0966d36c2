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
    controls.py PID NAME --text      prints the text the showing control
                                     named NAME shows (a readout's value)
    controls.py PID --list           prints every named object with its role

Runs beside the program on the private session bus of a11y.sh (a11y_start),
through which GTK's accessibility bridge publishes the program's tree.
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


def find(pid, name):
    app = application(pid)
    if app is None:
        return None
    for node, _ in walk(app):
        try:
            if node.get_name() == name and showing(node):
                box = node.get_extents(Atspi.CoordType.SCREEN)
                if box.width > 0 and box.height > 0:
                    return box
        except gi.repository.GLib.Error:
            continue
    return None


def text(pid, name):
    app = application(pid)
    for node, _ in walk(app) if app is not None else ():
        try:
            if node.get_name() == name and showing(node):
                shown = node.get_text_iface()
                if shown is not None:
                    print(shown.get_text(0, -1))
                    return 0
        except gi.repository.GLib.Error:
            continue
    print("no showing text named '%s'" % name, file=sys.stderr)
    return 1


def select(pid, name, index):
    deadline = time.monotonic() + 20.0
    while True:
        app = application(pid)
        for node, _ in walk(app) if app is not None else ():
            try:
                if node.get_name() == name and showing(node):
                    chooser = node.get_selection_iface()
                    if chooser is not None and chooser.select_child(index):
                        return 0
            except gi.repository.GLib.Error:
                continue
        if time.monotonic() > deadline:
            print("no showing list named '%s' took item %d" % (name, index), file=sys.stderr)
            return 1
        time.sleep(0.1)


def press(pid, name):
    app = application(pid)
    for node, _ in walk(app) if app is not None else ():
        try:
            if node.get_name() == name and showing(node):
                action = node.get_action_iface()
                if action is not None and action.get_n_actions() > 0 and action.do_action(0):
                    return 0
        except gi.repository.GLib.Error:
            continue
    print("no showing control named '%s' with an action" % name, file=sys.stderr)
    return 1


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
        return select(pid, name, int(sys.argv[4]))
    if len(sys.argv) > 3 and sys.argv[3] == "--press":
        return press(pid, name)
    if len(sys.argv) > 3 and sys.argv[3] == "--text":
        return text(pid, name)
    deadline = time.monotonic() + (float(sys.argv[3]) if len(sys.argv) > 3 else 20.0)
    while True:
        box = find(pid, name)
        if box is not None:
            print(box.x, box.y, box.width, box.height)
            return 0
        if time.monotonic() > deadline:
            print("no showing control named '%s'" % name, file=sys.stderr)
            return 1
        time.sleep(0.1)


if __name__ == "__main__":
    sys.exit(main())
