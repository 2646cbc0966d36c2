#include "drawing/BarPainter.h"

#include <algorithm>
#include <cmath>

#include "drawing/PixelSurface.h"

// GTK 3 draws through cairo: the bars go to it as rectangles.
#if defined(__WXGTK3__) && defined(OSC_HAVE_CAIRO)
#include <cairo.h>
#include <wx/graphics.h>
#define BAR_PAINT_CAIRO 1
#endif

namespace {
#ifdef BAR_PAINT_CAIRO
// A bar picture shown in `block` (window coordinates): a black fill, then one
// green rectangle per run of device columns with the same top. Pixel-aligned
// rectangles are exact without antialiasing, and cairo hands them to the X
// server as a list of boxes: no mask is made or uploaded.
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

void BarPainter::Update(const BarPicture& picture, unsigned version) {
    if (picture.Width() <= 0 || picture.Height() <= 0) return;
    const bool sizeChanged = picture.Width() != painting.Width() || picture.Height() != painting.Height();
    if (!sizeChanged && copied && version == copiedVersion) return;
    bars = picture;
    painting.SetSize(picture.Width(), picture.Height());
    copiedVersion = version;
    copied = true;
}

void BarPainter::Release() {
    bars = BarPicture();
    band = {};
    copied = false;
    painting.Clear();
}

const std::uint8_t* BarPainter::RowsAt(int top, int count) {
    const std::size_t stride = static_cast<std::size_t>(painting.Stride());
    const std::size_t bytes = stride * static_cast<std::size_t>(RowPainting::kBandRows);
    if (band.size() < bytes) band.assign(bytes, PixelSurface::kOff);  // padding stays kOff
    bars.Rows(top, std::min(count, RowPainting::kBandRows), band.data(), stride);
    return band.data();
}

RowPainting::RowsAt BarPainter::RowSource() {
    return [this](int top, int count) { return RowsAt(top, count); };
}

void BarPainter::Paint(wxDC& dc, const wxRect& area, double devicePerUnit) {
#ifdef BAR_PAINT_CAIRO
    wxGraphicsContext* context = dc.GetGraphicsContext();
    if (auto* cr = context != nullptr ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr) {
        const wxRect block = painting.Covered(area, devicePerUnit);
        if (!block.IsEmpty()) PaintBars(cr, bars, devicePerUnit, block);
        return;
    }
#endif
    painting.Paint(dc, area, devicePerUnit, RowSource());
}

void BarPainter::PaintWindow(wxWindow& window, double devicePerUnit) {
#ifdef BAR_PAINT_CAIRO
    // The paint context GTK hands to the draw signal, clipped to the update
    // region already.
    if (cairo_t* cr = window.GTKPaintContext()) {
        const wxRect block = painting.Covered(window.GetUpdateRegion().GetBox(), devicePerUnit);
        if (!block.IsEmpty()) PaintBars(cr, bars, devicePerUnit, block);
        return;
    }
#endif
    painting.PaintWindow(window, devicePerUnit, RowSource());
}
