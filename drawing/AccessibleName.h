// Names controls for screen readers and other accessibility clients.
//
// A control's label usually stands beside it as a separate static text, so
// the platform's accessibility tree would show a choice by its selected item
// ("50") and a spin control by nothing at all. The name given here is what
// the tree shows instead: ATK's name on GTK 3 (AccessibleNameGtk.cpp), the
// name MSAA reads through wxAccessible where the toolkit has it
// (AccessibleNameWx.cpp). wx's own window name (wxWindow::SetName) is set to
// the same text; no platform reads that one. GUI thread only.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

namespace accessible {

// The platform's part: defined once per port.
void SetPlatformName(wxWindow* control, const wxString& name);

inline void SetName(wxWindow* control, const wxString& name) {
    control->SetName(name);
    SetPlatformName(control, name);
}

}  // namespace accessible
