// Off-screen pixel surfaces: line drawing and its clipping, block copies,
// restoring from a source and telling pictures apart, saturating conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "drawing/BarPicture.h"
#include "drawing/PixelSurface.h"

namespace {
constexpr std::uint32_t G = PixelSurface::kGreen;
constexpr std::uint32_t B = PixelSurface::kBlack;

TEST(PixelSurface, LineDrawsStartPointNotEndPoint) {
    PixelSurface s(20, 20);
    s.DrawLine(3, 4, 3, 5);
    EXPECT_EQ(s.At(3, 4), G);
    EXPECT_EQ(s.At(3, 5), B);
    s.DrawLine(0, 0, 5, 0);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(s.At(x, 0), G) << x;
    EXPECT_EQ(s.At(5, 0), B);
    PixelSurface t(5, 5);
    t.DrawLine(2, 2, 2, 2);  // zero length draws nothing
    EXPECT_EQ(t.At(2, 2), B);
}

TEST(PixelSurface, DiagonalAndSteepLinesAreConnected) {
    PixelSurface s(50, 50);
    s.DrawLine(0, 0, 10, 40);
    int count = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) count += s.At(x, y) == G;
    EXPECT_EQ(count, 40);  // one pixel per row of the major axis, end excluded
    for (int y = 0; y < 40; ++y) {
        bool row = false;
        for (int x = 0; x < 50; ++x) row |= s.At(x, y) == G;
        EXPECT_TRUE(row) << y;
    }
}

// Point k of a line from (x0, y0) towards (x1, y1), k < max(|dx|, |dy|):
// one pixel along the major axis, the minor one rounded half away from zero.
void ReferenceLine(PixelSurface& s, int x0, int y0, int x1, int y1) {
    const long long dx = x1 - x0, dy = y1 - y0;
    const long long steps = std::max(std::llabs(dx), std::llabs(dy));
    auto rounded = [steps](long long num) {
        return num >= 0 ? (2 * num + steps) / (2 * steps) : -((-2 * num + steps) / (2 * steps));
    };
    for (long long k = 0; k < steps; ++k)
        s.Set(static_cast<int>(x0 + rounded(k * dx)), static_cast<int>(y0 + rounded(k * dy)), G);
}

TEST(PixelSurface, LinesMatchTheRoundingRuleExactlyAlsoWhenClipped) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-80, 140);
    for (int i = 0; i < 3000; ++i) {
        const int x0 = coordinate(random), y0 = coordinate(random);
        const int x1 = i % 3 == 0 ? x0 : coordinate(random), y1 = i % 5 == 0 ? y0 : coordinate(random);
        PixelSurface fast(64, 48), slow(64, 48);
        fast.DrawLine(x0, y0, x1, y1);
        ReferenceLine(slow, x0, y0, x1, y1);
        ASSERT_EQ(std::vector<std::uint32_t>(fast.Data(), fast.Data() + 64 * 48),
                  std::vector<std::uint32_t>(slow.Data(), slow.Data() + 64 * 48))
            << "(" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";
    }
}

TEST(PixelSurface, FarAwayAndExtremeCoordinatesAreClippedSafely) {
    PixelSurface s(100, 50);
    const int big = std::numeric_limits<int>::max();
    const int small = std::numeric_limits<int>::min();
    s.DrawLine(small, 25, big, 25);  // horizontal through the whole surface
    for (int x = 0; x < 100; ++x) EXPECT_EQ(s.At(x, 25), G) << x;
    s.DrawLine(50, small, 50, big);
    for (int y = 0; y < 50; ++y) EXPECT_EQ(s.At(50, y), G) << y;
    s.DrawLine(small, small, big, big);  // diagonal: must not hang or crash
    s.DrawLine(big, big, big - 1, small);
    SUCCEED();
}

TEST(PixelSurface, BlitClipsAndHandlesOverlap) {
    PixelSurface s(10, 4);
    for (int x = 0; x < 10; ++x) s.Set(x, 3, x % 2 ? G : B);
    s.Blit(0, 3, 10, 1, s, 1, 3);  // scroll the row one pixel left
    for (int x = 0; x < 9; ++x) EXPECT_EQ(s.At(x, 3), (x + 1) % 2 ? G : B) << x;
    PixelSurface d(4, 4);
    d.Blit(-2, -2, 100, 100, s, 0, 0);  // clipped on every side, no crash
    EXPECT_EQ(d.At(0, 1), s.At(2, 3));
    s.Clear();
    s.Set(0, 0, G);
    s.Blit(0, 1, 10, 3, s, 0, 0);  // overlapping downward copy
    EXPECT_EQ(s.At(0, 1), G);
    EXPECT_EQ(s.At(0, 2), B);
}

std::vector<std::uint8_t> Bytes(const PixelSurface& s) {
    return std::vector<std::uint8_t>(s.Data(), s.Data() + static_cast<std::size_t>(s.Width()) * s.Height());
}

// Whatever happened to a surface (or to its source) since its last restore,
// RestoreFrom leaves exactly the source's pixels, and Differences tells equal
// pictures from different ones only where it may. The surfaces are large
// enough for a few lines to be restored one column at a time.
// Known, within `budget`, to hold the same pixels.
bool Same(const PixelSurface& a, const PixelSurface& b, std::size_t budget) {
    PixelBox box;
    return a.Differences(b, budget, &box) && box.Empty();
}

TEST(PixelSurface, RestoreFromAndDifferencesAreExactAfterAnyChange) {
    const int big = std::numeric_limits<int>::max();
    struct Case {
        const char* what;
        std::function<void(PixelSurface& canvas, PixelSurface& other, PixelSurface& source)> change;
    };
    const std::vector<Case> cases = {
        {"nothing", [](PixelSurface&, PixelSurface&, PixelSurface&) {}},
        {"vertical, horizontal and sloped lines",
         [](PixelSurface& c, PixelSurface&, PixelSurface&) {
             c.DrawLine(5, 2, 5, 30);
             c.DrawLine(600, 7, 3, 7);
             c.DrawLine(0, 0, 639, 399);
             c.DrawLine(10, 399, 13, 0);
         }},
        {"far-away and clipped lines",
         [big](PixelSurface& c, PixelSurface&, PixelSurface&) {
             c.DrawLine(-big, 20, big, 21);
             c.DrawLine(30, -500, 31, 900);
             c.DrawLine(-5, -5, 2, 2);
         }},
        {"single pixels",
         [](PixelSurface& c, PixelSurface&, PixelSurface&) {
             c.Set(639, 399, G);
             c.Set(0, 0, B);
         }},
        {"a dense picture (a full copy restores it)",
         [](PixelSurface& c, PixelSurface&, PixelSurface&) {
             for (int x = 0; x < 640; ++x) c.DrawLine(x, 0, x, 400);
         }},
        {"a block copied in (a line, and black over the source's dot at (5, 35))",
         [](PixelSurface& c, PixelSurface& o, PixelSurface&) {
             o.DrawLine(0, 5, 30, 5);
             c.Blit(0, 0, 40, 40, o, 0, 0);
         }},
        {"cleared", [](PixelSurface& c, PixelSurface&, PixelSurface&) { c.Clear(); }},
        {"pixels swapped with another restored surface",
         [](PixelSurface& c, PixelSurface& o, PixelSurface& src) {
             o.RestoreFrom(src);
             o.DrawLine(40, 1, 40, 35);
             c.DrawLine(2, 1, 20, 1);
             c.SwapPixels(o);
         }},
        {"the source changed",
         [](PixelSurface& c, PixelSurface&, PixelSurface& src) {
             c.DrawLine(8, 8, 8, 12);
             src.DrawLine(50, 30, 50, 35);
         }},
    };
    for (const Case& k : cases) {
        PixelSurface source(640, 400), canvas(640, 400), other(640, 400);
        for (int x = 0; x < 640; x += 5) source.Set(x, (x * 7) % 400, G);
        other.DrawLine(0, 399, 639, 0);
        canvas.RestoreFrom(source);
        canvas.DrawLine(1, 1, 1, 9);  // drawing recorded before the change
        k.change(canvas, other, source);
        canvas.RestoreFrom(source);
        EXPECT_EQ(Bytes(canvas), Bytes(source)) << k.what;
        canvas.RestoreFrom(source);  // and again, with nothing recorded
        EXPECT_EQ(Bytes(canvas), Bytes(source)) << k.what;
    }

    // Two canvases restored from one source: equal pictures are found equal
    // within a small budget, different ones never.
    PixelSurface source(64, 40), a(64, 40), b(64, 40);
    for (int x = 0; x < 64; x += 5) source.Set(x, 20, G);
    a.RestoreFrom(source);
    b.RestoreFrom(source);
    a.DrawLine(3, 0, 40, 39);
    b.DrawLine(3, 0, 40, 39);
    EXPECT_TRUE(Same(a, b, 200));
    EXPECT_FALSE(Same(a, b, 10));  // more to compare than allowed: not known
    b.DrawLine(60, 5, 60, 6);
    EXPECT_FALSE(Same(a, b, 200));
    PixelBox box;
    ASSERT_TRUE(a.Differences(b, 200, &box));
    EXPECT_EQ(std::make_tuple(box.x0, box.y0, box.x1, box.y1), std::make_tuple(60, 5, 61, 6));
    a.RestoreFrom(source);
    b.RestoreFrom(source);
    a.DrawLine(12, 10, 12, 20);
    b.DrawLine(12, 20, 12, 10);  // other end points, not the same pixels
    EXPECT_FALSE(Same(a, b, 200));
    ASSERT_TRUE(a.Differences(b, 200, &box));  // rows 10 (a only) and 20 (b only)
    EXPECT_EQ(std::make_tuple(box.x0, box.y0, box.x1, box.y1), std::make_tuple(12, 10, 13, 21));
    // Without a common record the whole surface is compared.
    PixelSurface c(64, 40), d(64, 40);
    c.Blit(0, 0, 64, 40, a, 0, 0);
    d.Blit(0, 0, 64, 40, a, 0, 0);
    EXPECT_TRUE(Same(c, d, 64 * 40));
    EXPECT_FALSE(Same(c, d, 64 * 40 - 1));
    d.Set(0, 39, G);
    d.Set(63, 0, G);
    ASSERT_TRUE(c.Differences(d, 64 * 40, &box));
    EXPECT_EQ(std::make_tuple(box.x0, box.y0, box.x1, box.y1), std::make_tuple(0, 0, 64, 40));
    EXPECT_FALSE(Same(c, PixelSurface(64, 39), 1 << 20));
}

TEST(PixelSurface, SaturatingConversion) {
    EXPECT_EQ(SaturateToPixel(12.9f), 12);
    EXPECT_EQ(SaturateToPixel(-0.5f), 0);
    EXPECT_EQ(SaturateToPixel(-12.9), -12);
    EXPECT_EQ(SaturateToPixel(std::nanf("")), 0);
    EXPECT_EQ(SaturateToPixel(std::numeric_limits<float>::infinity()), 1 << 30);
    EXPECT_EQ(SaturateToPixel(-1e30), -(1 << 30));
}

TEST(PixelSurface, WidePenDrawsSideBySideAlongTheMinorAxis) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> green;  // every pixel drawn
    };
    const Case cases[] = {
        {1, 1, 1, 3, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},                  // a dot: the 2 x 2 block
        {0, 4, 3, 4, {{0, 4}, {1, 4}, {2, 4}, {0, 5}, {1, 5}, {2, 5}}},  // horizontal: thick downwards
        {6, 3, 6, 0, {{6, 3}, {7, 3}, {6, 2}, {7, 2}, {6, 1}, {7, 1}}},  // vertical upwards: thick to the right
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 2}}},  // shallow
    };
    for (const Case& c : cases) {
        PixelSurface s(10, 10);
        s.SetPenWidth(2);
        s.DrawLine(c.x0, c.y0, c.x1, c.y1);
        int count = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) count += s.At(x, y) == G;
        EXPECT_EQ(count, static_cast<int>(c.green.size())) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
        for (auto [x, y] : c.green) EXPECT_EQ(s.At(x, y), G) << x << ", " << y;
    }
}

// A bar picture's rows, made a band at a time from any first row (also
// beyond the picture, which is black), are the pixels of its bars drawn.
TEST(BarPicture, RowsAreTheBarsDrawn) {
    BarPicture bars;
    bars.Reset(37, 23);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> top(-3, 26);
    for (int x = -2; x < 39; ++x) bars.SetTop(x, top(random));  // outside columns are ignored
    EXPECT_EQ(bars.Top(-1), 23);
    EXPECT_EQ(bars.Top(37), 23);
    PixelSurface drawn;
    bars.DrawOn(drawn);
    ASSERT_EQ(drawn.Width(), 37);
    ASSERT_EQ(drawn.Height(), 23);
    const std::size_t stride = 40;
    for (int first : {-4, 0, 5, 20}) {
        std::vector<std::uint8_t> band(stride * 9, 0x5A);
        bars.Rows(first, 9, band.data(), stride);
        for (int k = 0; k < 9; ++k) {
            for (int x = 0; x < 40; ++x) {
                const std::uint8_t got = band[static_cast<std::size_t>(k) * stride + static_cast<std::size_t>(x)];
                if (x >= 37) {
                    EXPECT_EQ(got, 0x5A) << "padding written at " << x;  // only the picture's width is written
                    continue;
                }
                const std::uint8_t want = PixelSurface::Ink(drawn.At(x, first + k));
                ASSERT_EQ(got, want) << x << ", " << first + k;
                const int y = first + k;
                if (y >= 0 && y < 23) {
                    ASSERT_EQ(want == PixelSurface::kOn, y >= bars.Top(x));
                }
            }
        }
    }
}

}  // namespace
