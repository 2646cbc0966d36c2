#!/usr/bin/python3
# Prints the texts of the labels of the program's windows, one a line, in
# their order in the accessibility tree (the order in which they were made),
# as a screen reader sees them (AT-SPI; GTK publishes every label there).
#   labels.py APPLICATION_NAME
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, depth=0):
    if node is None or depth > 16:
        return
    if node.get_role_name() == "label":
        print(node.get_name())
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), depth + 1)


desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is not None and app.get_name() == sys.argv[1]:
        walk(app)
