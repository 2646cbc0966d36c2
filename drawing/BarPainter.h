// Paints a copy of a BarPicture onto a window. GUI thread only.
//
// Update copies the picture's tops, not its pixels, and always whole (one
// int per device column). On GTK 3 the paint draws the bars as rectangles;
// elsewhere it makes the rows it paints from the tops, a band at a time, and
// draws them through drawing/RowPainting.h.
#pragma once

#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include <cstdint>
#include <vector>

#include "drawing/BarPicture.h"
#include "drawing/RowPainting.h"

class BarPainter {
public:
    // Takes a copy of `bars` when `version` differs from the one last taken
    // (or the size changed). The caller holds the picture's lock.
    void Update(const BarPicture& bars, unsigned version);
    // Drops the copy and gives its memory back (while another picture is
    // shown); nothing is painted until the next Update.
    void Release();

    // As PixelPainter's: the last copy at (0, 0), `area` in the window's
    // client coordinates, `devicePerUnit` of the copy's pixels per unit.
    void Paint(wxDC& dc, const wxRect& area, double devicePerUnit = 1.0);
    void PaintWindow(wxWindow& window, double devicePerUnit = 1.0);

    int Width() const { return painting.Width(); }
    int Height() const { return painting.Height(); }

private:
    // Rows of the copy made in `band` for painting.
    const std::uint8_t* RowsAt(int top, int count);
    RowPainting::RowsAt RowSource();

    BarPicture bars;
    std::vector<std::uint8_t> band;  // RowPainting::kBandRows rows, made for painting
    unsigned copiedVersion = 0;
    bool copied = false;
    RowPainting painting;
};
