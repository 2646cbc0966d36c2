// Every port but GTK 3: the name through wxAccessible, where the toolkit is
// built with it (Windows: what MSAA reads); elsewhere nothing beyond wx's own
// window name.
#include "drawing/AccessibleName.h"

#if wxUSE_ACCESSIBILITY
#include <wx/access.h>

namespace {

// Answers only the name; everything else (role, value, state) the toolkit
// takes from the platform's standard object for the control.
class NamedAccessible : public wxAccessible {
public:
    NamedAccessible(wxWindow* control, const wxString& name) : wxAccessible(control), name(name) {}

    wxAccStatus GetName(int childId, wxString* out) override {
        if (childId != wxACC_SELF) return wxACC_NOT_IMPLEMENTED;
        *out = name;
        return wxACC_OK;
    }

private:
    wxString name;
};

}  // namespace

void accessible::SetPlatformName(wxWindow* control, const wxString& name) {
    control->SetAccessible(new NamedAccessible(control, name));  // the window owns it
}
#else
void accessible::SetPlatformName(wxWindow*, const wxString&) {}
#endif
