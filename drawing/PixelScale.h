// Device pixels per logical pixel of a picture, and the one conversion from
// the logical pixels that the pictures' geometry is written in to the device
// pixels that they are drawn in.
//
// Logical pixels are those of a display at 100 % (96 DPI): the screen is 450
// of them high, the graticule every 50. On a display at 200 % (GTK's scale
// factor 2, or Windows at 192 DPI) a picture is drawn on twice as many device
// pixels in each direction, so it is as sharp as the display, and a line that
// is one logical pixel wide covers factor device pixels. At factor 1 both
// units are the same and every conversion below returns its argument.
#pragma once

#include <algorithm>
#include <cmath>

struct PixelScale {
    // Device pixels per logical pixel: 1 at 100 %, 2 at 200 %, 1.5 at 150 %.
    double factor = 1.0;

    // A toolkit's factor made safe to compute with: a factor that is not a
    // number, not positive or beyond 8 (no display has one) is taken as the
    // nearest of 1 and 8.
    static PixelScale Of(double value) {
        if (!(value > 0.0)) return PixelScale{1.0};
        return PixelScale{std::min(value, 8.0)};
    }

    // A logical coordinate or length in device pixels, rounded to the
    // nearest (halves away from zero).
    int ToDevice(int logical) const { return static_cast<int>(std::lround(logical * factor)); }
    // Device pixels of a line one logical pixel wide: at least one.
    int Weight() const { return std::max(1, static_cast<int>(std::lround(factor))); }

    bool operator==(const PixelScale& other) const { return factor == other.factor; }
    bool operator!=(const PixelScale& other) const { return factor != other.factor; }
};
