// GTK 3 (see ListPopup.h).
#include "window/ListPopup.h"

#ifndef __WXGTK3__
#error "compiled for wxGTK 3 only (drawing/CMakeLists.txt)"
#endif

#include <gtk/gtk.h>

void OpenListWhole(wxChoice* choice) {
    GtkWidget* widget = choice->GetHandle();
    // A wrap width makes GTK lay the list out as a grid (here of one column)
    // and open it under the control, flipped above it where the screen ends.
    if (widget != nullptr && GTK_IS_COMBO_BOX(widget)) gtk_combo_box_set_wrap_width(GTK_COMBO_BOX(widget), 1);
}
