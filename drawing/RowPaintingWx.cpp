// Every other port: nothing of its own; a bitmap is rebuilt from the rows
// once per new picture (RowPainting.cpp).
#include "drawing/RowPaintingPort.h"

bool rowport::PaintWindow(wxWindow&, const RowPainting::RowsAt&, int, int, int, int, double, const wxRect&) {
    return false;
}

bool rowport::PaintDC(wxDC&, const RowPainting::RowsAt&, int, int, int, int, double, const wxRect&) { return false; }
