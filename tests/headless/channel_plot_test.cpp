#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <tuple>

#include "acquisition/ChannelPlot.h"
#include "drawing/PixelSurface.h"
#include "acquisition/TraceRenderer.h"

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
        {"single pixels", [](PixelSurface& c, PixelSurface&, PixelSurface&) { c.Set(639, 399, G); c.Set(0, 0, B); }},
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
        {"the source changed", [](PixelSurface& c, PixelSurface&, PixelSurface& src) {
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

TEST(ChannelPlot, FreshPlotSettingsAndGraticule) {
    ChannelPlot plot(1340, 450, 1350);
    EXPECT_EQ(plot.width, 1340);
    EXPECT_EQ(plot.height, 450);
    EXPECT_EQ(plot.bitmapWidth, 1350);
    EXPECT_EQ(plot.centerY, 225);
    EXPECT_EQ(plot.offsetX, 0);
    EXPECT_DOUBLE_EQ(plot.timeBase, 0.001);
    EXPECT_DOUBLE_EQ(plot.threshold, 0.001);
    EXPECT_DOUBLE_EQ(plot.verticalSize, 0.05);
    EXPECT_FALSE(plot.enabled);
    EXPECT_EQ(plot.gridDC.Width(), 1350);
    EXPECT_EQ(plot.gridDC.Height(), 450);
    EXPECT_EQ(ChannelPlot(400, 451, 1350).centerY, 225);

    const PixelSurface& grid = plot.gridDC;
    EXPECT_EQ(grid.At(5, 0), G);
    EXPECT_EQ(grid.At(0, 5), G);
    EXPECT_EQ(grid.At(5, 5), B);
    EXPECT_EQ(grid.At(1300, 400), G);
    EXPECT_EQ(grid.At(1345, 400), G);  // dotted horizontal line to the right edge
    EXPECT_EQ(grid.At(1300, 445), G);  // dotted vertical line to the bottom
    EXPECT_EQ(grid.At(1301, 400), B);
    EXPECT_EQ(grid.At(1320, 420), B);
    // The work canvas already shows the grid.
    for (int x : {0, 5, 50, 1300})
        for (int y : {0, 50, 400}) EXPECT_EQ(plot.workDC->At(x, y), grid.At(x, y));
}

TEST(ChannelPlot, ShareWorkCanvasDrawsOnTheSourcesCanvas) {
    ChannelPlot left(400, 450, 1350), right(400, 450, 1350);
    right.ShareWorkCanvas(left);
    right.workDC->DrawLine(7, 7, 8, 7);
    EXPECT_EQ(left.workDC->At(7, 7), G);
    EXPECT_EQ(left.workDC, right.workDC);
}

TEST(ChannelPlot, ZeroLineKeepsTheVerticalPositionAcrossSizes) {
    ChannelPlot plot(1350, 278, 1350);
    EXPECT_EQ(plot.centerY, 139);
    plot.SetVerticalPosition(0);
    plot.SetSize(1000, 450);
    EXPECT_EQ(plot.width, 1000);
    EXPECT_EQ(plot.height, 450);
    EXPECT_EQ(plot.centerY, 225);
    plot.SetVerticalPosition(30);
    EXPECT_EQ(plot.centerY, 195);
    plot.SetSize(1000, 301);  // integer half, truncated
    EXPECT_EQ(plot.centerY, 120);
    plot.SetVerticalPosition(-30);
    EXPECT_EQ(plot.centerY, 180);
    plot.SetSize(1350, 450);
    EXPECT_EQ(plot.centerY, 255);
}

struct RenderFixture : ::testing::Test {
    ChannelPlot left{1350, 450, 1350};
    ChannelPlot right{1350, 450, 1350};
    TraceRenderer renderer{&left, &right};
    int repaints = 0;
    void SetUp() override {
        right.ShareWorkCanvas(left);
        left.requestRepaint = [this] { ++repaints; };
    }
    // Pixels of the view that differ from the graticule.
    int TracePixels() const {
        int n = 0;
        for (int y = 0; y < 450; ++y)
            for (int x = 0; x < 1350; ++x) n += left.viewDC.At(x, y) != left.gridDC.At(x, y);
        return n;
    }
};

TEST_F(RenderFixture, BothOffShowsGraticuleAndStillRepaints) {
    renderer.Render({0.f, 0.01f, 0.02f}, {0.f, 0.01f, 0.02f});
    EXPECT_EQ(TracePixels(), 0);
    EXPECT_EQ(repaints, 1);
}

TEST_F(RenderFixture, ScaleCenterAndTruncation) {
    left.enabled = true;
    left.width = 1002;
    // Two samples: the segment runs from x = 0 to x = 501 (end not drawn).
    renderer.Render({0.05f, 0.05f}, {});
    EXPECT_EQ(left.viewDC.At(1, 0), G);  // 0.05 lands on y = 0
    EXPECT_EQ(left.viewDC.At(499, 0), G);
    EXPECT_NE(left.viewDC.At(501, 0), G);

    renderer.Render({-0.05f, -0.05f}, {});
    EXPECT_EQ(left.viewDC.At(10, 449), B);  // -0.05 lands on y = 450, off the canvas
    renderer.Render({0.f, 0.f}, {});
    EXPECT_EQ(left.viewDC.At(1, 225), G);  // 0 on the zero line
    // y = 225 - 0.0287 * 4500 = 95.85 truncates to 95.
    renderer.Render({0.0287f, 0.0287f}, {});
    EXPECT_EQ(left.viewDC.At(1, 95), G);
    EXPECT_NE(left.viewDC.At(1, 96), G);
}

TEST_F(RenderFixture, OffsetAndCenterMoveTheTrace) {
    left.enabled = true;
    left.offsetX = 30;
    left.centerY = 195;
    renderer.Render({0.f, 0.f, 0.f}, {});
    EXPECT_EQ(left.viewDC.At(30, 195), G);
    EXPECT_NE(left.viewDC.At(29, 195), G);
}

TEST_F(RenderFixture, OneChannelOnlyAndDifferentLengths) {
    right.enabled = true;
    right.centerY = 301;
    renderer.Render({0.f, 0.f, 0.f}, {0.f, 0.f});
    EXPECT_EQ(left.viewDC.At(1, 301), G);
    EXPECT_NE(left.viewDC.At(1, 225), G);

    left.enabled = true;
    left.centerY = 226;  // off the graticule's dots
    left.width = 960;
    right.width = 960;
    // 96 left samples, 97 right: each trace has its own step.
    std::vector<float> l(96, 0.f), r(97, 0.f);
    renderer.Render(l, r);
    EXPECT_EQ(left.viewDC.At(949, 226), G);  // (95 * 10) - 1, end of the left trace
    EXPECT_NE(left.viewDC.At(950, 226), G);
    const int lastRight = static_cast<int>(96 * (960.f / 97.f));
    EXPECT_EQ(left.viewDC.At(lastRight - 1, 301), G);
    EXPECT_NE(left.viewDC.At(lastRight, 301), G);
}

TEST_F(RenderFixture, FewerThanTwoSamplesDrawNothing) {
    left.enabled = right.enabled = true;
    renderer.Render({}, {});
    renderer.Render({0.01f}, {0.02f});
    EXPECT_EQ(TracePixels(), 0);
}

TEST_F(RenderFixture, BadSamplesAreSkippedOrSaturated) {
    left.enabled = right.enabled = true;
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    renderer.Render({0.f, nan, 0.f, 0.f, inf, 1e30f, -1e30f, 0.f}, {0.f, 0.f, -inf, 0.f, 0.f, 0.f, 0.f, 0.f});
    // Segments with a non-finite end vanish; the finite ones are drawn.
    EXPECT_EQ(left.viewDC.At(2 * 1350 / 8, 225), G);
    EXPECT_NE(left.viewDC.At(1350 / 8, 225), G);
    left.verticalSize = 0.0;  // infinite scale: saturates, no undefined conversion
    renderer.Render({0.f, 0.01f, -0.01f}, {});
    SUCCEED();
}
}  // namespace

namespace {
// Every segment drawn on its own onto `target`, as the frame is defined: x
// steps across `width` (the left plot's when both traces are drawn), y uses
// the plot's own zero line, scale and offset.
void DrawSegments(PixelSurface& target, const ChannelPlot& plot, int width, const std::vector<float>& samples,
                  float lead = 0.0f) {
    const std::size_t n = samples.size();
    const float xStep = static_cast<float>(width) / static_cast<float>(n);
    const float yScale = static_cast<float>(static_cast<double>(plot.height.load() / 2) / plot.verticalSize.load());
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (!std::isfinite(samples[i]) || !std::isfinite(samples[i + 1])) continue;
        auto x = [&](std::size_t k) {
            return SaturateToPixel((static_cast<float>(k) + lead) * xStep + plot.offsetX.load());
        };
        auto y = [&](std::size_t k) {
            return SaturateToPixel(static_cast<float>(plot.centerY.load()) - samples[k] * yScale);
        };
        target.DrawLine(x(i), y(i), x(i + 1), y(i + 1));
    }
}

PixelSurface GridCopy(const ChannelPlot& plot) {
    PixelSurface expected(plot.bitmapWidth, plot.height);
    expected.Blit(0, 0, plot.bitmapWidth, plot.height, plot.gridDC, 0, 0);
    return expected;
}

PixelSurface SegmentBySegment(const ChannelPlot& plot, const std::vector<float>& samples, float lead = 0.0f) {
    PixelSurface expected = GridCopy(plot);
    DrawSegments(expected, plot, plot.width.load(), samples, lead);
    return expected;
}

// The fixture's 1350 x 450 pixels, or the first `width` columns of them (the
// part of the view a frame is copied to).
std::vector<std::uint32_t> Pixels(const PixelSurface& surface, int width = 1350) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 450; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(surface.At(x, y));
    return pixels;
}
}  // namespace

TEST_F(RenderFixture, LongTracesAreDrawnExactlyAsTheirSegments) {
    left.enabled = true;
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.f, 0.004f);
    for (int n : {24000, 2400, 1351, 500}) {
        std::vector<float> samples(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) samples[k] = 0.04f * std::sin(k * 0.0013f * (24000.f / n)) + noise(random);
        samples[n / 3] = std::nanf("");  // breaks a chain
        samples[n / 2] = 1e30f;          // saturates
        left.offsetX = n % 7 - 3;
        renderer.Render(samples, {});
        ASSERT_EQ(Pixels(left.viewDC), Pixels(SegmentBySegment(left, samples))) << n << " samples";
    }
}

// Both channels on with equally long blocks: each trace is drawn with its own
// plot's zero line, scale and offset, both stepping across the left plot's
// width. The right plot's settings all differ from the left's, so drawing a
// trace with the other plot's geometry changes the picture.
TEST_F(RenderFixture, BothTracesUseTheirOwnPlotsGeometry) {
    left.enabled = right.enabled = true;
    left.width = 1200;
    left.centerY = 226;
    left.offsetX = 4;
    left.verticalSize = 0.05;
    right.width = 700;  // not used: both traces step across the left width
    right.centerY = 301;
    right.offsetX = -37;
    right.verticalSize = 0.2;
    // Long enough to span several of the renderer's chunks of samples.
    std::vector<float> l(1400), r(1400);
    for (int k = 0; k < 1400; ++k) {
        l[k] = 0.03f * std::sin(k * 0.05f);
        r[k] = 0.09f * std::sin(k * 0.021f + 1.f);
    }
    renderer.Render(l, r);

    PixelSurface expected = GridCopy(left);
    DrawSegments(expected, left, 1200, l);
    DrawSegments(expected, right, 1200, r);
    ASSERT_EQ(Pixels(left.viewDC, 1200), Pixels(expected, 1200));
    // The left trace alone differs from the pair: both are really drawn.
    EXPECT_NE(Pixels(left.viewDC, 1200), Pixels(SegmentBySegment(left, l), 1200));
}

// A trigger lead moves where the samples are drawn, not what is drawn: sample
// k sits at (k + lead) sample spacings, its value unchanged. Alone and with
// both channels on (each with its own lead); leads outside [0, 1) are
// ignored.
TEST_F(RenderFixture, TriggerLeadShiftsEveryVertexByItsFractionOfASample) {
    left.width = right.width = 960;  // 96 samples: 10 px apart
    left.centerY = 226;              // off the graticule's dots
    std::vector<float> flat(96, 0.f);
    left.enabled = true;
    renderer.Render(flat, {}, 0.5f);
    EXPECT_NE(left.viewDC.At(4, 226), G);
    EXPECT_EQ(left.viewDC.At(5, 226), G);     // the first sample at 0.5 spacings
    EXPECT_EQ(left.viewDC.At(954, 226), G);   // (95 + 0.5) * 10, end not drawn
    EXPECT_NE(left.viewDC.At(955, 226), G);

    std::vector<float> l(96), r(96);
    for (int k = 0; k < 96; ++k) {
        l[k] = 0.03f * std::sin(k * 0.3f);
        r[k] = 0.02f * std::sin(k * 0.7f + 1.f);
    }
    for (float lead : {0.f, 0.25f, 0.999f}) {
        SCOPED_TRACE(lead);
        right.enabled = false;
        renderer.Render(l, {}, lead);
        ASSERT_EQ(Pixels(left.viewDC, 960), Pixels(SegmentBySegment(left, l, lead), 960));
        right.enabled = true;
        renderer.Render(l, r, lead, 0.6f);
        PixelSurface expected = GridCopy(left);
        DrawSegments(expected, left, 960, l, lead);
        DrawSegments(expected, right, 960, r, 0.6f);
        ASSERT_EQ(Pixels(left.viewDC, 960), Pixels(expected, 960));
    }
    right.enabled = false;
    for (float bad : {-0.5f, 1.0f, std::nanf("")}) {
        renderer.Render(l, {}, bad);
        EXPECT_EQ(Pixels(left.viewDC, 960), Pixels(SegmentBySegment(left, l), 960)) << bad;
    }
}
