// Channel plots (settings, graticule, the zero line across sizes) and the
// trace renderer drawing their frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "acquisition/ChannelPlot.h"
#include "drawing/PixelSurface.h"
#include "acquisition/TraceRenderer.h"

namespace {
constexpr std::uint32_t G = PixelSurface::kGreen;
constexpr std::uint32_t B = PixelSurface::kBlack;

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

// The keyboard cursor reads, per column, the row where the trace crossed it
// first: a sine of 40 mV peak, 10 periods across 1000 px (a period every 100
// px) reads its peak a quarter period in and its trough three quarters in.
// A channel that is off, and columns beyond the trace, read no trace.
TEST_F(RenderFixture, TraceRowsFollowTheDrawnTrace) {
    left.enabled = true;
    left.width = 1000;
    std::vector<float> sine(4000);
    for (std::size_t k = 0; k < sine.size(); ++k)
        sine[k] = 0.04f * static_cast<float>(std::sin(2.0 * M_PI * 10.0 * static_cast<double>(k) / 4000.0));
    renderer.Render(sine, {});
    // y = 225 - v * 4500: the peak 0.04 V at row 45, the trough at 405.
    const struct {
        int column, row;
    } cases[] = {{0, 225}, {25, 45}, {75, 405}, {525, 45}, {975, 405}};
    for (const auto& c : cases) EXPECT_NEAR(left.TraceRowAt(c.column), c.row, 1) << c.column;
    EXPECT_EQ(left.TraceRowAt(1200), ChannelPlot::kNoTrace);
    EXPECT_EQ(left.TraceRowAt(-1), ChannelPlot::kNoTrace);
    EXPECT_EQ(right.TraceRowAt(25), ChannelPlot::kNoTrace);

    left.enabled = false;
    renderer.Render(sine, {});
    EXPECT_EQ(left.TraceRowAt(25), ChannelPlot::kNoTrace);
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
TEST(ChannelPlot, AtScaleTwoTheGraticuleIsInDevicePixels) {
    ChannelPlot plot(1340, 450, 1350, -1, PixelScale{2.0});
    EXPECT_EQ(plot.gridDC.Width(), 2700);
    EXPECT_EQ(plot.gridDC.Height(), 900);
    EXPECT_EQ(plot.viewDC.Height(), 900);
    // The logical pixel (5, 0) is the device block (10..11, 0..1).
    for (auto [x, y] : {std::pair{10, 0}, {11, 0}, {10, 1}, {11, 1}, {0, 10}, {1, 11}, {100, 100}, {101, 101}})
        EXPECT_EQ(plot.gridDC.At(x, y), G) << x << ", " << y;
    for (auto [x, y] : {std::pair{12, 0}, {10, 2}, {2, 10}, {10, 10}, {3, 3}})
        EXPECT_EQ(plot.gridDC.At(x, y), B) << x << ", " << y;
}

TEST(ChannelPlot, WantedScaleRebuildsTheCanvasesAtTheNextFrame) {
    ChannelPlot left(1000, 450, 1350), right(1000, 450, 1350);
    right.ShareWorkCanvas(left);
    TraceRenderer renderer(&left, &right);
    left.enabled = true;
    const std::vector<float> flat(96, 0.0f);
    renderer.Render(flat, {});
    EXPECT_EQ(left.viewDC.At(7, 225), G);
    EXPECT_FALSE(left.ApplyWantedScale()) << "nothing wanted";

    left.wantedScale = 2.0;
    renderer.Render(flat, {});
    EXPECT_EQ(left.scale.factor, 2.0);
    EXPECT_EQ(left.viewDC.Width(), 2700);
    // The zero line at logical row 225: device rows 450 and 451, two thick.
    EXPECT_EQ(left.viewDC.At(14, 449), B);
    EXPECT_EQ(left.viewDC.At(14, 450), G);
    EXPECT_EQ(left.viewDC.At(14, 451), G);
    EXPECT_EQ(left.viewDC.At(14, 452), B);
    // The last of 96 samples across the panel's 1000 logical pixels lies at
    // 989.58 logical pixels: device pixel 1979, where the trace ends.
    EXPECT_EQ(left.viewDC.At(1978, 450), G);
    EXPECT_EQ(left.viewDC.At(1979, 450), B);

    left.wantedScale = 1.0;  // back: the very pictures of scale 1
    renderer.Render(flat, {});
    ChannelPlot fresh(1000, 450, 1350), freshRight(1000, 450, 1350);
    freshRight.ShareWorkCanvas(fresh);
    fresh.enabled = true;
    TraceRenderer(&fresh, &freshRight).Render(flat, {});
    ASSERT_EQ(left.viewDC.Width(), fresh.viewDC.Width());
    PixelBox differ;
    ASSERT_TRUE(left.viewDC.Differences(fresh.viewDC, std::size_t(-1), &differ));
    EXPECT_TRUE(differ.Empty());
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
    renderer.Render(flat, {}, {0.5f});
    EXPECT_NE(left.viewDC.At(4, 226), G);
    EXPECT_EQ(left.viewDC.At(5, 226), G);    // the first sample at 0.5 spacings
    EXPECT_EQ(left.viewDC.At(954, 226), G);  // (95 + 0.5) * 10, end not drawn
    EXPECT_NE(left.viewDC.At(955, 226), G);

    std::vector<float> l(96), r(96);
    for (int k = 0; k < 96; ++k) {
        l[k] = 0.03f * std::sin(k * 0.3f);
        r[k] = 0.02f * std::sin(k * 0.7f + 1.f);
    }
    for (float lead : {0.f, 0.25f, 0.999f}) {
        SCOPED_TRACE(lead);
        right.enabled = false;
        renderer.Render(l, {}, {lead});
        ASSERT_EQ(Pixels(left.viewDC, 960), Pixels(SegmentBySegment(left, l, lead), 960));
        right.enabled = true;
        renderer.Render(l, r, {lead}, {0.6f});
        PixelSurface expected = GridCopy(left);
        DrawSegments(expected, left, 960, l, lead);
        DrawSegments(expected, right, 960, r, 0.6f);
        ASSERT_EQ(Pixels(left.viewDC, 960), Pixels(expected, 960));
    }
    right.enabled = false;
    for (float bad : {-0.5f, 1.0f, std::nanf("")}) {
        renderer.Render(l, {}, {bad});
        EXPECT_EQ(Pixels(left.viewDC, 960), Pixels(SegmentBySegment(left, l), 960)) << bad;
    }
}

// Edge to edge: with the samples around the block as its clipped ends, the
// trace lights the screen's first and last columns whatever the lead, at the
// shortest time base (96 samples over 1051 px, about 11 px apart) and at a
// long one (many samples per column). Without them, the lead leaves a blank
// strip at an edge.
TEST_F(RenderFixture, TheTraceRunsFromEdgeToEdgeAtEveryLead) {
    left.width = 1051;
    left.centerY = 226;  // off the graticule's dots
    left.enabled = true;
    const auto litColumns = [this] {
        int first = -1, last = -1;
        for (int x = 0; x < 1051; ++x) {
            bool lit = false;
            for (int y = 0; y < 450 && !lit; ++y) lit = left.viewDC.At(x, y) != left.gridDC.At(x, y);
            if (!lit) continue;
            if (first < 0) first = x;
            last = x;
        }
        return std::make_pair(first, last);
    };
    for (int n : {96, 2400}) {
        // A slope, so that every column of the trace differs from the graticule.
        std::vector<float> samples(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) samples[k] = 0.02f * k / n;
        const float before = -0.02f / n, after = 0.02f;
        for (float lead : {0.0f, 0.5f, 0.999f}) {
            SCOPED_TRACE(testing::Message() << n << " samples, lead " << lead);
            renderer.Render(samples, {}, {lead, before, after});
            EXPECT_EQ(litColumns(), std::make_pair(0, 1050));
            // Both channels on: each with its own ends.
            right.enabled = true;
            right.centerY = 300;
            renderer.Render(samples, samples, {lead, before, after}, {lead, before, after});
            EXPECT_EQ(litColumns(), std::make_pair(0, 1050));
            right.enabled = false;
        }
        // Without the samples around it the trace ends a sample spacing short
        // of an edge (the lead's part of it at the left, the rest at the right).
        if (n == 96) {
            renderer.Render(samples, {}, {0.5f});
            EXPECT_EQ(litColumns(), std::make_pair(5, 1044));
        }
    }
}
