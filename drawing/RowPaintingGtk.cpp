// GTK 3: every device context draws through cairo; the rows are handed to
// cairo as an A8 surface and used as the mask of a green source over a black
// fill, so neither a bitmap nor a 32-bit picture is ever built (the X server
// receives a quarter of the bytes of an RGB picture).
#include <cairo.h>
#include <wx/graphics.h>

#include <algorithm>

#include "drawing/RowPaintingPort.h"

#ifndef __WXGTK3__
#error "RowPaintingGtk.cpp is the GTK 3 port's; drawing/CMakeLists.txt chooses it"
#endif

namespace {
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

cairo_t* NativeContext(wxDC& dc) {
    wxGraphicsContext* context = dc.GetGraphicsContext();
    return context != nullptr ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
}
}  // namespace

bool rowport::PaintWindow(wxWindow& window, const RowPainting::RowsAt& rowsAt, int width, int stride, int firstRow,
                          int endRow, double devicePerUnit, const wxRect& block) {
    // The paint context GTK hands to the draw signal, which a wxPaintDC
    // would wrap; it is clipped to the update region already.
    cairo_t* cr = window.GTKPaintContext();
    if (cr == nullptr || cairo_format_stride_for_width(CAIRO_FORMAT_A8, width) != stride) return false;
    if (firstRow < endRow) PaintMask(cr, rowsAt, width, stride, firstRow, endRow, devicePerUnit, block);
    return true;
}

bool rowport::PaintDC(wxDC& dc, const RowPainting::RowsAt& rowsAt, int width, int stride, int firstRow, int endRow,
                      double devicePerUnit, const wxRect& block) {
    cairo_t* cr = NativeContext(dc);
    if (cr == nullptr || cairo_format_stride_for_width(CAIRO_FORMAT_A8, width) != stride) return false;
    PaintMask(cr, rowsAt, width, stride, firstRow, endRow, devicePerUnit, block);
    return true;
}
