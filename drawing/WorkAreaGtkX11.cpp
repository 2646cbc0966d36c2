// The work area on X11 (see WorkAreaGtk.h).
#include "drawing/WorkAreaGtk.h"

#include <wx/display.h>
#include <wx/toplevel.h>

wxRect workarea::OnX11(wxTopLevelWindow* window) { return wxDisplay(window).GetClientArea(); }
