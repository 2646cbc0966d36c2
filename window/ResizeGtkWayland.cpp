// Resize requests on Wayland (see ResizeGtk.h). The compositor sizes a
// restored window itself, and GTK asks it nothing with a size of its own
// from before.
#include "window/ResizeGtk.h"

void resize::HeightOnWayland(GtkWindow* window, int height) {
    int width = 0, ignored = 0;
    gtk_window_get_size(window, &width, &ignored);
    gtk_window_resize(window, width, height);
}
