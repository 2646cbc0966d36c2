// Every port but GTK 3: wx alone (see Native.h).
#include "app/Native.h"

#include <wx/msgdlg.h>

void native::PrepareToolkit() {}

void native::ShowMessage(const wxString& text, const wxString& caption) {
    wxMessageBox(text, caption, wxOK | wxCENTRE);
}
