// Platforms that take the window's icon from elsewhere (GTK: the desktop
// entry's).
#include "app/AppIcon.h"

void appicon::SetIcons(wxTopLevelWindow&) {}
