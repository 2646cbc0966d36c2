// Control sizes that keep texts whole at any interface font.
//
// The layouts ask for fixed sizes that were chosen for one font on one
// platform. Here they are floors: a coordinate that its control's text needs
// more room in grows to the control's best size, so a larger desktop font
// (GNOME's 11 points, say) cuts no choice, button or label. At a font where
// the fixed sizes suffice nothing changes. GUI thread only.
#pragma once

#include <wx/button.h>
#include <wx/window.h>

#include <algorithm>

namespace textroom {

// The size `control` needs to show its text whole, and the best size it
// grows to when it needs more than it was given.
struct Room {
    wxSize needed;
    wxSize best;
};

inline Room RoomFor(wxWindow* control) {
    if (auto* button = wxDynamicCast(control, wxButton)) {
        // The toolkit's natural size for the label (as with wxBU_EXACTFIT),
        // not the platform's default button width.
        const long style = button->GetWindowStyleFlag();
        button->SetWindowStyleFlag(style | wxBU_EXACTFIT);
        button->InvalidateBestSize();
        const wxSize natural = button->GetBestSize();
        button->SetWindowStyleFlag(style);
        button->InvalidateBestSize();
        // A theme's padding (GTK's Adwaita gives this label 53 x 34 px) is
        // room the label may cover without being cut: it is whole while it
        // clears the border, with 2 px more across so it does not touch it.
        const wxSize text = button->GetTextExtent(button->GetLabelText());
        const wxSize needed(std::min(natural.x, text.x + 8), std::min(natural.y, text.y + 4));
        return {needed, natural};
    }
    // Choices and spin controls compute their best size from the text of
    // their items or digits; static texts from their label.
    const wxSize best = control->GetBestSize();
    return {best, best};
}

// Raises `control`'s minimum size from `requested` (a coordinate of -1 is
// left to the toolkit, which already uses the best size there) to the best
// size in each coordinate where the text needs more than requested.
inline void KeepTextWhole(wxWindow* control, const wxSize& requested) {
    const Room room = RoomFor(control);
    wxSize minimum = requested;
    if (requested.x != wxDefaultCoord && room.needed.x > requested.x) minimum.x = std::max(room.best.x, room.needed.x);
    if (requested.y != wxDefaultCoord && room.needed.y > requested.y) minimum.y = std::max(room.best.y, room.needed.y);
    control->SetMinSize(minimum);
}

// The same, from the size the control was created with (its minimum size).
inline void KeepTextWhole(wxWindow* control) { KeepTextWhole(control, control->GetMinSize()); }

}  // namespace textroom
