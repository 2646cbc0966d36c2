// A top-level window's size as the user sees it: every title bar and frame
// included, shadows left out. GUI thread only.
#pragma once

#include <wx/toplevel.h>

#ifdef __WXGTK3__
// Where GTK draws the title bar itself (client-side decorations: GTK_CSD=1,
// GNOME, any Wayland compositor), the toolkit's frame size leaves it out
// (X11) or adds the shadows around it (Wayland); this measures what GTK
// drew. Elsewhere, and before the window is on the screen, the toolkit's
// frame size.
wxSize VisibleSize(wxTopLevelWindow* window);
#else
// Elsewhere the toolkit's frame size is exactly that.
inline wxSize VisibleSize(wxTopLevelWindow* window) { return window->GetSize(); }
#endif
