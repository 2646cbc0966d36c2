// A panel that shows a picture and nothing of the keyboard focus, so it takes
// none: Tab passes it by (wx's panels take the focus themselves when they
// have no child that does, and ignore DisableFocusFromKeyboard). Mouse
// events reach it as any panel's. GUI thread only.
#pragma once

#include <wx/panel.h>

class PicturePanel : public wxPanel {
public:
    using wxPanel::wxPanel;

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
};
