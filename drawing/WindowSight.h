// Whether a top-level window can be seen: shown, not minimised (window
// managers report a window on another workspace the same way) and, where the
// platform says so, not wholly covered by other windows. GUI thread only.
#pragma once

#include <functional>

class wxTopLevelWindow;

namespace windowsight {

// Calls `changed` with the new answer whenever it changes, from the window's
// own events (the window counts as seen until one says otherwise). The
// window must outlive its events, as for any handler bound to it.
void Follow(wxTopLevelWindow& window, std::function<void(bool seen)> changed);

// The platform's part, defined once per port: calls `changed` with true when
// the window becomes wholly covered by others and false when any of it shows
// again; a platform that does not say never calls it.
void FollowCover(wxTopLevelWindow& window, std::function<void(bool covered)> changed);

}  // namespace windowsight
