// What the main window needs of the platform beneath wx: GTK 3 in
// NativeGtk.cpp, the portable path through wx alone for every other port in
// NativeWx.cpp. GUI thread only.
#pragma once

#include <wx/frame.h>
#include <wx/string.h>

namespace native {

// Asks the toolkit beneath wx to keep `frame`'s client area at least
// `content` (in wx's units) and to tell the window manager that minimum with
// its decorations included. True when it does so and also grows a shown
// window to the request by itself (GTK 3); false when only wx's own size
// hints hold the minimum.
bool HoldClientMinimum(wxFrame* frame, const wxSize& content);

// A modal message box with an OK button whose window title is `caption` on
// every platform.
void ShowMessage(const wxString& text, const wxString& caption);

}  // namespace native
