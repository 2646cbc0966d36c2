#include "drawing/RowPainting.h"

#include <wx/dcclient.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>

#include "drawing/PixelSurface.h"

// Platform-specific painting of the rows:
// - GTK 3: every device context draws through cairo; the rows are handed to
//   cairo as an A8 surface and used as the mask of a green source over a
//   black fill, so neither a bitmap nor a 32-bit picture is ever built (the
//   X server receives a quarter of the bytes of an RGB picture).
// - Windows: the rows are an 8-bit top-down DIB (rows padded to 4 bytes, as
//   DIBs are) painted with StretchDIBits at its own size through a palette
//   whose entry 0 is black and entry 0xFF green.
// - Anything else: a wxImage and a wxBitmap are built once per new picture.
#if defined(__WXGTK3__) && defined(OSC_HAVE_CAIRO)
#include <cairo.h>
#include <wx/graphics.h>
#define ROW_PAINT_CAIRO 1
#elif defined(__WXMSW__)
#include <wx/msw/wrapwin.h>
#define ROW_PAINT_DIB 1
#endif

namespace {
#ifdef ROW_PAINT_CAIRO
// Rows [firstRow, endRow) shown in `block` (window coordinates): a black
// fill, then green through the bytes as an A8 mask (kOn, 0xFF, is full
// coverage: exactly green; kOff leaves the black), a band at a time. The mask
// carries the picture's device scale, so at the window's own scale cairo maps
// its pixels 1:1 onto the display's, without filtering (GTK's scales are
// whole numbers, so the bands' edges fall on device pixels).
void PaintMask(cairo_t* cr, const RowPainting::RowsAt& rowsAt, int width, int stride, int firstRow, int endRow,
               double devicePerUnit, const wxRect& block) {
    cairo_save(cr);
    cairo_rectangle(cr, block.x, block.y, block.width, block.height);
    cairo_clip(cr);
    for (int top = firstRow; top < endRow; top += RowPainting::kBandRows) {
        const int rows = std::min(RowPainting::kBandRows, endRow - top);
        cairo_surface_t* mask = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(rowsAt(top, rows)),
                                                                    CAIRO_FORMAT_A8, width, rows, stride);
        cairo_surface_set_device_scale(mask, devicePerUnit, devicePerUnit);
        cairo_save(cr);
        cairo_rectangle(cr, block.x, top / devicePerUnit, block.width, rows / devicePerUnit);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.0, 1.0, 0.0);
        cairo_mask_surface(cr, mask, 0, top / devicePerUnit);
        cairo_restore(cr);
        cairo_surface_destroy(mask);
    }
    cairo_restore(cr);
}
#endif
}  // namespace

void RowPainting::SetSize(int newWidth, int newHeight) {
    width = std::max(0, newWidth);
    height = std::max(0, newHeight);
    stride = StrideFor(width);
    bitmapCurrent = false;
}

void RowPainting::Clear() {
    SetSize(0, 0);
    bitmap = wxBitmap();
}

wxRect RowPainting::Covered(const wxRect& area, double devicePerUnit) const {
    if (width <= 0 || height <= 0 || !(devicePerUnit > 0.0)) return wxRect();
    const int coveredWidth = static_cast<int>(std::ceil(width / devicePerUnit));
    const int coveredHeight = static_cast<int>(std::ceil(height / devicePerUnit));
    return area.Intersect(wxRect(0, 0, coveredWidth, coveredHeight));
}

void RowPainting::RowsOf(const wxRect& block, double devicePerUnit, int& first, int& end) const {
    first = std::clamp(static_cast<int>(std::floor(block.y * devicePerUnit)), 0, height);
    end = std::clamp(static_cast<int>(std::ceil((block.y + block.height) * devicePerUnit)), first, height);
}

void RowPainting::PaintWindow(wxWindow& window, double devicePerUnit, const RowsAt& rowsAt) {
    const wxRect block = Covered(window.GetUpdateRegion().GetBox(), devicePerUnit);
#ifdef ROW_PAINT_CAIRO
    // The paint context GTK hands to the draw signal, which a wxPaintDC
    // would wrap; it is clipped to the update region already.
    if (cairo_t* cr = window.GTKPaintContext()) {
        if (block.IsEmpty()) return;
        if (cairo_format_stride_for_width(CAIRO_FORMAT_A8, width) == stride) {
            int first = 0, end = 0;
            RowsOf(block, devicePerUnit, first, end);
            if (first < end) PaintMask(cr, rowsAt, width, stride, first, end, devicePerUnit, block);
            return;
        }
    }
#endif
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
#ifdef ROW_PAINT_CAIRO
    wxGraphicsContext* context = dc.GetGraphicsContext();
    auto* cr = context != nullptr ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
    if (cr != nullptr && cairo_format_stride_for_width(CAIRO_FORMAT_A8, width) == stride) {
        PaintMask(cr, rowsAt, width, stride, firstRow, endRow, devicePerUnit, block);
        return;
    }
#endif
#ifdef ROW_PAINT_DIB
    if (HDC hdc = static_cast<HDC>(dc.GetHDC())) {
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
        // Each DIB is a band of the painted rows; at the window's own scale
        // (one pixel of the picture per unit, as Windows' coordinates are the
        // display's pixels) copied whole at its own size.
        for (int bandTop = firstRow; bandTop < endRow; bandTop += kBandRows) {
            const int rows = std::min(kBandRows, endRow - bandTop);
            info.header.biHeight = -rows;  // negative: rows run top-down
            const int top = static_cast<int>(std::lround(bandTop / devicePerUnit));
            const int bottom = static_cast<int>(std::lround((bandTop + rows) / devicePerUnit));
            StretchDIBits(hdc, 0, top, static_cast<int>(std::lround(width / devicePerUnit)), bottom - top, 0, 0, width,
                          rows, rowsAt(bandTop, rows), reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                          SRCCOPY);
        }
        return;
    }
#endif
    if (!bitmapCurrent || bitmapScale != devicePerUnit) {
        wxImage image(width, height, false);
        unsigned char* out = image.GetData();
        for (int bandTop = 0; bandTop < height; bandTop += kBandRows) {
            const int rows = std::min(kBandRows, height - bandTop);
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
