// A panel that shows a picture and takes the keyboard focus, so that a
// keyboard cursor can read the picture: Tab stops on it, and its owner binds
// the arrow keys to the cursor and draws the focus and the cursor over the
// picture. Mouse events reach it as any panel's. GUI thread only.
#pragma once

#include <wx/panel.h>

class PicturePanel : public wxPanel {
public:
    using wxPanel::wxPanel;

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }
};
