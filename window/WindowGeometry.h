// What keeping a top-level window on the screen needs of the platform
// beneath wx. Declared once here, defined once per port: WindowGeometryGtk.cpp
// for wxGTK 3, WindowGeometryWx.cpp for every other port (drawing/CMakeLists.txt
// chooses). GUI thread only.
#pragma once

#include <wx/frame.h>
#include <wx/toplevel.h>

namespace geometry {

// The work area of the display the window is on (for a hidden one, the
// display at its position): the display without the desktop's bars and
// docks, in wx's coordinates.
wxRect WorkArea(wxTopLevelWindow* window);

// Whether WorkArea is the desktop's own figure. True where the desktop tells
// it (X11, Windows, macOS); on Wayland only once a window maximised on that
// display has been granted its size: until then WorkArea is the whole output,
// a bound rather than the area.
bool WorkAreaKnown(wxTopLevelWindow* window);

// The window's size as the user sees it: every title bar and frame included,
// shadows left out.
wxSize VisibleSize(wxTopLevelWindow* window);

// Asks the platform to keep `frame`'s client area at least `content` (wx's
// units) and to tell the window manager that minimum with the decorations
// included. True when it does so and also grows a shown window to the
// request by itself; false when only wx's own size hints hold the minimum.
bool HoldClientMinimum(wxFrame* frame, const wxSize& content);

// Makes the window's client area `client` (wx's units), whatever the
// decorations take around it: wx's own client and frame sizes count a title
// bar and shadows drawn inside the window wrongly. For a hidden window the
// size is also its content's minimum, so that wx's own size, applied when it
// is shown, cannot make it larger.
void SetClientSize(wxTopLevelWindow* window, const wxSize& client);

// Makes the shown window's client area `height` high (wx's units) and leaves
// its width as the window manager last made it: where the platform allows
// (X11) the request names the height alone, so that it cannot undo a width
// the program has not heard of yet (a resize by the user on its way).
void SetClientHeight(wxTopLevelWindow* window, int height);

// Keeps, after each restore from maximised, the width the user or the window
// manager gives the window against a request of the toolkit's own that
// still carries the width from before (GTK with its own title bar on X11).
// Once per window, before it is shown.
void KeepGivenWidthAfterRestore(wxTopLevelWindow* window);

// Whether the size the toolkit last reported for the window is still the
// windowing system's: false while a resize by anyone (the user, the window
// manager) is on its way to the program (on X11, asked of the server).
bool SizeIsCurrent(wxTopLevelWindow* window);

// Centres the hidden window on its parent by the size it will have on the
// screen, decorations included (wx's own centring goes by its guess of them).
// For before each showing: a window shown before is otherwise shown again
// where it was.
void CentreOnParent(wxTopLevelWindow* window);

}  // namespace geometry
