// GTK 3: the name ATK (and through it AT-SPI) reports for a control.
#include "window/AccessibleName.h"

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

namespace {

// wxGTK asks each window whether it labels the next focusable one when it
// orders them for Tab (at idle time, after every change of the order).
class UntiedText : public wxStaticText {
public:
    using wxStaticText::wxStaticText;

protected:
    bool GTKWidgetNeedsMnemonic() const override { return false; }
};

}  // namespace

wxStaticText* accessible::NewText(wxWindow* parent, const wxString& text) {
    auto* label = new UntiedText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0);
    label->Wrap(-1);
    return label;
}

void accessible::TieLabel(wxStaticText* label, wxWindow* control) {
    GtkWidget* text = label->GetHandle();
    GtkWidget* widget = control->GetHandle();
    if (text != nullptr && widget != nullptr && GTK_IS_LABEL(text)) gtk_label_set_mnemonic_widget(GTK_LABEL(text), widget);
}

void accessible::SetDialogRole(wxWindow* window) {
    GtkWidget* widget = window->GetHandle();
    if (widget == nullptr) return;
    if (AtkObject* object = gtk_widget_get_accessible(widget)) atk_object_set_role(object, ATK_ROLE_DIALOG);
}

void accessible::SetDescription(wxWindow* control, const wxString& description) {
    GtkWidget* widget = control->GetHandle();
    if (widget == nullptr) return;
    if (AtkObject* object = gtk_widget_get_accessible(widget))
        atk_object_set_description(object, description.utf8_str());
}

namespace {

// Once the window is both on the screen and active, whichever came last:
// its showing state, which the accessibility bus may still hold as before
// the window was mapped, then AtkWindow's "activate" (what GTK emits when
// the window becomes active) again.
void ReportShownAndActive(GtkWidget* widget) {
    if (!GTK_IS_WINDOW(widget) || !gtk_widget_get_mapped(widget) || !gtk_window_is_active(GTK_WINDOW(widget))) return;
    AtkObject* object = gtk_widget_get_accessible(widget);
    if (object == nullptr) return;
    atk_object_notify_state_change(object, ATK_STATE_SHOWING, TRUE);
    g_signal_emit_by_name(object, "activate");
}

void OnMap(GtkWidget* widget, gpointer) { ReportShownAndActive(widget); }

void OnActiveChanged(GObject* window, GParamSpec*, gpointer) { ReportShownAndActive(GTK_WIDGET(window)); }

}  // namespace

void accessible::AnnounceWhenShown(wxWindow* window) {
    GtkWidget* widget = window->GetHandle();
    if (widget == nullptr) return;
    g_signal_connect_after(widget, "map", G_CALLBACK(OnMap), nullptr);
    g_signal_connect_after(widget, "notify::is-active", G_CALLBACK(OnActiveChanged), nullptr);
}
