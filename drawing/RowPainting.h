// Puts a picture held as rows of bytes (PixelSurface::kOff or kOn, one per
// device pixel, Stride() bytes from one row to the next) onto a window or a
// device context, a band of rows at a time: the paint paths that
// PixelPainter and BarPainter share. GUI thread only.
//
// Where the platform allows, no full-size colour conversion is made: on GTK 3
// the bytes are a cairo A8 mask for green over black, on Windows an 8-bit DIB
// whose palette maps 0 to black and 0xFF to green. Elsewhere a bitmap is
// rebuilt from the rows once per new picture.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>

class RowPainting {
public:
    // Painting goes in bands of at most this many rows: cairo hands each mask
    // to the X server through a shared-memory pool that grows to the largest
    // upload and stays that large, and a bar picture's rows are made one band
    // at a time.
    static constexpr int kBandRows = 64;

    // `rows` rows of the picture from row `top` (rows <= kBandRows), Stride()
    // bytes apart; valid until the next call.
    using RowsAt = std::function<const std::uint8_t*(int top, int rows)>;

    // Bytes from one row to the next for `width` pixels: a multiple of 4, as
    // cairo's A8 surfaces and Windows DIBs want.
    static constexpr int StrideFor(int width) { return (width + 3) / 4 * 4; }

    // The picture is width x height device pixels from now on; nothing is
    // painted while either is 0.
    void SetSize(int width, int height);
    // The picture's rows changed: a bitmap made from them is stale.
    void Changed() { bitmapCurrent = false; }
    // No picture any more; the bitmap's memory goes back.
    void Clear();

    int Width() const { return width; }
    int Height() const { return height; }
    int Stride() const { return stride; }

    // The part of `area` (window coordinates) that the picture covers, at
    // `devicePerUnit` of its pixels per unit of the window's coordinates
    // (drawing/WindowScale.h); empty while there is no picture.
    wxRect Covered(const wxRect& area, double devicePerUnit) const;

    // Draws the picture's rows that `area` (window coordinates) shows at
    // (0, 0) of `dc`.
    void Paint(wxDC& dc, const wxRect& area, double devicePerUnit, const RowsAt& rowsAt);
    // From `window`'s paint handler: draws the picture over the window's
    // update region. On GTK 3 it draws straight into the native paint
    // context, without building a paint DC (which looks up the window's
    // theme font and colours on every paint); elsewhere through a wxPaintDC,
    // which the paint handler must create on some platforms.
    void PaintWindow(wxWindow& window, double devicePerUnit, const RowsAt& rowsAt);

private:
    // The picture's rows that `block` (window coordinates) shows: [first, end).
    void RowsOf(const wxRect& block, double devicePerUnit, int& first, int& end) const;

    int width = 0;
    int height = 0;
    int stride = 0;
    wxBitmap bitmap;  // built from the rows where the toolkit needs one
    bool bitmapCurrent = false;
    double bitmapScale = 1.0;  // the devicePerUnit `bitmap` was built for
};
