// The work area on Wayland (see WorkAreaGtk.h).
#include "drawing/WorkAreaGtk.h"

#include <wx/display.h>
#include <wx/toplevel.h>

// No client learns where the desktop's bars are (GTK reports the whole
// output): the area leaves room for a top bar as tall as the common
// desktops' largest (48 px; GNOME's and weston's take 32).
wxRect workarea::OnWayland(wxTopLevelWindow* window) {
    wxRect area = wxDisplay(window).GetClientArea();
    const int bar = window->FromDIP(48);
    area.y += bar;
    area.height -= bar;
    return area;
}
