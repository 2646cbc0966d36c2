// GTK 3 draws through cairo: the bars go to it as rectangles.
#include <cairo.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>

#include "drawing/RowPaintingPort.h"

#ifndef __WXGTK3__
#error "BarPainterGtk.cpp is the GTK 3 port's; drawing/CMakeLists.txt chooses it"
#endif

namespace {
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
}  // namespace

bool rowport::PaintBarsWindow(wxWindow& window, const BarPicture& bars, double devicePerUnit, const wxRect& block) {
    // The paint context GTK hands to the draw signal, clipped to the update
    // region already.
    cairo_t* cr = window.GTKPaintContext();
    if (cr == nullptr) return false;
    if (!block.IsEmpty()) PaintBars(cr, bars, devicePerUnit, block);
    return true;
}

bool rowport::PaintBarsDC(wxDC& dc, const BarPicture& bars, double devicePerUnit, const wxRect& block) {
    wxGraphicsContext* context = dc.GetGraphicsContext();
    auto* cr = context != nullptr ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
    if (cr == nullptr) return false;
    if (!block.IsEmpty()) PaintBars(cr, bars, devicePerUnit, block);
    return true;
}
