// Paints a copy of a PixelSurface onto a window. GUI thread only.
//
// Update takes a copy of the surface (one byte per pixel) under the caller's
// lock; the paint draws the copy through drawing/RowPainting.h.
#pragma once

#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include <cstdint>
#include <vector>

#include "drawing/PixelSurface.h"
#include "drawing/RowPainting.h"

class PixelPainter {
public:
    // Takes a copy of the surface's `width` x `height` block at the origin
    // when `version` differs from the one last taken (or the size changed);
    // pixels beyond the surface come out black. Only rows from `firstRow` up
    // to, not including, `endRow` are copied when the size is unchanged and
    // the caller knows the rest is as last taken (the whole block otherwise:
    // the first copy, a new size, the first copy after Release()). The caller
    // holds the surface's lock; the copy is a plain memory copy.
    void Update(const PixelSurface& surface, int width, int height, unsigned version);
    void Update(const PixelSurface& surface, int width, int height, unsigned version, int firstRow, int endRow);
    // Drops the copy and gives its memory back (while another picture is
    // shown); nothing is painted until the next Update.
    void Release();

    // Draws the last copy at (0, 0); only `area` (in the window's client
    // coordinates, typically the update region's box) needs to be drawn.
    // `devicePerUnit`: the copy's pixels per unit of the window's coordinates
    // (drawing/WindowScale.h): at 2 on GTK's scale factor 2, each pixel of
    // the copy is one pixel of the display, not stretched.
    void Paint(wxDC& dc, const wxRect& area, double devicePerUnit = 1.0);
    // From `window`'s paint handler: draws the last copy (if any) over the
    // window's update region (see RowPainting::PaintWindow).
    void PaintWindow(wxWindow& window, double devicePerUnit = 1.0);

    int Width() const { return painting.Width(); }
    int Height() const { return painting.Height(); }
    // Bytes from one row of the copy to the next: a multiple of 4.
    int Stride() const { return painting.Stride(); }
    // The copy, Stride() * Height() bytes (kOff or kOn; padding is kOff).
    const std::uint8_t* Data() const { return pixels.data(); }

private:
    // Copies rows [firstRow, endRow) whole, black rows only where needed.
    void CopyRows(const PixelSurface& surface, int firstRow, int endRow);
    RowPainting::RowsAt RowSource() const;

    // Zeroed storage: rows that stay black are never written, so a mostly
    // black picture (a spectrum's history) leaves most of the copy untouched.
    std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>> pixels;
    std::vector<bool> rowLit;                                           // the copy's row y holds a green pixel
    std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>> blackRow;  // width kOff bytes, to compare with
    unsigned copiedVersion = 0;
    bool copied = false;
    RowPainting painting;
};
