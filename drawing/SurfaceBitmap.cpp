#include "drawing/SurfaceBitmap.h"

#include <wx/dcclient.h>
#include <wx/image.h>

#include <algorithm>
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
// Rows `block` of a copy whose first painted row starts at `first`: a black
// fill, then green through the bytes as an A8 mask (kOn, 0xFF, is full
// coverage: exactly green; kOff leaves the black).
void PaintMask(cairo_t* cr, std::uint8_t* first, int width, int stride, const wxRect& block) {
    cairo_surface_t* mask = cairo_image_surface_create_for_data(first, CAIRO_FORMAT_A8, width, block.height, stride);
    cairo_save(cr);
    cairo_rectangle(cr, block.x, block.y, block.width, block.height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.0, 1.0, 0.0);
    cairo_mask_surface(cr, mask, 0, block.y);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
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
    if (!sizeChanged && copied && version == copiedVersion) return false;
    if (sizeChanged || !copied) {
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
    }
    copiedVersion = version;
    copied = true;
    bitmapCurrent = false;
    return true;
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

void SurfaceBitmap::Paint(wxDC& dc) { Paint(dc, wxRect(0, 0, width, height)); }

wxRect SurfaceBitmap::Covered(const wxRect& area) const {
    if (!copied) return wxRect();
    return area.Intersect(wxRect(0, 0, width, height));
}

void SurfaceBitmap::PaintWindow(wxWindow& window) {
    const wxRect block = Covered(window.GetUpdateRegion().GetBox());
#ifdef SURFACE_PAINT_CAIRO
    // The paint context GTK hands to the draw signal, which a wxPaintDC
    // would wrap; it is clipped to the update region already.
    if (cairo_t* cr = window.GTKPaintContext()) {
        if (block.IsEmpty()) return;
        if (cairo_format_stride_for_width(CAIRO_FORMAT_A8, width) == stride) {
            PaintMask(cr, pixels.data() + static_cast<std::size_t>(block.y) * static_cast<std::size_t>(stride), width,
                      stride, block);
            return;
        }
    }
#endif
    wxPaintDC dc(&window);
    if (!block.IsEmpty()) Paint(dc, block);
}

void SurfaceBitmap::Paint(wxDC& dc, const wxRect& area) {
    const wxRect block = Covered(area);
    if (block.IsEmpty()) return;
    // Whole rows from block.y: the first byte of the painted part of the copy.
    std::uint8_t* const first = pixels.data() + static_cast<std::size_t>(block.y) * static_cast<std::size_t>(stride);
#ifdef SURFACE_PAINT_CAIRO
    wxGraphicsContext* context = dc.GetGraphicsContext();
    auto* cr = context != nullptr ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
    if (cr != nullptr && cairo_format_stride_for_width(CAIRO_FORMAT_A8, width) == stride) {
        PaintMask(cr, first, width, stride, block);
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
        info.header.biHeight = -block.height;  // negative: rows run top-down
        info.header.biPlanes = 1;
        info.header.biBitCount = 8;
        info.header.biCompression = BI_RGB;
        info.header.biClrUsed = 256;
        info.colours[PixelSurface::kOn].rgbGreen = 0xFF;  // every other entry black
        // The DIB is exactly the painted rows, copied whole at their own size.
        StretchDIBits(hdc, 0, block.y, width, block.height, 0, 0, width, block.height, first,
                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
        return;
    }
#endif
    (void)first;
    if (!bitmapCurrent) {
        wxImage image(width, height, false);
        unsigned char* out = image.GetData();
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride)];
            for (int x = 0; x < width; ++x) {
                *out++ = 0;
                *out++ = row[x];  // 0 or 0xFF: black or green
                *out++ = 0;
            }
        }
        bitmap = wxBitmap(image);
        bitmapCurrent = true;
    }
    dc.DrawBitmap(bitmap, 0, 0, false);
}
