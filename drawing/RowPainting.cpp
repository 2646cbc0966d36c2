/*
 * Paints a picture supplied as rows of bytes onto a window or device context, limited to the part
 * that needs redrawing. PaintWindow offers the work to the platform's port first and otherwise
 * opens a paint DC and goes through Paint, which tries the port's DC path before falling back to a
 * cached bitmap. SetSize must come before painting, since an empty picture covers nothing.
 */
#include "drawing/RowPainting.h"

#include <wx/dcclient.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>

#include "drawing/PixelSurface.h"
#include "drawing/RowPaintingPort.h"

// The platform's own paths (RowPaintingPort.h) come first; the portable one
// builds a wxImage and a wxBitmap once per new picture.

void RowPainting::SetSize(int newWidth, int newHeight) {
    width = std::max(0, newWidth);
    height = std::max(0, newHeight);
    stride = StrideFor(width);
    bitmapCurrent = false;
}

void RowPainting::Clear() {
    SetSize(0, 0);
    // SetSize only marks the bitmap stale; replacing it is what lets its memory go.
    bitmap = wxBitmap();
}

wxRect RowPainting::Covered(const wxRect& area, double devicePerUnit) const {
    // Written as a negation so that a NaN scale is rejected along with zero and negative ones.
    if (width <= 0 || height <= 0 || !(devicePerUnit > 0.0)) return wxRect();
    // Rounded up so a partly covered last unit counts: 101 pixels at 2.0 cover 51 units.
    const int coveredWidth = static_cast<int>(std::ceil(width / devicePerUnit));
    const int coveredHeight = static_cast<int>(std::ceil(height / devicePerUnit));
    return area.Intersect(wxRect(0, 0, coveredWidth, coveredHeight));
}

void RowPainting::RowsOf(const wxRect& block, double devicePerUnit, int& first, int& end) const {
    // Rounds outwards to include partly shown rows: at 1.5, y 1 and height 2 give [1, 5).
    first = std::clamp(static_cast<int>(std::floor(block.y * devicePerUnit)), 0, height);
    end = std::clamp(static_cast<int>(std::ceil((block.y + block.height) * devicePerUnit)), first, height);
}

void RowPainting::PaintWindow(wxWindow& window, double devicePerUnit, const RowsAt& rowsAt) {
    const wxRect block = Covered(window.GetUpdateRegion().GetBox(), devicePerUnit);
    int first = 0, end = 0;
    if (!block.IsEmpty()) RowsOf(block, devicePerUnit, first, end);
    // Called even for an empty block, with first == end.
    if (rowport::PaintWindow(window, rowsAt, width, stride, first, end, devicePerUnit, block)) return;
    wxPaintDC dc(&window);
    if (!block.IsEmpty()) Paint(dc, block, devicePerUnit, rowsAt);
}

void RowPainting::Paint(wxDC& dc, const wxRect& area, double devicePerUnit, const RowsAt& rowsAt) {
    const wxRect block = Covered(area, devicePerUnit);
    if (block.IsEmpty()) return;
    // Whole rows of the picture from the block's first: [firstRow, endRow).
    int firstRow = 0, endRow = 0;
    RowsOf(block, devicePerUnit, firstRow, endRow);
    if (firstRow >= endRow) return;
    if (rowport::PaintDC(dc, rowsAt, width, stride, firstRow, endRow, devicePerUnit, block)) return;
    // The bitmap holds the whole picture, not just this block's rows, so later paints of other
    // areas can reuse it.
    if (!bitmapCurrent || bitmapScale != devicePerUnit) {
        wxImage image(width, height, false);
        unsigned char* out = image.GetData();
        for (int bandTop = 0; bandTop < height; bandTop += kBandRows) {
            const int rows = std::min(kBandRows, height - bandTop);
            // Used up before the next call, which may invalidate it.
            const std::uint8_t* band = rowsAt(bandTop, rows);
            for (int k = 0; k < rows; ++k) {
                const std::uint8_t* row = band + static_cast<std::size_t>(k) * static_cast<std::size_t>(stride);
                for (int x = 0; x < width; ++x) {
                    *out++ = 0;
                    *out++ = row[x];  // 0 or 0xFF: black or green
                    *out++ = 0;
                }
            }
        }
        // A bitmap that knows its scale is drawn at its pixels' own size.
        bitmap = wxBitmap(image, wxBITMAP_SCREEN_DEPTH, devicePerUnit);
        bitmapCurrent = true;
        bitmapScale = devicePerUnit;
    }
    dc.DrawBitmap(bitmap, 0, 0, false);
}
