// Other ports: wx says nothing about covered windows, so a shown window that
// is not minimised counts as seen.
#include "window/WindowSight.h"

void windowsight::FollowCover(wxTopLevelWindow&, std::function<void(bool)>) {}
