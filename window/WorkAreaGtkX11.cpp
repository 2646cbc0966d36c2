// The work area on X11 (see WorkAreaGtk.h).
#include "window/WorkAreaGtk.h"

#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace {

long long Overlap(const GdkRectangle& a, const wxRect& b) {
    const long long w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const long long h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

long long DistanceSquared(const GdkRectangle& a, int x, int y) {
    const long long dx = std::max({a.x - x, 0, x - (a.x + a.width - 1)});
    const long long dy = std::max({a.y - y, 0, y - (a.y + a.height - 1)});
    return dx * dx + dy * dy;
}

}  // namespace

// The monitor holding most of the window, by the rectangle wx keeps for it
// (for a hidden window, where it will be shown), or the one nearest its
// centre where it lies on none. Every rule that sizes a window asks this one
// question, so a window across two monitors counts as on the same one
// whether it was moved or resized there.
//
// GDK gives each monitor's work area where the window manager publishes one
// per monitor (_GTK_WORKAREAS_D*, mutter); where it publishes only the
// screen's _NET_WORKAREA (metacity, most others), GDK applies that to the
// primary monitor alone and gives the others whole. (The EWMH work area is
// one rectangle for all monitors: applied to a secondary monitor it would
// take away the room of a bar that lies on another.)
wxRect workarea::OnX11(wxTopLevelWindow* window) {
    GdkDisplay* display = gdk_display_get_default();
    const int count = gdk_display_get_n_monitors(display);
    const wxRect rect(window->GetPosition(), window->GetSize());
    const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
    GdkMonitor* best = nullptr;
    long long bestOverlap = 0;
    long long bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle geometry;
        gdk_monitor_get_geometry(monitor, &geometry);
        const long long overlap = Overlap(geometry, rect);
        const long long distance = DistanceSquared(geometry, centre.x, centre.y);
        if (best == nullptr || overlap > bestOverlap || (overlap == bestOverlap && distance < bestDistance)) {
            best = monitor;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    if (best == nullptr) best = gdk_display_get_primary_monitor(display);
    if (best == nullptr) return wxRect(0, 0, 0, 0);
    GdkRectangle area;
    gdk_monitor_get_workarea(best, &area);
    return wxRect(area.x, area.y, area.width, area.height);
}
