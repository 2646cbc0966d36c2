/*
 * Stores bars as one top per column and turns them into pixels on demand. Changing a top only
 * marks the column index stale; Rows rebuilds it once through Index, then derives each row from
 * the one above. DrawOn needs no index and draws the bars as vertical lines.
 */
#include "drawing/BarPicture.h"

#include <algorithm>
#include <cstring>

void BarPicture::Reset(int newWidth, int newHeight) {
    width = std::max(0, newWidth);
    height = std::max(0, newHeight);
    // A top equal to `height` means no bar, so a fresh picture is black.
    tops.assign(static_cast<std::size_t>(width), height);
    sorted = false;
}

void BarPicture::SetTop(int x, int top) {
    if (x < 0 || x >= width) return;
    tops[static_cast<std::size_t>(x)] = std::clamp(top, 0, height);
    sorted = false;
}

int BarPicture::Top(int x) const { return x < 0 || x >= width ? height : tops[static_cast<std::size_t>(x)]; }

void BarPicture::Index() {
    // For height 3 and tops {2, 0, 2}, the sums give startOf = {0, 1, 1, 3, 3} and byTop = {1, 0,
    // 2}: row 2 starts the bars at byTop[1] and byTop[2], columns 0 and 2. The two extra entries
    // leave room for tops equal to `height` and for the end of the last group.
    if (sorted) return;
    // Counting sort: tops lie in [0, height].
    startOf.assign(static_cast<std::size_t>(height) + 2, 0);
    for (int top : tops) ++startOf[static_cast<std::size_t>(top) + 1];
    for (std::size_t y = 1; y < startOf.size(); ++y) startOf[y] += startOf[y - 1];
    byTop.resize(tops.size());
    std::vector<int> next(startOf.begin(), startOf.end() - 1);
    for (int x = 0; x < width; ++x) {
        byTop[static_cast<std::size_t>(next[static_cast<std::size_t>(tops[static_cast<std::size_t>(x)])]++)] = x;
    }
    sorted = true;
}

void BarPicture::Rows(int first, int count, std::uint8_t* out, std::size_t stride) {
    Index();
    const std::size_t columns = static_cast<std::size_t>(width);
    const std::uint8_t* above = nullptr;  // the row before, when it is on the picture
    for (int k = 0; k < count; ++k) {
        std::uint8_t* row = out + static_cast<std::size_t>(k) * stride;
        const int y = first + k;
        if (y < 0 || y >= height) {
            std::memset(row, PixelSurface::kOff, columns);
            above = nullptr;
            continue;
        }
        // With no row above to copy, each column is tested; this also lights bars that started
        // higher up than `first`.
        if (above == nullptr) {
            for (std::size_t x = 0; x < columns; ++x) row[x] = tops[x] <= y ? PixelSurface::kOn : PixelSurface::kOff;
        } else {
            std::memcpy(row, above, columns);
            const std::size_t end = static_cast<std::size_t>(startOf[static_cast<std::size_t>(y) + 1]);
            for (std::size_t i = static_cast<std::size_t>(startOf[static_cast<std::size_t>(y)]); i < end; ++i) {
                row[byTop[i]] = PixelSurface::kOn;
            }
        }
        above = row;
    }
}

void BarPicture::DrawOn(PixelSurface& surface) const {
    surface.SetBackground(PixelSurface::kBlack);
    surface.SetPen(PixelSurface::kGreen);
    surface.SetPenWidth(1);
    surface.Resize(width, height);
    for (int x = 0; x < width; ++x) {
        const int top = tops[static_cast<std::size_t>(x)];
        // DrawLine leaves out its end point, so a line to `height` ends on the last row, height -
        // 1.
        if (top < height) surface.DrawLine(x, top, x, height);
    }
}
