/*
 * Cuts each changed box at fixed column strips and gathers the pieces per strip until they are
 * taken; before Reset() the zero size clips everything away.
 */
#include "spectrum/ChangedArea.h"

#include <algorithm>

void ChangedArea::Reset(int newWidth, int newHeight) {
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    // Rounds up for a partial last strip: width 70 gives (70 + 31) / 32 = 3.
    strips.assign(static_cast<std::size_t>((width + kStripWidth - 1) / kStripWidth), PixelBox{});
}

void ChangedArea::Add(const PixelBox& box) {
    const PixelBox clipped{std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, width),
                           std::min(box.y1, height)};
    if (clipped.Empty()) return;
    // Clipping keeps k within strips; columns [30, 70) become [30, 32), [32, 64) and [64, 70).
    for (int k = clipped.x0 / kStripWidth; k * kStripWidth < clipped.x1; ++k) {
        const int left = k * kStripWidth;
        strips[static_cast<std::size_t>(k)].Add(PixelBox{std::max(clipped.x0, left), clipped.y0,
                                                         std::min(clipped.x1, left + kStripWidth), clipped.y1});
    }
}

std::vector<PixelBox> ChangedArea::Take() {
    std::vector<PixelBox> boxes;
    for (PixelBox& strip : strips) {
        if (!strip.Empty()) boxes.push_back(strip);
        strip = PixelBox{};
    }
    return boxes;
}

bool ChangedArea::Empty() const {
    return std::all_of(strips.begin(), strips.end(), [](const PixelBox& strip) { return strip.Empty(); });
}
