// The height of a title bar that the toolkit draws inside the window itself
// (client-side decorations: GTK with GTK_CSD=1, GNOME, any Wayland
// compositor), which the toolkit's frame sizes leave out. GUI thread only.
#pragma once

#include <wx/toplevel.h>

#ifdef __WXGTK3__
// Logical pixels; 0 when the window manager draws the title bar.
int InnerTitleBarHeight(wxTopLevelWindow* window);
#else
// Elsewhere the window's own size already holds every decoration.
inline int InnerTitleBarHeight(wxTopLevelWindow*) { return 0; }
#endif
