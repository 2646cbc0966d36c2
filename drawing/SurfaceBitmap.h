// Paints a PixelSurface onto a window. GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>

#include <cstdint>
#include <vector>

#include "drawing/PixelSurface.h"

class SurfaceBitmap {
public:
    // Takes a copy of the surface's `width` x `height` block at the origin
    // when `version` differs from the one last taken (or the size changed).
    // The caller holds the surface's lock; the copy is a plain memory copy.
    void Update(const PixelSurface& surface, int width, int height, unsigned version);
    // Draws the last copy at (0, 0).
    void Paint(wxDC& dc);

private:
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
    int width = 0;
    int height = 0;
    unsigned copiedVersion = 0;
    bool copied = false;
    wxBitmap bitmap;  // built from `pixels` where the toolkit needs one
    bool bitmapCurrent = false;
};
