// The work area of the display a top-level window is on (for a hidden one,
// the display at its position): the display without the desktop's bars and
// docks, in the toolkit's coordinates. GUI thread only.
#pragma once

#include <wx/display.h>
#include <wx/toplevel.h>

#ifdef __WXGTK3__
// On Wayland no client learns where the desktop's bars are (GTK reports the
// whole output): there the area leaves room for a top bar as tall as the
// common desktops' largest (48 px; GNOME's and weston's take 32).
wxRect WorkArea(wxTopLevelWindow* window);
#else
inline wxRect WorkArea(wxTopLevelWindow* window) { return wxDisplay(window).GetClientArea(); }
#endif
