// Resize requests of X11's own (ResizeGtkX11.cpp), which WindowGeometryGtk.cpp
// makes on that backend; on Wayland the compositor sizes a restored window
// itself and GTK's own requests suffice. Sizes in GDK's units (logical
// pixels) of the window's GdkWindow, shadows included. GUI thread only.
#pragma once

#include <gtk/gtk.h>

namespace resize {

// Asks for the window's outer height alone, its width left as it is.
void HeightOnX11(GtkWindow* window, int height);

// Keeps, after each restore from maximised, the width the window manager
// gives the window against a request of GTK's own that still carries the
// width from before (see ResizeGtkX11.cpp). Once per window.
void KeepGivenWidthOnX11(GtkWindow* window);

}  // namespace resize
