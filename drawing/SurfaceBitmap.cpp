#include "drawing/SurfaceBitmap.h"

#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <cstring>

// Platform-specific: on GTK 3 every device context draws through cairo, and
// the surface's 0x00RRGGBB words are cairo's RGB24 format as they stand, so
// the copy is painted directly. Going through a wxBitmap there converts the
// whole picture to a pixbuf and back on every new frame (about 9 ms for the
// oscilloscope screen).
#if defined(__WXGTK3__) && defined(OSC_HAVE_CAIRO)
#include <cairo.h>
#define SURFACE_PAINT_CAIRO 1
#endif

void SurfaceBitmap::Update(const PixelSurface& surface, int newWidth, int newHeight, unsigned version) {
    if (newWidth <= 0 || newHeight <= 0) return;
    const bool sizeChanged = newWidth != width || newHeight != height;
    if (!sizeChanged && copied && version == copiedVersion) return;
    width = newWidth;
    height = newHeight;
    copiedVersion = version;
    copied = true;
    bitmapCurrent = false;
    // Same size as before: overwrite in place (no fill, no fresh memory).
    if (sizeChanged) pixels.resize(static_cast<std::size_t>(width) * height);
    const int rows = std::min(height, surface.Height());
    const int columns = std::min(width, surface.Width());
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = &pixels[static_cast<std::size_t>(y) * width];
        const int copied = y < rows ? columns : 0;
        if (copied > 0) {
            std::memcpy(row, surface.Data() + static_cast<std::size_t>(y) * surface.Width(),
                        static_cast<std::size_t>(copied) * sizeof(std::uint32_t));
        }
        std::fill(row + copied, row + width, PixelSurface::kBlack);  // beyond the surface
    }
}

void SurfaceBitmap::Paint(wxDC& dc) {
    if (!copied) return;
#ifdef SURFACE_PAINT_CAIRO
    if (wxGraphicsContext* context = dc.GetGraphicsContext()) {
        if (auto* cr = static_cast<cairo_t*>(context->GetNativeContext())) {
            cairo_surface_t* image = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, width, height,
                width * static_cast<int>(sizeof(std::uint32_t)));
            cairo_save(cr);
            cairo_set_source_surface(cr, image, 0, 0);
            cairo_rectangle(cr, 0, 0, width, height);
            cairo_fill(cr);
            cairo_restore(cr);
            cairo_surface_destroy(image);
            return;
        }
    }
#endif
    if (!bitmapCurrent) {
        wxImage image(width, height, false);
        unsigned char* out = image.GetData();
        for (std::uint32_t p : pixels) {
            *out++ = static_cast<unsigned char>(p >> 16);
            *out++ = static_cast<unsigned char>(p >> 8);
            *out++ = static_cast<unsigned char>(p);
        }
        bitmap = wxBitmap(image);
        bitmapCurrent = true;
    }
    dc.DrawBitmap(bitmap, 0, 0, false);
}
