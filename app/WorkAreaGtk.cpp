/*
 * Starts from the display's client area and, on Wayland, trims its top.
 */
#include "app/WorkArea.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

wxRect WorkArea(wxTopLevelWindow* window) {
    wxRect area = wxDisplay(window).GetClientArea();
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) {
        const int bar = window->FromDIP(48);
        area.y += bar;
        // Shortened by the same amount, so the bottom edge stays put.
        area.height -= bar;
    }
#endif
    return area;
}
