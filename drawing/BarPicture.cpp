#include "drawing/BarPicture.h"

#include <algorithm>
#include <cstring>

void BarPicture::Reset(int newWidth, int newHeight) {
    width = std::max(0, newWidth);
    height = std::max(0, newHeight);
    tops.assign(static_cast<std::size_t>(width), height);
}

void BarPicture::SetTop(int x, int top) {
    if (x < 0 || x >= width) return;
    tops[static_cast<std::size_t>(x)] = std::clamp(top, 0, height);
}

int BarPicture::Top(int x) const { return x < 0 || x >= width ? height : tops[static_cast<std::size_t>(x)]; }

void BarPicture::Rows(int first, int count, std::uint8_t* out, std::size_t stride) const {
    const int* top = tops.data();
    const std::size_t columns = static_cast<std::size_t>(width);
    for (int k = 0; k < count; ++k) {
        std::uint8_t* row = out + static_cast<std::size_t>(k) * stride;
        const int y = first + k;
        if (y < 0 || y >= height) {
            std::memset(row, PixelSurface::kOff, columns);
            continue;
        }
        // No branch per pixel: the compiler turns this into vector compares.
        for (std::size_t x = 0; x < columns; ++x) {
            row[x] = top[x] <= y ? PixelSurface::kOn : PixelSurface::kOff;
        }
    }
}

void BarPicture::DrawOn(PixelSurface& surface) const {
    surface.SetBackground(PixelSurface::kBlack);
    surface.SetPen(PixelSurface::kGreen);
    surface.SetPenWidth(1);
    surface.Resize(width, height);
    for (int x = 0; x < width; ++x) {
        const int top = tops[static_cast<std::size_t>(x)];
        if (top < height) surface.DrawLine(x, top, x, height);
    }
}
