// GTK 3 (see Native.h). Reaches the GTK widgets through wx's public handles
// only.
#include "app/Native.h"

#ifndef __WXGTK3__
#error "compiled for wxGTK 3 only (app/CMakeLists.txt)"
#endif

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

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

void native::PrepareToolkit() {
    // GTK 3 on X11 probes OpenGL at start-up to choose its visuals; that
    // loads the GL driver (with Mesa's software renderer, LLVM: about 50 MiB
    // resident) into a program that never draws with OpenGL. A value the
    // user set is left alone.
    if (!wxGetEnv("GDK_GL", nullptr)) wxSetEnv("GDK_GL", "disable");
}
