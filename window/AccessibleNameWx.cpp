// Every port but GTK 3: the name through wxAccessible, where the toolkit is
// built with it (Windows: what MSAA reads); elsewhere nothing beyond wx's own
// window name.
#include "window/AccessibleName.h"

#if wxUSE_ACCESSIBILITY
#include <wx/access.h>

namespace {

// Answers only the name and the description; everything else (role, value,
// state) the toolkit takes from the platform's standard object for the
// control.
class NamedAccessible : public wxAccessible {
public:
    NamedAccessible(wxWindow* control, const wxString& name) : wxAccessible(control), name(name) {}

    wxAccStatus GetName(int childId, wxString* out) override {
        if (childId != wxACC_SELF) return wxACC_NOT_IMPLEMENTED;
        *out = name;
        return wxACC_OK;
    }
    wxAccStatus GetDescription(int childId, wxString* out) override {
        if (childId != wxACC_SELF || description.empty()) return wxACC_NOT_IMPLEMENTED;
        *out = description;
        return wxACC_OK;
    }

    wxString name;
    wxString description;
};

}  // namespace

void accessible::SetPlatformName(wxWindow* control, const wxString& name) {
    if (auto* named = dynamic_cast<NamedAccessible*>(control->GetAccessible())) {
        named->name = name;
        return;
    }
    control->SetAccessible(new NamedAccessible(control, name));  // the window owns it
}

void accessible::SetDescription(wxWindow* control, const wxString& description) {
    auto* named = dynamic_cast<NamedAccessible*>(control->GetAccessible());
    if (named == nullptr) {
        named = new NamedAccessible(control, control->GetName());
        control->SetAccessible(named);  // the window owns it
    }
    named->description = description;
    wxAccessible::NotifyEvent(wxACC_EVENT_OBJECT_DESCRIPTIONCHANGE, control, wxOBJID_CLIENT, wxACC_SELF);
}
#else
void accessible::SetPlatformName(wxWindow*, const wxString&) {}
void accessible::SetDescription(wxWindow*, const wxString&) {}
#endif

// Labels and roles: the other ports tie no static text to a control, and
// their dialogs are dialogs to the platform already.
wxStaticText* accessible::NewText(wxWindow* parent, const wxString& text) {
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0);
    label->Wrap(-1);
    return label;
}
void accessible::TieLabel(wxStaticText*, wxWindow*) {}
void accessible::SetDialogRole(wxWindow*) {}
void accessible::AnnounceWhenShown(wxWindow*) {}
