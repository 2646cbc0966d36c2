#include "app/VisibleSize.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include <gtk/gtk.h>

namespace {
struct Search {
    GtkWidget* content;  // the window's regular child: the menu bar and the client area
    int titleHeight = 0;
};
}  // namespace

wxSize VisibleSize(wxTopLevelWindow* window) {
    GtkWidget* widget = window->GetHandle();
    if (widget == nullptr || !GTK_IS_WINDOW(widget)) return window->GetSize();
    // GTK keeps the title bar it draws as a child of the window beside the
    // regular one, from the window's first showing on.
    Search search{gtk_bin_get_child(GTK_BIN(widget))};
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            auto* s = static_cast<Search*>(data);
            if (child == s->content || !gtk_widget_get_visible(child)) return;
            int natural = 0;
            gtk_widget_get_preferred_height(child, nullptr, &natural);
            s->titleHeight += natural;
        },
        &search);
    if (search.titleHeight == 0) return window->GetSize();
    // The client area, the menu bar over it and the title bar over both (from
    // what each asks for, not from allocations, which lag behind a resize).
    int menuHeight = 0;
    if (auto* frame = wxDynamicCast(window, wxFrame))
        if (wxMenuBar* bar = frame->GetMenuBar())
            gtk_widget_get_preferred_height(bar->GetHandle(), &menuHeight, nullptr);
    const wxSize client = window->GetClientSize();
    return wxSize(client.x, client.y + menuHeight + search.titleHeight);
}
