#include "app/TitleBar.h"

#include <gtk/gtk.h>

namespace {
struct Search {
    GtkWidget* content;  // the window's regular child: the menu bar and client area
    int height = 0;
};
}  // namespace

int InnerTitleBarHeight(wxTopLevelWindow* window) {
    GtkWidget* widget = window->GetHandle();
    if (widget == nullptr || !GTK_IS_WINDOW(widget)) return 0;
    // GTK keeps the title bar it draws as an internal child of the window,
    // beside the regular one; forall lists internal children too.
    Search search{gtk_bin_get_child(GTK_BIN(widget))};
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            auto* s = static_cast<Search*>(data);
            if (child == s->content || !gtk_widget_get_visible(child)) return;
            int natural = 0;
            gtk_widget_get_preferred_height(child, nullptr, &natural);
            s->height += natural;
        },
        &search);
    return search.height;
}
