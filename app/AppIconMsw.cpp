// Windows: the executable's own icon (app/oscilloscope.rc), every size it
// holds: the small one for the title bar, the larger ones for the task bar
// and Alt+Tab.
#include "app/AppIcon.h"

#include <wx/iconbndl.h>
#include <wx/toplevel.h>

void appicon::SetIcons(wxTopLevelWindow& window) { window.SetIcons(wxIconBundle(wxT("APPICON"), nullptr)); }
