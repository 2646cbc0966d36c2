// The part of a picture that changed since it was last taken, as one box per
// strip of kStripWidth columns, in the picture's own (logical) pixels.
//
// A spectrum picture changes in many columns at once, each by a little (the
// tops of the bars), so one box around all of it would be most of the
// picture; a box per strip stays close to what changed while giving the
// toolkit at most Width() / kStripWidth rectangles to copy and repaint.
//
// Not thread-safe: its owner's lock guards it.
#pragma once

#include <vector>

#include "drawing/PixelSurface.h"

class ChangedArea {
public:
    static constexpr int kStripWidth = 32;

    // A picture of width x height pixels, nothing changed yet.
    void Reset(int width, int height);
    // The pixels of `box` changed (clipped to the picture).
    void Add(const PixelBox& box);
    // Every pixel changed.
    void AddAll() { Add(PixelBox{0, 0, width, height}); }
    // The changed boxes (none empty, in strip order), after which nothing
    // counts as changed.
    std::vector<PixelBox> Take();
    bool Empty() const;

private:
    int width = 0;
    int height = 0;
    std::vector<PixelBox> strips;  // strip k covers columns [k * kStripWidth, (k + 1) * kStripWidth)
};
