// What the X server shows, read over a display connection of the test's own.
// Under Xvfb, screen copies through the toolkit (wxScreenDC) were seen to keep
// returning the first copy's picture while the window had long been repainted.
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

namespace guitest {

// The pixels of `rect` (screen coordinates) as they are on the screen now;
// an all-black image when the display cannot be read.
wxImage ScreenPixels(const wxRect& rect);

}  // namespace guitest
