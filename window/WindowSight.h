// Whether a top-level window can be seen: shown, not minimised (window
// managers report a window on another workspace the same way), not wholly
// covered where the platform says so, and still painted by the desktop when
// asked (window/SightRule.h: a compositor stops asking hidden windows for
// frames and tells them nothing else). GUI thread only.
#pragma once

#include <functional>
#include <memory>

class wxTopLevelWindow;
class wxWindow;

namespace windowsight {

// The owner's part in following a window: reports its repaint requests and
// paints of the panel given to Follow. A default one follows nothing.
class Follower {
public:
    // GUI thread: a repaint of the panel was asked for.
    void Asked();
    // GUI thread: the panel is being painted (from its paint handler).
    void Painted();

    struct State;  // WindowSight.cpp

private:
    friend Follower Follow(wxTopLevelWindow&, wxWindow&, std::function<void(bool)>);
    std::shared_ptr<State> state;
};

// Calls `changed` with the new answer whenever it changes, from the window's
// own events and from whether the desktop answers the owner's repaint
// requests of `panel` (a child of `window` that the owner repaints while it
// draws; while nothing is asked for a while, a probe asks for one of its
// pixels once a second). The window counts as seen until told otherwise.
// The window must outlive its events, as for any handler bound to it.
Follower Follow(wxTopLevelWindow& window, wxWindow& panel, std::function<void(bool seen)> changed);

// The platform's part, defined once per port: calls `changed` with true when
// the window becomes wholly covered by others and false when any of it shows
// again; a platform that does not say never calls it.
void FollowCover(wxTopLevelWindow& window, std::function<void(bool covered)> changed);

}  // namespace windowsight
