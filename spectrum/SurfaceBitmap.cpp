/*
 * Keeps a wxBitmap in step with a block of packed 32-bit pixels. A call that finds size and
 * version unchanged returns early; otherwise the whole block is rewritten, through raw pixel
 * access where the platform gives it, else by way of a wxImage.
 */
#include "spectrum/SurfaceBitmap.h"

#include <wx/image.h>
#include <wx/rawbmp.h>

#include <algorithm>
#include <cstdint>

void SurfaceBitmap::Update(const PixelSurface& surface, int width, int height, unsigned version) {
    if (width <= 0 || height <= 0) return;
    const bool sizeChanged = !bitmap.IsOk() || bitmap.GetWidth() != width || bitmap.GetHeight() != height;
    if (!sizeChanged && copied && version == copiedVersion) return;
    if (sizeChanged) bitmap.Create(width, height, 24);
    copiedVersion = version;
    copied = true;

    // Write straight into the bitmap's pixels: no image or bitmap is
    // allocated per frame.
    wxNativePixelData data(bitmap);
    if (data) {
        wxNativePixelData::Iterator row(data);
        const int visibleWidth = std::min(width, surface.Width());
        for (int y = 0; y < height; ++y) {
            // Rows are spaced by the surface's full width, not the requested one: in a surface 100
            // wide, row 2 starts at index 200. Rows past its height get null.
            const std::uint32_t* source =
                y < surface.Height() ? surface.Data() + static_cast<std::size_t>(y) * surface.Width() : nullptr;
            wxNativePixelData::Iterator p = row;
            for (int x = 0; x < width; ++x, ++p) {
                // Pixels outside the surface are written as black, since a newly created bitmap
                // has no defined contents.
                const std::uint32_t rgb = source != nullptr && x < visibleWidth ? source[x] : 0;
                // The casts keep the low 8 bits, so 0x00112233 gives red 0x11, green 0x22, blue
                // 0x33.
                p.Red() = static_cast<unsigned char>(rgb >> 16);
                p.Green() = static_cast<unsigned char>(rgb >> 8);
                p.Blue() = static_cast<unsigned char>(rgb);
            }
            row.OffsetY(data, 1);
        }
        return;
    }
    // No direct pixel access on this platform: go through an image.
    wxImage image(width, height, false);
    surface.CopyRgb(width, height, image.GetData());
    bitmap = wxBitmap(image);
}
