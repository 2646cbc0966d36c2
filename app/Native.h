// What the application needs of the platform beneath wx: GTK 3 in
// NativeGtk.cpp, the portable path through wx alone for every other port in
// NativeWx.cpp (app/CMakeLists.txt chooses). GUI thread only.
#pragma once

#include <wx/string.h>

namespace native {

// What the toolkit needs set before it starts (from PrepareProcess()).
void PrepareToolkit();

// A modal message box with an OK button whose window title is `caption` on
// every platform.
void ShowMessage(const wxString& text, const wxString& caption);

}  // namespace native
