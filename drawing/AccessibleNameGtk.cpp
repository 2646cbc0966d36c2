// GTK 3: the name ATK (and through it AT-SPI) reports for a control.
#include "drawing/AccessibleName.h"

#ifndef __WXGTK3__
#error "compiled for wxGTK 3 only (drawing/CMakeLists.txt)"
#endif

#include <gtk/gtk.h>

void accessible::SetPlatformName(wxWindow* control, const wxString& name) {
    // The control's own GTK widget (a GtkComboBox, GtkSpinButton, GtkButton,
    // GtkLabel...): its accessible object is the one the tree shows.
    GtkWidget* widget = control->GetHandle();
    if (widget == nullptr) return;
    if (AtkObject* object = gtk_widget_get_accessible(widget)) atk_object_set_name(object, name.utf8_str());
}
