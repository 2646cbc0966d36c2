// Paints a PixelSurface, or a BarPicture, onto a window. GUI thread only.
//
// Update takes a copy of the surface (one byte per pixel) under the caller's
// lock; Paint draws the copy without a full-size colour conversion where the
// platform allows: on GTK 3 the bytes are a cairo A8 mask for green over
// black, on Windows an 8-bit DIB whose palette maps 0 to black and 0xFF to
// green. Elsewhere a bitmap is rebuilt from the copy once per new picture.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include <cstdint>
#include <vector>

#include "drawing/BarPicture.h"
#include "drawing/PixelSurface.h"

class SurfaceBitmap {
public:
    // Takes a copy of the surface's `width` x `height` block at the origin
    // when `version` differs from the one last taken (or the size changed);
    // pixels beyond the surface come out black. Only rows from `firstRow` up
    // to, not including, `endRow` are copied when the size is unchanged and
    // the caller knows the rest is as last taken (the whole block otherwise).
    // The caller holds the surface's lock; the copy is a plain memory copy.
    void Update(const PixelSurface& surface, int width, int height, unsigned version);
    void Update(const PixelSurface& surface, int width, int height, unsigned version, int firstRow, int endRow);
    // The same, copying only the pixels within `boxes` (in the surface's
    // pixels, clipped to the copy) when the size is unchanged and the caller
    // knows the rest is as last taken.
    void Update(const PixelSurface& surface, int width, int height, unsigned version,
                const std::vector<PixelBox>& boxes);
    // Takes a copy of a bar picture (its columns' tops, not its pixels) when
    // `version` differs from the one last taken. On GTK 3 the paint draws the
    // bars as rectangles; elsewhere it makes the rows it draws from the tops,
    // a band at a time. A later Update from a surface copies that surface
    // whole. The caller holds the picture's lock.
    void Update(const BarPicture& bars, unsigned version);
    // Draws the last copy at (0, 0); only `area` (in the window's client
    // coordinates, typically the update region's box) needs to be drawn.
    // `devicePerUnit`: the copy's pixels per unit of the window's coordinates
    // (drawing/WindowScale.h): at 2 on GTK's scale factor 2, each pixel of
    // the copy is one pixel of the display, not stretched.
    void Paint(wxDC& dc, double devicePerUnit = 1.0);
    void Paint(wxDC& dc, const wxRect& area, double devicePerUnit = 1.0);
    // From `window`'s paint handler: draws the last copy (if any) over the
    // window's update region. On GTK 3 it draws straight into the native
    // paint context, without building a paint DC (which looks up the
    // window's theme font and colours on every paint); elsewhere through a
    // wxPaintDC, which the paint handler must create on some platforms.
    void PaintWindow(wxWindow& window, double devicePerUnit = 1.0);

    int Width() const { return width; }
    int Height() const { return height; }
    // Bytes from one row of the copy to the next: a multiple of 4, as cairo's
    // A8 surfaces and Windows DIBs want.
    int Stride() const { return stride; }
    // The copy of a surface, Stride() * Height() bytes (kOff or kOn; padding
    // is kOff); empty while the copy is of a bar picture.
    const std::uint8_t* Data() const { return pixels.data(); }

private:
    // Starts taking the copy of `version`: false when there is nothing to
    // take (no size, or that version taken already); `whole` tells that the
    // copy was made afresh (a new size, the first copy) and must be taken whole.
    bool Prepare(int width, int height, unsigned version, bool& whole);
    // Copies rows [firstRow, endRow) whole, black rows only where needed.
    void CopyRows(const PixelSurface& surface, int firstRow, int endRow);
    // The part of `area` (window coordinates) that the copy covers; empty
    // before the first copy.
    wxRect Covered(const wxRect& area, double devicePerUnit) const;
    // The copy's rows that `block` (window coordinates) shows: [first, end).
    void RowsOf(const wxRect& block, double devicePerUnit, int& first, int& end) const;
    // `rows` rows of the copy from row `top`, Stride() bytes apart: the
    // surface's copy itself, or a bar picture's rows made in `band` (at most
    // kBandRows of them).
    const std::uint8_t* RowsAt(int top, int rows);

    // Painting goes in bands of at most this many rows: cairo hands each mask
    // to the X server through a shared-memory pool that grows to the largest
    // upload and stays that large (a whole 1600 x 880 picture: 1.4 MB more
    // resident), and a bar picture's rows are made one band at a time.
    static constexpr int kBandRows = 64;

    // Zeroed storage: rows that stay black are never written, so a mostly
    // black picture (a spectrum) leaves most of the copy untouched.
    std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>> pixels;
    std::vector<bool> rowLit;                                           // the copy's row y holds a green pixel
    std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>> blackRow;  // width kOff bytes, to compare with
    int width = 0;
    int height = 0;
    int stride = 0;
    unsigned copiedVersion = 0;
    bool copied = false;
    bool ofBars = false;  // the copy is `bars`, not `pixels`
    BarPicture bars;
    std::vector<std::uint8_t> band;  // kBandRows rows of a bar picture, made for painting
    wxBitmap bitmap;  // built from `pixels` where the toolkit needs one
    bool bitmapCurrent = false;
    double bitmapScale = 1.0;  // the devicePerUnit `bitmap` was built for
};
