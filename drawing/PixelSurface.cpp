#include "drawing/PixelSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
// Line arithmetic beyond this box is clipped first, so products of two
// coordinates stay far inside 64 bits.
constexpr long long kLineBox = 1LL << 20;  // far outside any surface
}  // namespace

PixelSurface::PixelSurface(int width, int height) { Resize(width, height); }

void PixelSurface::Resize(int w, int h) {
    width = std::max(0, w);
    height = std::max(0, h);
    // Fresh zeroed storage (not a reuse of the old, whose bytes would stay).
    decltype(pixels) fresh;
    fresh.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    pixels.swap(fresh);
    pristine = true;
    Changed();
    if (background != kOff) Clear();
}

void PixelSurface::Clear() {
    if (pristine && background == kOff) return;  // all black already
    Changed();
    std::fill(pixels.begin(), pixels.end(), background);
    pristine = background == kOff;
}

std::uint32_t PixelSurface::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return kBlack;
    return pixels[static_cast<std::size_t>(y) * width + x] == kOff ? kBlack : kGreen;
}

void PixelSurface::Set(int x, int y, std::uint32_t rgb) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pristine = false;
    ++version;
    Mark(x, y, y);
    pixels[static_cast<std::size_t>(y) * width + x] = Ink(rgb);
}

void PixelSurface::DrawLine(int x0, int y0, int x1, int y1) {
    if (penWidth == 1) {
        DrawThinLine(x0, y0, x1, y1);
        return;
    }
    // Side by side along the minor axis; a shifted coordinate saturates at
    // the int range (far beyond any surface).
    const bool xMajor = std::llabs(static_cast<long long>(x1) - x0) >= std::llabs(static_cast<long long>(y1) - y0);
    const auto shift = [](int v, int k) { return v > std::numeric_limits<int>::max() - k ? v : v + k; };
    for (int k = 0; k < penWidth; ++k) {
        if (xMajor)
            DrawThinLine(x0, shift(y0, k), x1, shift(y1, k));
        else
            DrawThinLine(shift(x0, k), y0, shift(x1, k), y1);
    }
}

void PixelSurface::DrawThinLine(int x0, int y0, int x1, int y1) {
    if (x0 == x1 && y0 == y1) return;  // the end point is never drawn
    pristine = false;
    ++version;
    long long ax = x0, ay = y0, bx = x1, by = y1;
    const bool far = std::llabs(ax) > kLineBox || std::llabs(ay) > kLineBox || std::llabs(bx) > kLineBox ||
                     std::llabs(by) > kLineBox;
    if (far) {
        // Liang-Barsky against a box far beyond the surface: keeps the
        // visible part of the line and bounds the arithmetic below.
        const double dx = static_cast<double>(bx - ax), dy = static_cast<double>(by - ay);
        double t0 = 0.0, t1 = 1.0;
        const double lim = static_cast<double>(kLineBox);
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {ax + lim, lim - ax, ay + lim, lim - ay};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0.0) {
                if (q[i] < 0.0) return;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0.0) {
                if (t > t1) return;
                t0 = std::max(t0, t);
            } else {
                if (t < t0) return;
                t1 = std::min(t1, t);
            }
        }
        const double sx = static_cast<double>(ax), sy = static_cast<double>(ay);
        const bool endKept = t1 >= 1.0;
        ax = std::llround(sx + t0 * dx);
        ay = std::llround(sy + t0 * dy);
        bx = std::llround(sx + t1 * dx);
        by = std::llround(sy + t1 * dy);
        if (ax == bx && ay == by) {
            if (!endKept && ax >= 0 && ay >= 0 && ax < width && ay < height) {
                Mark(ax, ay, ay);
                pixels[static_cast<std::size_t>(ay) * width + static_cast<std::size_t>(ax)] = pen;
            }
            return;
        }
    }
    DrawClippedLine(ax, ay, bx, by);
}

void PixelSurface::DrawClippedLine(long long x0, long long y0, long long x1, long long y1) {
    const long long dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 || dy == 0) {
        // Vertical or horizontal: a span from the start up to, not including,
        // the end, clipped. Most segments of a long trace are vertical.
        const bool vertical = dx == 0;
        const long long fixed = vertical ? x0 : y0;
        if (fixed < 0 || fixed >= (vertical ? width : height)) return;
        const long long from = vertical ? y0 : x0, to = vertical ? y1 : x1;
        long long lo = from < to ? from : to + 1;  // inclusive range of drawn pixels
        long long hi = from < to ? to - 1 : from;
        lo = std::max<long long>(lo, 0);
        hi = std::min<long long>(hi, (vertical ? height : width) - 1);
        if (vertical) {
            // Locals, not members: a byte store may alias any object, so
            // members would be read again after every pixel.
            if (lo > hi) return;
            Mark(fixed, lo, hi);
            const std::size_t stride = static_cast<std::size_t>(width);
            const std::uint8_t ink = pen;
            std::uint8_t* at = pixels.data() + static_cast<std::size_t>(lo) * stride + static_cast<std::size_t>(fixed);
            for (long long y = lo; y <= hi; ++y, at += stride) *at = ink;
        } else if (lo <= hi) {
            if (based != nullptr)
                for (long long x = lo; x <= hi; ++x) Mark(x, fixed, fixed);
            std::uint8_t* row = &pixels[static_cast<std::size_t>(fixed) * width];
            std::fill(row + lo, row + hi + 1, pen);
        }
        return;
    }
    const long long steps = std::max(std::llabs(dx), std::llabs(dy));
    // Point k (0 <= k < steps) moves one pixel along the major axis and
    // round(k * d / steps) along the minor one (halves away from zero); only
    // the k whose major coordinate lies on the surface are visited.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const long long major0 = xMajor ? x0 : y0;
    const long long dir = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const long long limit = xMajor ? width : height;
    long long kFirst = 0, kLast = steps - 1;
    if (dir > 0) {
        kFirst = std::max(kFirst, -major0);
        kLast = std::min(kLast, limit - 1 - major0);
    } else {
        kFirst = std::max(kFirst, major0 - (limit - 1));
        kLast = std::min(kLast, major0);
    }
    if (kFirst > kLast) return;
    const long long minorDelta = xMajor ? dy : dx;
    const long long minorStep = minorDelta > 0 ? 1 : -1;
    const long long absMinor = std::llabs(minorDelta);
    // Incremental form of the rounding above: offset = round(k * |d| / steps)
    // is tracked with the remainder of 2 * k * |d| + steps over 2 * steps.
    long long offset = (2 * kFirst * absMinor + steps) / (2 * steps);
    long long remainder = (2 * kFirst * absMinor + steps) % (2 * steps);
    const long long minor0 = xMajor ? y0 : x0;
    // Locals for the loop, as for the spans above.
    const long long w = width, h = height;
    const std::uint8_t ink = pen;
    std::uint8_t* const data = pixels.data();
    for (long long k = kFirst; k <= kLast; ++k) {
        const long long major = major0 + dir * k;
        const long long minor = minor0 + minorStep * offset;
        const long long x = xMajor ? major : minor;
        const long long y = xMajor ? minor : major;
        if (x >= 0 && y >= 0 && x < w && y < h) {
            Mark(x, y, y);
            data[static_cast<std::size_t>(y * w + x)] = ink;
        }
        remainder += 2 * absMinor;
        while (remainder >= 2 * steps) {
            remainder -= 2 * steps;
            ++offset;
        }
    }
}

void PixelSurface::Blit(int dx, int dy, int w, int h, const PixelSurface& source, int sx, int sy) {
    // Clip against the source, then against this surface.
    long long x0 = 0, y0 = 0, x1 = w, y1 = h;  // block-relative ranges
    x0 = std::max<long long>(x0, -static_cast<long long>(sx));
    y0 = std::max<long long>(y0, -static_cast<long long>(sy));
    x1 = std::min<long long>(x1, static_cast<long long>(source.width) - sx);
    y1 = std::min<long long>(y1, static_cast<long long>(source.height) - sy);
    x0 = std::max<long long>(x0, -static_cast<long long>(dx));
    y0 = std::max<long long>(y0, -static_cast<long long>(dy));
    x1 = std::min<long long>(x1, static_cast<long long>(width) - dx);
    y1 = std::min<long long>(y1, static_cast<long long>(height) - dy);
    if (x0 >= x1 || y0 >= y1) return;
    if (pristine && source.pristine) return;  // black onto black
    pristine = false;
    Changed();
    const std::size_t rowBytes = static_cast<std::size_t>(x1 - x0);
    auto copyRow = [&](long long r) {
        const std::uint8_t* from = &source.pixels[static_cast<std::size_t>(sy + r) * source.width + (sx + x0)];
        std::uint8_t* to = &pixels[static_cast<std::size_t>(dy + r) * width + (dx + x0)];
        std::memmove(to, from, rowBytes);
    };
    if (&source == this && dy > sy) {
        for (long long r = y1 - 1; r >= y0; --r) copyRow(r);  // overlapping downward copy
    } else {
        for (long long r = y0; r < y1; ++r) copyRow(r);
    }
}

void PixelSurface::RestoreFrom(const PixelSurface& source) {
    if (&source == this) return;
    if (source.width != width || source.height != height) {
        Blit(0, 0, width, height, source, 0, 0);
        return;
    }
    const std::size_t w = static_cast<std::size_t>(width);
    bool few = based == &source && basedVersion == source.version;
    if (few) {
        // Restored column by column, a pixel costs several times what it
        // costs in a whole-surface copy: beyond a sixteenth of the surface
        // (a long time base's dense trace) the copy is quicker.
        std::size_t drawn = 0;
        for (const Extent& extent : columns) drawn += static_cast<std::size_t>(std::max(extent.hi - extent.lo + 1, 0));
        few = drawn <= pixels.size() / 16;
    }
    if (few) {
        // Only where drawing went since the last restore.
        std::uint8_t* const to = pixels.data();
        const std::uint8_t* const from = source.pixels.data();
        for (std::size_t x = 0; x < w; ++x) {
            Extent& extent = columns[x];
            for (int y = extent.lo; y <= extent.hi; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * w + x;
                to[at] = from[at];
            }
            extent = Extent{height, -1};
        }
    } else {
        std::copy(source.pixels.begin(), source.pixels.end(), pixels.begin());
        // (All of `source`: the same size, so the copy makes them equal.)
        columns.assign(w, Extent{height, -1});
        based = &source;
        basedVersion = source.version;
    }
    pristine = source.pristine;
    ++version;
}

bool PixelSurface::Differences(const PixelSurface& other, std::size_t budget, PixelBox* box) const {
    *box = PixelBox{};
    if (other.width != width || other.height != height) return false;
    if (&other == this) return true;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::uint8_t* const a = pixels.data();
    const std::uint8_t* const b = other.pixels.data();
    // Rows lo..hi of column x into the box where they differ.
    const auto compare = [&](std::size_t x, int lo, int hi) {
        for (int y = lo; y <= hi; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * w + x;
            if (a[at] != b[at]) box->Add(PixelBox{static_cast<int>(x), y, static_cast<int>(x) + 1, y + 1});
        }
    };
    if (based != nullptr && based == other.based && basedVersion == other.basedVersion) {
        // Both equal the same picture outside their records.
        std::size_t compared = 0;
        for (std::size_t x = 0; x < w; ++x) {
            const int lo = std::min(columns[x].lo, other.columns[x].lo);
            const int hi = std::max(columns[x].hi, other.columns[x].hi);
            compared += static_cast<std::size_t>(std::max(hi - lo + 1, 0));
        }
        if (compared > budget) return false;
        for (std::size_t x = 0; x < w; ++x)
            compare(x, std::min(columns[x].lo, other.columns[x].lo), std::max(columns[x].hi, other.columns[x].hi));
        return true;
    }
    if (pixels.size() > budget) return false;
    if (std::equal(pixels.begin(), pixels.end(), other.pixels.begin())) return true;
    for (std::size_t x = 0; x < w; ++x) compare(x, 0, height - 1);
    return true;
}

void PixelSurface::SwapPixels(PixelSurface& other) {
    std::swap(width, other.width);
    std::swap(height, other.height);
    pixels.swap(other.pixels);
    std::swap(pristine, other.pristine);
    std::swap(based, other.based);
    std::swap(basedVersion, other.basedVersion);
    columns.swap(other.columns);
    ++version;
    ++other.version;
}

void PixelSurface::CopyRgb(int w, int h, unsigned char* out) const {
    const int visibleWidth = std::clamp(w, 0, width);
    for (int y = 0; y < h; ++y) {
        int x = 0;
        if (y < height) {
            const std::uint8_t* row = &pixels[static_cast<std::size_t>(y) * width];
            for (; x < visibleWidth; ++x) {  // black (0, 0, 0) or green (0, 255, 0)
                *out++ = 0;
                *out++ = row[x];
                *out++ = 0;
            }
        }
        for (; x < w; ++x) {  // beyond the surface: black
            *out++ = 0;
            *out++ = 0;
            *out++ = 0;
        }
    }
}
