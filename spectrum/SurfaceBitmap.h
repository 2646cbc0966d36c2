// A bitmap that mirrors a PixelSurface for painting. GUI thread only.
#pragma once

#include <wx/bitmap.h>

#include "acquisition/PixelSurface.h"

class SurfaceBitmap {
public:
    // Brings the bitmap up to the surface's `width` x `height` block at the
    // origin when `version` differs from the one last copied (or the size
    // changed); otherwise keeps it. The caller holds the surface's lock.
    void Update(const PixelSurface& surface, int width, int height, unsigned version);
    const wxBitmap& Bitmap() const { return bitmap; }

private:
    wxBitmap bitmap;
    unsigned copiedVersion = 0;
    bool copied = false;
};
