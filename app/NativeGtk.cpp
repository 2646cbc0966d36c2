// GTK 3 (see Native.h). Reaches the GTK widgets through wx's public handles
// only.
#include "app/Native.h"

#ifndef __WXGTK3__
#error "compiled for wxGTK 3 only (app/CMakeLists.txt)"
#endif

#include <wx/menu.h>
#include <wx/msgdlg.h>

#include <gtk/gtk.h>

bool native::HoldClientMinimum(wxFrame* frame, const wxSize& content) {
    // GTK keeps a window at least as large as its widgets need and tells
    // the window manager or compositor that size as the window's minimum.
    // Asked of the box that holds the menu bar and the client area (the
    // window's one child; the client area itself is the toolkit's and
    // ignores such requests), it adds the title bar and the shadows it draws
    // with client-side decorations, in the units of the hint (on Wayland it
    // then leaves the shadows out of it): the decorations are measured by
    // GTK itself, whoever draws them, and the window grows to the request by
    // itself.
    GtkWidget* window = frame->GetHandle();
    GtkWidget* box = window != nullptr && GTK_IS_BIN(window) ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
    if (box == nullptr) return false;
    int menuHeight = 0;
    if (wxMenuBar* bar = frame->GetMenuBar())
        if (GtkWidget* menu = bar->GetHandle()) gtk_widget_get_preferred_height(menu, &menuHeight, nullptr);
    int requestedWidth = 0, requestedHeight = 0;
    gtk_widget_get_size_request(box, &requestedWidth, &requestedHeight);
    if (requestedWidth != content.x || requestedHeight != content.y + menuHeight)
        gtk_widget_set_size_request(box, content.x, content.y + menuHeight);
    return true;
}

namespace {

// GTK's message dialog shows a title only when told one, and wx does not tell
// it the default caption ("Message"): the title is set as the dialog is shown.
gboolean TitleOnShow(GSignalInvocationHint*, guint count, const GValue* values, gpointer caption) {
    if (count > 0) {
        GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
        if (GTK_IS_MESSAGE_DIALOG(object)) {
            const gchar* title = gtk_window_get_title(GTK_WINDOW(object));
            if (title == nullptr || *title == '\0')
                gtk_window_set_title(GTK_WINDOW(object), static_cast<const char*>(caption));
        }
    }
    return TRUE;  // stay connected until removed below
}

}  // namespace

void native::ShowMessage(const wxString& text, const wxString& caption) {
    const wxScopedCharBuffer title = caption.utf8_str();
    const guint show = g_signal_lookup("show", GTK_TYPE_WIDGET);
    const gulong hook = g_signal_add_emission_hook(show, 0, TitleOnShow, const_cast<char*>(title.data()), nullptr);
    wxMessageBox(text, caption, wxOK | wxCENTRE);
    g_signal_remove_emission_hook(show, hook);
}
