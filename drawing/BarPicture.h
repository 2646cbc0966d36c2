// A picture of bars standing on its bottom edge, green on black, kept as the
// top row of each device column instead of as pixels. A spectrum's bars are
// all such a picture is, and as pixels one tall bar touches every row, so
// every page of the picture's memory; its tops are one int per column
// (docs/performance.md has what that saves).
//
// Not thread-safe: its owner's lock guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "drawing/PixelSurface.h"

class BarPicture {
public:
    // width x height device pixels, no bars.
    void Reset(int width, int height);
    int Width() const { return width; }
    int Height() const { return height; }

    // Device column x is green from row `top` to the bottom edge (all of it
    // at 0 or less, none of it at Height() or more). Columns outside the
    // picture are ignored.
    void SetTop(int x, int top);
    // Height() for a column without a bar or outside the picture.
    int Top(int x) const;

    // Rows [first, first + count) of the picture into `out`, one row every
    // `stride` bytes: kOn where a bar covers the pixel, kOff elsewhere;
    // Width() bytes of each row are written, rows outside the picture black.
    // A row is the one above it plus the bars that start on it, so after the
    // first row of a call each costs a copy (a paint that cannot draw the
    // bars as rectangles makes whole pictures of rows).
    void Rows(int first, int count, std::uint8_t* out, std::size_t stride);
    // The picture as pixels: `surface` takes its size and its pixels.
    void DrawOn(PixelSurface& surface) const;

private:
    // Sorts the columns by their tops when a top changed since the last sort.
    void Index();

    int width = 0;
    int height = 0;
    std::vector<int> tops;  // per device column, in [0, height]
    // The columns in order of their tops: those whose bar starts on row y are
    // byTop[startOf[y]] to byTop[startOf[y + 1] - 1]. Valid unless `sorted`
    // is false.
    std::vector<int> byTop;
    std::vector<int> startOf;
    bool sorted = false;
};
