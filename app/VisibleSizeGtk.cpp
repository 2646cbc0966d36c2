#include "app/VisibleSize.h"

#include <gtk/gtk.h>

namespace {
struct Search {
    GtkWidget* content;  // the window's regular child: the menu bar and client area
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
    if (search.titleHeight == 0 || search.content == nullptr || !gtk_widget_get_realized(search.content))
        return window->GetSize();
    GtkAllocation content;
    gtk_widget_get_allocation(search.content, &content);
    return wxSize(content.width, content.height + search.titleHeight);
}
