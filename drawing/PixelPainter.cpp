/*
 * Mirrors a surface row by row and paints from that mirror alone. Update chooses between a whole
 * copy and the caller's range of rows, and CopyRows does the work, using a flag per row to avoid
 * writing black over black. Painting hands RowPainting a function that points straight into the
 * copy. Release frees the storage and makes the next Update start whole.
 */
#include "drawing/PixelPainter.h"

#include <algorithm>
#include <cstring>

void PixelPainter::Update(const PixelSurface& surface, int width, int height, unsigned version) {
    Update(surface, width, height, version, 0, height);
}

void PixelPainter::Update(const PixelSurface& surface, int width, int height, unsigned version, int firstRow,
                          int endRow) {
    // An empty size is ignored: the last copy stays and is still painted.
    if (width <= 0 || height <= 0) return;
    const bool sizeChanged = width != painting.Width() || height != painting.Height();
    if (!sizeChanged && copied && version == copiedVersion) return;
    // The caller's row range counts on the other rows being held already, which fails for new
    // storage, so it is widened to the full height.
    if (sizeChanged || !copied) {
        // A new copy: everything is copied; padding bytes stay kOff.
        painting.SetSize(width, height);
        decltype(pixels) fresh;
        fresh.resize(static_cast<std::size_t>(painting.Stride()) * static_cast<std::size_t>(height));
        pixels.swap(fresh);
        rowLit.assign(static_cast<std::size_t>(height), false);
        blackRow.clear();
        blackRow.resize(static_cast<std::size_t>(width));
        firstRow = 0;
        endRow = height;
    }
    copiedVersion = version;
    copied = true;
    painting.Changed();
    CopyRows(surface, firstRow, endRow);
}

void PixelPainter::Release() {
    // Swapping with a temporary frees the memory; clear() would keep the capacity.
    decltype(pixels)().swap(pixels);
    decltype(blackRow)().swap(blackRow);
    rowLit = {};
    copied = false;
    painting.Clear();
}

void PixelPainter::CopyRows(const PixelSurface& surface, int firstRow, int endRow) {
    const int width = painting.Width();
    const int height = painting.Height();
    const std::size_t stride = static_cast<std::size_t>(painting.Stride());
    // Clamped to the copy: at height 100, rows 90 to 120 become 90 to 99, and a reversed range
    // copies nothing.
    firstRow = std::clamp(firstRow, 0, height);
    endRow = std::clamp(endRow, firstRow, height);
    const int onSurface = std::min(height, surface.Height());
    const int columns = std::min(width, surface.Width());
    for (int y = firstRow; y < endRow; ++y) {
        std::uint8_t* row = &pixels[static_cast<std::size_t>(y) * stride];
        // Rows below the surface take no bytes and so count as black, which wipes any green the
        // copy still has there.
        const int taken = y < onSurface ? columns : 0;
        const std::uint8_t* from =
            taken > 0 ? surface.Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.Width())
                      : nullptr;
        const bool lit = taken > 0 && std::memcmp(from, blackRow.data(), static_cast<std::size_t>(taken)) != 0;
        if (!lit) {
            // A black row: written only if the copy's row is not black yet.
            if (rowLit[static_cast<std::size_t>(y)]) std::fill(row, row + width, PixelSurface::kOff);
            // A false flag promises that the whole row is kOff. Were it cleared without the fill
            // above, old green would stay on show.
            rowLit[static_cast<std::size_t>(y)] = false;
            continue;
        }
        std::memcpy(row, from, static_cast<std::size_t>(taken));
        std::fill(row + taken, row + width, PixelSurface::kOff);  // beyond the surface: black
        rowLit[static_cast<std::size_t>(y)] = true;
    }
}

RowPainting::RowsAt PixelPainter::RowSource() const {
    // The count can be ignored because the copy holds its rows one after another, a stride apart.
    return [this](int top, int) {
        return pixels.data() + static_cast<std::size_t>(top) * static_cast<std::size_t>(painting.Stride());
    };
}

void PixelPainter::Paint(wxDC& dc, const wxRect& area, double devicePerUnit) {
    painting.Paint(dc, area, devicePerUnit, RowSource());
}

void PixelPainter::PaintWindow(wxWindow& window, double devicePerUnit) {
    painting.PaintWindow(window, devicePerUnit, RowSource());
}
