// Windows: the rows are an 8-bit top-down DIB (rows padded to 4 bytes, as
// DIBs are) painted with StretchDIBits at its own size through a palette
// whose entry 0 is black and entry 0xFF green. There is no native paint
// context to draw into without a paint DC.
#include <wx/msw/wrapwin.h>

#include <algorithm>
#include <cmath>

#include "drawing/PixelSurface.h"
#include "drawing/RowPaintingPort.h"

bool rowport::PaintWindow(wxWindow&, const RowPainting::RowsAt&, int, int, int, int, double, const wxRect&) {
    return false;
}

bool rowport::PaintDC(wxDC& dc, const RowPainting::RowsAt& rowsAt, int width, int, int firstRow, int endRow,
                      double devicePerUnit, const wxRect&) {
    HDC hdc = static_cast<HDC>(dc.GetHDC());
    if (hdc == nullptr) return false;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = 256;
    info.colours[PixelSurface::kOn].rgbGreen = 0xFF;  // every other entry black
    // Each DIB is a band of the painted rows; at the window's own scale (one
    // pixel of the picture per unit, as Windows' coordinates are the
    // display's pixels) copied whole at its own size.
    for (int bandTop = firstRow; bandTop < endRow; bandTop += RowPainting::kBandRows) {
        const int rows = std::min(RowPainting::kBandRows, endRow - bandTop);
        info.header.biHeight = -rows;  // negative: rows run top-down
        const int top = static_cast<int>(std::lround(bandTop / devicePerUnit));
        const int bottom = static_cast<int>(std::lround((bandTop + rows) / devicePerUnit));
        StretchDIBits(hdc, 0, top, static_cast<int>(std::lround(width / devicePerUnit)), bottom - top, 0, 0, width, rows,
                      rowsAt(bandTop, rows), reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    }
    return true;
}
