// A window's scale as the toolkit reports it, and the conversions between the
// window's own coordinates, logical pixels and the device pixels that the
// pictures are drawn in. GUI thread only.
//
// wx's window coordinates are logical pixels on GTK (which scales them by
// the window's scale factor itself) and device pixels on Windows (where a
// per-monitor DPI-aware program lays itself out with FromDIP). So:
//   logical = window.ToDIP(window units)   (the same on GTK)
//   device  = logical * DrawingScale(window).factor
#pragma once

#include <wx/gdicmn.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>

#include "drawing/PixelScale.h"
#include "drawing/PixelSurface.h"

namespace windowscale {

// Device pixels per logical pixel where `window` is shown now: GTK's scale
// factor of its monitor, or on Windows its monitor's DPI / 96.
inline PixelScale DrawingScale(const wxWindow& window) { return PixelScale::Of(window.GetDPIScaleFactor()); }

// The window's size in logical pixels.
inline wxSize LogicalSize(const wxWindow& window) { return window.ToDIP(window.GetSize()); }
// A point in the window's client coordinates in logical pixels.
inline wxPoint LogicalPoint(const wxWindow& window, const wxPoint& client) { return window.ToDIP(client); }

// Device pixels of a picture drawn at `picture` per unit of the window's
// coordinates: 1 while the picture is at the window's own scale on Windows,
// the scale itself on GTK.
inline double DevicePerUnit(const wxWindow& window, PixelScale picture) {
    const double unitsPerLogical = window.GetDPIScaleFactor() / window.GetContentScaleFactor();
    return unitsPerLogical > 0.0 ? picture.factor / unitsPerLogical : picture.factor;
}

// The smallest rectangle of window coordinates that covers `box` (device
// pixels of a picture at `devicePerUnit` device pixels per unit).
inline wxRect WindowRect(const PixelBox& box, double devicePerUnit) {
    if (box.Empty() || !(devicePerUnit > 0.0)) return wxRect();
    const int x0 = static_cast<int>(std::floor(box.x0 / devicePerUnit));
    const int y0 = static_cast<int>(std::floor(box.y0 / devicePerUnit));
    const int x1 = static_cast<int>(std::ceil(box.x1 / devicePerUnit));
    const int y1 = static_cast<int>(std::ceil(box.y1 / devicePerUnit));
    return wxRect(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

}  // namespace windowscale
