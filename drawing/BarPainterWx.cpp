// Every port but GTK 3: bars are painted as rows (RowPainting).
#include "drawing/RowPaintingPort.h"

bool rowport::PaintBarsWindow(wxWindow&, const BarPicture&, double, const wxRect&) { return false; }

bool rowport::PaintBarsDC(wxDC&, const BarPicture&, double, const wxRect&) { return false; }
