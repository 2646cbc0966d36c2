#include "drawing/SurfaceBitmap.h"

#include <wx/dcclient.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Platform-specific painting of the one-byte-per-pixel copy:
// - GTK 3: every device context draws through cairo; the copy is handed to
//   cairo as an A8 surface and used as the mask of a green source over a
//   black fill, so neither a bitmap nor a 32-bit picture is ever built (the
//   X server receives a quarter of the bytes of an RGB picture).
// - Windows: the copy is an 8-bit top-down DIB (rows padded to 4 bytes, as
//   DIBs are) painted with StretchDIBits at its own size through a palette
//   whose entry 0 is black and entry 0xFF green.
// - Anything else: a wxImage and a wxBitmap are built once per new picture.
#if defined(__WXGTK3__) && defined(OSC_HAVE_CAIRO)
#include <cairo.h>
#include <wx/graphics.h>
#define SURFACE_PAINT_CAIRO 1
#elif defined(__WXMSW__)
#include <wx/msw/wrapwin.h>
#define SURFACE_PAINT_DIB 1
#endif

namespace {
constexpr int RowStride(int width) { return (width + 3) / 4 * 4; }

#ifdef SURFACE_PAINT_CAIRO
// Rows [firstRow, endRow) of a copy, shown in `block` (window coordinates):
// a black fill, then green through the bytes as an A8 mask (kOn, 0xFF, is
// full coverage: exactly green; kOff leaves the black), `bandRows` rows at a
// time from `rowsAt(top, rows)`. The mask carries the copy's device scale, so
// at the window's own scale cairo maps its pixels 1:1 onto the display's,
// without filtering (GTK's scales are whole numbers, so the bands' edges fall
// on device pixels).
template <class RowsAt>
void PaintMask(cairo_t* cr, RowsAt rowsAt, int width, int stride, int firstRow, int endRow, int bandRows,
               double devicePerUnit, const wxRect& block) {
    cairo_save(cr);
    cairo_rectangle(cr, block.x, block.y, block.width, block.height);
    cairo_clip(cr);
    for (int top = firstRow; top < endRow; top += bandRows) {
        const int rows = std::min(bandRows, endRow - top);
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

// A bar picture shown in `block` (window coordinates): a black fill, then one
// green rectangle per run of device columns with the same top. Pixel-aligned
// rectangles are exact without antialiasing, and cairo hands them to the X
// server as a list of boxes: no mask is made or uploaded (at 60 pictures a
// second per spectrum window, making and uploading the mask was the largest
// part of the paint handler's own time).
void PaintBars(cairo_t* cr, const BarPicture& bars, double devicePerUnit, const wxRect& block) {
    cairo_save(cr);
    cairo_rectangle(cr, block.x, block.y, block.width, block.height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const int height = bars.Height();
    const int first = std::clamp(static_cast<int>(std::floor(block.x * devicePerUnit)), 0, bars.Width());
    const int end = std::clamp(static_cast<int>(std::ceil((block.x + block.width) * devicePerUnit)), first, bars.Width());
    for (int x = first; x < end;) {
        const int top = bars.Top(x);
        int next = x + 1;
        while (next < end && bars.Top(next) == top) ++next;
        if (top < height) {
            cairo_rectangle(cr, x / devicePerUnit, top / devicePerUnit, (next - x) / devicePerUnit,
                            (height - top) / devicePerUnit);
        }
        x = next;
    }
    cairo_set_source_rgb(cr, 0.0, 1.0, 0.0);
    cairo_fill(cr);
    cairo_restore(cr);
}
#endif
}  // namespace

void SurfaceBitmap::Update(const PixelSurface& surface, int newWidth, int newHeight, unsigned version) {
    Update(surface, newWidth, newHeight, version, 0, newHeight);
}

bool SurfaceBitmap::Prepare(int newWidth, int newHeight, unsigned version, bool& whole) {
    whole = false;
    if (newWidth <= 0 || newHeight <= 0) return false;
    const bool sizeChanged = newWidth != width || newHeight != height;
    if (!sizeChanged && copied && !ofBars && version == copiedVersion) return false;
    if (sizeChanged || !copied || ofBars) {
        // A new size: everything is copied; padding bytes stay kOff.
        width = newWidth;
        height = newHeight;
        stride = RowStride(width);
        decltype(pixels) fresh;
        fresh.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
        pixels.swap(fresh);
        rowLit.assign(static_cast<std::size_t>(height), false);
        blackRow.clear();
        blackRow.resize(static_cast<std::size_t>(width));
        whole = true;
        ofBars = false;
        bars = BarPicture();
        band = {};
    }
    copiedVersion = version;
    copied = true;
    bitmapCurrent = false;
    return true;
}

void SurfaceBitmap::Update(const BarPicture& picture, unsigned version) {
    if (picture.Width() <= 0 || picture.Height() <= 0) return;
    const bool sizeChanged = picture.Width() != width || picture.Height() != height;
    if (!sizeChanged && copied && ofBars && version == copiedVersion) return;
    if (!ofBars) {
        // The surface's copy is not needed while bars are shown: its memory
        // goes back.
        decltype(pixels)().swap(pixels);
        decltype(blackRow)().swap(blackRow);
        rowLit = {};
    }
    bars = picture;
    width = picture.Width();
    height = picture.Height();
    stride = RowStride(width);
    ofBars = true;
    copiedVersion = version;
    copied = true;
    bitmapCurrent = false;
}

const std::uint8_t* SurfaceBitmap::RowsAt(int top, int rows) {
    if (!ofBars) return pixels.data() + static_cast<std::size_t>(top) * static_cast<std::size_t>(stride);
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(kBandRows);
    if (band.size() < bytes) band.assign(bytes, PixelSurface::kOff);  // padding stays kOff
    bars.Rows(top, std::min(rows, kBandRows), band.data(), static_cast<std::size_t>(stride));
    return band.data();
}

void SurfaceBitmap::Update(const PixelSurface& surface, int newWidth, int newHeight, unsigned version, int firstRow,
                           int endRow) {
    bool whole = false;
    if (!Prepare(newWidth, newHeight, version, whole)) return;
    if (whole) {
        firstRow = 0;
        endRow = height;
    }
    CopyRows(surface, firstRow, endRow);
}

void SurfaceBitmap::Update(const PixelSurface& surface, int newWidth, int newHeight, unsigned version,
                           const std::vector<PixelBox>& boxes) {
    bool whole = false;
    if (!Prepare(newWidth, newHeight, version, whole)) return;
    if (whole) {
        CopyRows(surface, 0, height);
        return;
    }
    for (const PixelBox& box : boxes) {
        const int x0 = std::max(box.x0, 0);
        const int x1 = std::min(box.x1, width);
        const int y0 = std::max(box.y0, 0);
        const int y1 = std::min(box.y1, height);
        if (x0 >= x1 || y0 >= y1) continue;
        // Of each row, the part on the surface is copied, the rest is black.
        const int taken = std::clamp(std::min(x1, surface.Width()) - x0, 0, x1 - x0);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* row = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride)];
            const int fromSurface = y < surface.Height() ? taken : 0;
            if (fromSurface > 0) {
                std::memcpy(row + x0,
                            surface.Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.Width()) +
                                static_cast<std::size_t>(x0),
                            static_cast<std::size_t>(fromSurface));
            }
            std::fill(row + x0 + fromSurface, row + x1, PixelSurface::kOff);
            // May hold green now: a later whole-row copy must not skip it.
            rowLit[static_cast<std::size_t>(y)] = true;
        }
    }
}

void SurfaceBitmap::CopyRows(const PixelSurface& surface, int firstRow, int endRow) {
    firstRow = std::clamp(firstRow, 0, height);
    endRow = std::clamp(endRow, firstRow, height);
    const int rows = std::min(height, surface.Height());
    const int columns = std::min(width, surface.Width());
    for (int y = firstRow; y < endRow; ++y) {
        std::uint8_t* row = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride)];
        const int taken = y < rows ? columns : 0;
        const std::uint8_t* from =
            taken > 0 ? surface.Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.Width())
                      : nullptr;
        const bool lit = taken > 0 && std::memcmp(from, blackRow.data(), static_cast<std::size_t>(taken)) != 0;
        if (!lit) {
            // A black row: written only if the copy's row is not black yet.
            if (rowLit[static_cast<std::size_t>(y)]) std::fill(row, row + width, PixelSurface::kOff);
            rowLit[static_cast<std::size_t>(y)] = false;
            continue;
        }
        std::memcpy(row, from, static_cast<std::size_t>(taken));
        std::fill(row + taken, row + width, PixelSurface::kOff);  // beyond the surface: black
        rowLit[static_cast<std::size_t>(y)] = true;
    }
}

void SurfaceBitmap::Paint(wxDC& dc, double devicePerUnit) { Paint(dc, wxRect(0, 0, width, height), devicePerUnit); }

wxRect SurfaceBitmap::Covered(const wxRect& area, double devicePerUnit) const {
    if (!copied || !(devicePerUnit > 0.0)) return wxRect();
    const int coveredWidth = static_cast<int>(std::ceil(width / devicePerUnit));
    const int coveredHeight = static_cast<int>(std::ceil(height / devicePerUnit));
    return area.Intersect(wxRect(0, 0, coveredWidth, coveredHeight));
}

void SurfaceBitmap::RowsOf(const wxRect& block, double devicePerUnit, int& first, int& end) const {
    first = std::clamp(static_cast<int>(std::floor(block.y * devicePerUnit)), 0, height);
    end = std::clamp(static_cast<int>(std::ceil((block.y + block.height) * devicePerUnit)), first, height);
}

void SurfaceBitmap::PaintWindow(wxWindow& window, double devicePerUnit) {
    const wxRect block = Covered(window.GetUpdateRegion().GetBox(), devicePerUnit);
#ifdef SURFACE_PAINT_CAIRO
    // The paint context GTK hands to the draw signal, which a wxPaintDC
    // would wrap; it is clipped to the update region already.
    if (cairo_t* cr = window.GTKPaintContext()) {
        if (block.IsEmpty()) return;
        if (ofBars) {
            PaintBars(cr, bars, devicePerUnit, block);
            return;
        }
        if (cairo_format_stride_for_width(CAIRO_FORMAT_A8, width) == stride) {
            int first = 0, end = 0;
            RowsOf(block, devicePerUnit, first, end);
            if (first < end) {
                PaintMask(
                    cr, [this](int top, int rows) { return RowsAt(top, rows); }, width, stride, first, end, kBandRows,
                    devicePerUnit, block);
            }
            return;
        }
    }
#endif
    wxPaintDC dc(&window);
    if (!block.IsEmpty()) Paint(dc, block, devicePerUnit);
}

void SurfaceBitmap::Paint(wxDC& dc, const wxRect& area, double devicePerUnit) {
    const wxRect block = Covered(area, devicePerUnit);
    if (block.IsEmpty()) return;
    // Whole rows of the copy from the block's first: [firstRow, endRow).
    int firstRow = 0, endRow = 0;
    RowsOf(block, devicePerUnit, firstRow, endRow);
    if (firstRow >= endRow) return;
#ifdef SURFACE_PAINT_CAIRO
    wxGraphicsContext* context = dc.GetGraphicsContext();
    auto* cr = context != nullptr ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
    if (cr != nullptr && ofBars) {
        PaintBars(cr, bars, devicePerUnit, block);
        return;
    }
    if (cr != nullptr && cairo_format_stride_for_width(CAIRO_FORMAT_A8, width) == stride) {
        PaintMask(
            cr, [this](int top, int rows) { return RowsAt(top, rows); }, width, stride, firstRow, endRow, kBandRows,
            devicePerUnit, block);
        return;
    }
#endif
#ifdef SURFACE_PAINT_DIB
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
        // (one pixel of the copy per unit, as Windows' coordinates are the
        // display's pixels) copied whole at its own size.
        for (int bandTop = firstRow; bandTop < endRow; bandTop += kBandRows) {
            const int rows = std::min(kBandRows, endRow - bandTop);
            info.header.biHeight = -rows;  // negative: rows run top-down
            const int top = static_cast<int>(std::lround(bandTop / devicePerUnit));
            const int bottom = static_cast<int>(std::lround((bandTop + rows) / devicePerUnit));
            StretchDIBits(hdc, 0, top, static_cast<int>(std::lround(width / devicePerUnit)), bottom - top, 0, 0, width,
                          rows, RowsAt(bandTop, rows), reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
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
            const std::uint8_t* rowsAt = RowsAt(bandTop, rows);
            for (int k = 0; k < rows; ++k) {
                const std::uint8_t* row = rowsAt + static_cast<std::size_t>(k) * static_cast<std::size_t>(stride);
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
