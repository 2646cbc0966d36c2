// The main window's own icons where the platform takes them from the
// program: AppIconMsw.cpp on Windows (the executable's resources), and
// AppIconNone.cpp elsewhere (GTK takes the desktop entry's icon);
// app/CMakeLists.txt chooses. GUI thread only.
#pragma once

class wxTopLevelWindow;

namespace appicon {

void SetIcons(wxTopLevelWindow& window);

}  // namespace appicon
