// The desktop's work area as each GDK backend learns it; WindowGeometryGtk.cpp
// asks the backend the display runs on. One file per backend:
// WorkAreaGtkX11.cpp and WorkAreaGtkWayland.cpp. Results in wx's units
// (logical pixels). GUI thread only.
#pragma once

#include <wx/gdicmn.h>

class wxTopLevelWindow;

namespace workarea {

wxRect OnX11(wxTopLevelWindow* window);
wxRect OnWayland(wxTopLevelWindow* window);
// Whether OnWayland is the desktop's own figure (see WindowGeometry.h's
// WorkAreaKnown).
bool KnownOnWayland(wxTopLevelWindow* window);
// What the compositor's own decorations (a title bar it draws, as KDE's
// KWin does) add to the window's size; zero where GTK draws them or none.
wxSize DecorationsOnWayland(wxTopLevelWindow* window);

}  // namespace workarea
