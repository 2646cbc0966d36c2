// Resize requests that differ between GDK's backends; WindowGeometryGtk.cpp
// asks the backend the display runs on. One file per backend: ResizeGtkX11.cpp
// and ResizeGtkWayland.cpp. Sizes in GDK's units (logical pixels) of the
// window's GdkWindow, shadows included. GUI thread only.
#pragma once

#include <gtk/gtk.h>

namespace resize {

// Asks for the window's outer height alone, its width left as it is.
void HeightOnX11(GtkWindow* window, int height);
void HeightOnWayland(GtkWindow* window, int height);

// Keeps, after each restore from maximised, the width the window manager
// gives the window against a request of GTK's own that still carries the
// width from before (see ResizeGtkX11.cpp). Once per window.
void KeepGivenWidthOnX11(GtkWindow* window);

}  // namespace resize
