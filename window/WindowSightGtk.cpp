// GTK 3: a wholly covered window, from X11's visibility notifications (GDK
// passes them on for X11 windows; a compositing window manager or Wayland
// never reports a window as covered, so there it counts as seen).
#include "window/WindowSight.h"

#include <wx/toplevel.h>

#ifndef __WXGTK3__
#error "compiled for wxGTK 3 only (drawing/CMakeLists.txt)"
#endif

#include <gtk/gtk.h>

#include <utility>

namespace {

using Changed = std::function<void(bool)>;

gboolean OnVisibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
    (*static_cast<Changed*>(data))(event->state == GDK_VISIBILITY_FULLY_OBSCURED);
    return FALSE;  // others may want it too
}

void Release(gpointer data, GClosure*) { delete static_cast<Changed*>(data); }

}  // namespace

void windowsight::FollowCover(wxTopLevelWindow& window, std::function<void(bool covered)> changed) {
    GtkWidget* widget = window.GetHandle();
    if (widget == nullptr) return;
    gtk_widget_add_events(widget, GDK_VISIBILITY_NOTIFY_MASK);
    g_signal_connect_data(widget, "visibility-notify-event", G_CALLBACK(OnVisibility), new Changed(std::move(changed)),
                          Release, GConnectFlags(0));
}
