// Resize requests on X11 (see ResizeGtk.h).
//
// A window that GTK decorates itself (GTK_CSD=1, as GNOME draws it) has
// shadows around it when normal and none when maximised. On a restore the
// window manager puts back the size from before the maximise, fitted to the
// work area while the shadows are not counted yet; GTK then adds the shadows
// to its minimum and asks the window manager to grow the window to it. GTK
// computes that request from the size it last heard of, in the same turn of
// its main loop as the restore: a resize that reached the window manager
// meanwhile (the user's, right after the restore, or one sent along with
// it by a tiling action) is one GTK has not heard of, and its request
// carries the width from before and undoes the new one. (X11's requests name
// each dimension separately; GTK always names both.)
//
// So the program's own requests here name only the dimension they change,
// and after each restore a configure event that brings the window back to a
// width it had earlier in the restore, after another width came, is taken
// for that request of GTK's: the other width is asked for again. (A user
// who resizes the window back to that very width within the restore's few
// events would see it undone; no resize by hand is that quick.)
#include "window/ResizeGtk.h"

#include <gdk/gdkx.h>

#include <vector>

namespace {

// Asks the window manager (through the X server) for the dimensions named in
// `mask` (CWWidth, CWHeight) of `width` and `height`, in GDK's units.
void Configure(GtkWindow* window, unsigned mask, int width, int height) {
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdkWindow == nullptr || !GDK_IS_X11_WINDOW(gdkWindow)) return;
    const int scale = gdk_window_get_scale_factor(gdkWindow);
    XWindowChanges changes{};
    changes.width = width * scale;
    changes.height = height * scale;
    XConfigureWindow(GDK_WINDOW_XDISPLAY(gdkWindow), GDK_WINDOW_XID(gdkWindow), mask, &changes);
    XFlush(GDK_WINDOW_XDISPLAY(gdkWindow));
}

// The widths of the window's configure events since its last restore.
struct Watch {
    // Configure events still taken as the restore's: its own, the user's or
    // the window manager's resize along with it, the window manager growing
    // the window to GTK's new minimum, and GTK's own request.
    static constexpr int kEvents = 6;
    int lastWidth = 0;  // of the latest configure event
    int left = 0;
    std::vector<int> widths;
};

gboolean OnState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    const bool restored = (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) != 0 &&
                          (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) == 0;
    if (restored) {
        // The restore's own configure event may come just before the state
        // change or after it.
        watch->left = Watch::kEvents;
        watch->widths.assign(1, watch->lastWidth);
    } else if ((event->new_window_state &
                (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED)) != 0) {
        watch->left = 0;  // the window manager's size from now on
    }
    return FALSE;  // GTK's own handler and wx's follow
}

gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    const int width = event->width;
    watch->lastWidth = width;
    if (watch->left <= 0) return FALSE;
    --watch->left;
    // Maximised again (told before this event's turn): the window manager's.
    if ((gdk_window_get_state(event->window) &
         (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED)) != 0) {
        watch->left = 0;
        return FALSE;
    }
    const int given = watch->widths.back();
    if (width != given) {
        for (size_t i = 0; i + 1 < watch->widths.size(); ++i) {
            if (watch->widths[i] != width) continue;
            // Back to an earlier width after `given`: GTK's request from
            // before it heard of `given`.
            watch->left = 0;
            Configure(GTK_WINDOW(widget), CWWidth, given, 0);
            return FALSE;
        }
    }
    watch->widths.push_back(width);
    return FALSE;
}

void Release(gpointer data, GClosure*) { delete static_cast<Watch*>(data); }

}  // namespace

void resize::HeightOnX11(GtkWindow* window, int height) { Configure(window, CWHeight, 0, height); }

void resize::KeepGivenWidthOnX11(GtkWindow* window) {
    auto* watch = new Watch;
    gtk_widget_add_events(GTK_WIDGET(window), GDK_STRUCTURE_MASK);
    g_signal_connect_data(window, "window-state-event", G_CALLBACK(OnState), watch, nullptr, GConnectFlags(0));
    g_signal_connect_data(window, "configure-event", G_CALLBACK(OnConfigure), watch, Release, GConnectFlags(0));
}
