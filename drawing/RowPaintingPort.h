// The platform's part of painting rows and bars (RowPainting, BarPainter):
// one definition per port, chosen by CMake: RowPaintingGtk.cpp (cairo),
// RowPaintingMsw.cpp (a DIB), RowPaintingWx.cpp (nothing of its own: the
// portable bitmap path), and BarPainterGtk.cpp or BarPainterWx.cpp. Each
// returns false where the port has no path of its own, and the caller then
// takes the portable one. GUI thread only.
#pragma once

#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include "drawing/BarPicture.h"
#include "drawing/RowPainting.h"

namespace rowport {

// The rows [firstRow, endRow) of a picture `width` pixels wide, `stride`
// bytes a row, shown in `block` (window coordinates), into the window's
// native paint context (clipped to its update region), without a paint DC.
bool PaintWindow(wxWindow& window, const RowPainting::RowsAt& rowsAt, int width, int stride, int firstRow, int endRow,
                 double devicePerUnit, const wxRect& block);
// The same through `dc`'s native surface.
bool PaintDC(wxDC& dc, const RowPainting::RowsAt& rowsAt, int width, int stride, int firstRow, int endRow,
             double devicePerUnit, const wxRect& block);

// A bar picture shown in `block` (window coordinates) into the window's
// native paint context, or through `dc`'s native surface.
bool PaintBarsWindow(wxWindow& window, const BarPicture& bars, double devicePerUnit, const wxRect& block);
bool PaintBarsDC(wxDC& dc, const BarPicture& bars, double devicePerUnit, const wxRect& block);

}  // namespace rowport
