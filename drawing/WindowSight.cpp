#include "drawing/WindowSight.h"

#include <wx/toplevel.h>

#include <memory>
#include <utility>

namespace {

// What the window's events last said; shared by its handlers.
struct Sight {
    bool shown = true;
    bool minimised = false;
    bool covered = false;
    bool seen = true;
    std::function<void(bool)> changed;

    void Update() {
        const bool now = shown && !minimised && !covered;
        if (now == seen) return;
        seen = now;
        changed(seen);
    }
};

}  // namespace

void windowsight::Follow(wxTopLevelWindow& window, std::function<void(bool seen)> changed) {
    auto sight = std::make_shared<Sight>();
    sight->changed = std::move(changed);
    sight->shown = window.IsShown();
    sight->seen = sight->shown;
    window.Bind(wxEVT_SHOW, [sight](wxShowEvent& event) {
        sight->shown = event.IsShown();
        // Shown again, a window is no longer covered or minimised until its
        // events say so (a hidden one gets none).
        if (sight->shown) sight->covered = false;
        sight->Update();
        event.Skip();
    });
    window.Bind(wxEVT_ICONIZE, [sight](wxIconizeEvent& event) {
        sight->minimised = event.IsIconized();
        sight->Update();
        event.Skip();
    });
    FollowCover(window, [sight](bool covered) {
        sight->covered = covered;
        sight->Update();
    });
}
