/*
 * Keeps its own copy of a bar picture, so painting reads nothing of the caller's. Update takes the
 * copy and gives the row painting its size; both paint calls first offer the bars to the port as
 * rectangles and fall back to rows, which RowsAt makes in a reused band. Release drops it all, and
 * the next Update copies afresh.
 */
#include "drawing/BarPainter.h"

#include <algorithm>
#include <cmath>

#include "drawing/PixelSurface.h"
#include "drawing/RowPaintingPort.h"

void BarPainter::Update(const BarPicture& picture, unsigned version) {
    if (picture.Width() <= 0 || picture.Height() <= 0) return;
    const bool sizeChanged = picture.Width() != painting.Width() || picture.Height() != painting.Height();
    // The version alone can't tell: before the first copy `copiedVersion` is 0, which a picture's
    // first version may equal, so `copied` must be set too.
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
    // Capped at what the band holds. Each call overwrites the band, so the pointer returned serves
    // only until the next call.
    bars.Rows(top, std::min(count, RowPainting::kBandRows), band.data(), stride);
    return band.data();
}

RowPainting::RowsAt BarPainter::RowSource() {
    return [this](int top, int count) { return RowsAt(top, count); };
}

void BarPainter::Paint(wxDC& dc, const wxRect& area, double devicePerUnit) {
    if (rowport::PaintBarsDC(dc, bars, devicePerUnit, painting.Covered(area, devicePerUnit))) return;
    painting.Paint(dc, area, devicePerUnit, RowSource());
}

void BarPainter::PaintWindow(wxWindow& window, double devicePerUnit) {
    const wxRect block = painting.Covered(window.GetUpdateRegion().GetBox(), devicePerUnit);
    if (rowport::PaintBarsWindow(window, bars, devicePerUnit, block)) return;
    painting.PaintWindow(window, devicePerUnit, RowSource());
}
