#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/Providers.h"
#include "generators/SignalGenerator.h"
#include "spectrum/SpectrumView.h"
#include "support/Fakes.h"

namespace {

constexpr int kBlock = 16384;
constexpr double kHertzPerColumn = 5.859375;  // 96000 / 16384

using testsupport::ValuesBlock;

// Hands out a block over `next` on each request (null when `deliver` is off)
// and keeps every block for inspection.
class CraftedProvider : public ISingleChannelDataProvider {
public:
    IDataResponse* GetSamples(int count) override {
        counts.push_back(count);
        if (!deliver) {
            return nullptr;
        }
        blocks.push_back(std::make_unique<ValuesBlock>(next));
        return blocks.back().get();
    }
    ValuesBlock& Last() { return *blocks.back(); }

    std::vector<double> next = std::vector<double>(kBlock, 0.0);
    bool deliver = true;
    std::vector<int> counts;
    std::vector<std::unique_ptr<ValuesBlock>> blocks;
};

// `cycles` counted swings of 1 as pairs (1, 0), (0, 1), then zeros.
std::vector<double> Troughs(int cycles, int length = kBlock) {
    std::vector<double> v(static_cast<std::size_t>(length), 0.0);
    for (int c = 0; c < cycles; ++c) {
        v[static_cast<std::size_t>(4 * c)] = 1.0;
        v[static_cast<std::size_t>(4 * c + 3)] = 1.0;
    }
    return v;
}

std::vector<double> Padded(std::vector<double> head) {
    head.resize(kBlock, 0.0);
    return head;
}

// The real cosine whose 16384-point DFT has magnitude `magnitude` in bin
// `bin` (0 < bin < 8192) and about 0 in every other drawn bin.
std::vector<double> Tone(int bin, double magnitude) {
    std::vector<double> v(kBlock);
    for (int m = 0; m < kBlock; ++m) {
        const long double angle = 6.283185307179586476925286766559L *
                                  static_cast<long double>((static_cast<long long>(bin) * m) % kBlock) /
                                  static_cast<long double>(kBlock);
        v[static_cast<std::size_t>(m)] = static_cast<double>(2.0L * magnitude / kBlock * std::cos(angle));
    }
    return v;
}

int GreenIn(const PixelSurface& surface, int x) {
    int n = 0;
    for (int y = 0; y < surface.Height(); ++y) {
        n += surface.At(x, y) == PixelSurface::kGreen ? 1 : 0;
    }
    return n;
}

// Height of the bar standing on the bottom edge of column x; every pixel above
// it must be black.
int BarHeight(const PixelSurface& surface, int x) {
    int height = 0;
    while (height < surface.Height() && surface.At(x, surface.Height() - 1 - height) == PixelSurface::kGreen) {
        ++height;
    }
    EXPECT_EQ(GreenIn(surface, x), height) << "column " << x << " holds more than one bar";
    return height;
}

bool AllBlack(const PixelSurface& surface) {
    return std::all_of(surface.Data(), surface.Data() + surface.Width() * surface.Height(),
                       [](std::uint32_t p) { return p == PixelSurface::kBlack; });
}

std::vector<std::uint32_t> Pixels(const PixelSurface& surface) {
    return std::vector<std::uint32_t>(surface.Data(), surface.Data() + surface.Width() * surface.Height());
}

// The picture the window shows: the "FFT" bars, or displayCanvas.
PixelSurface Picture(SpectrumView& view) {
    std::lock_guard<std::mutex> lock(view.canvasLock);
    PixelSurface picture;
    view.DrawPicture(picture);
    return picture;
}

std::string Readout(SpectrumView& view, int x) {
    std::string text = "untouched";
    EXPECT_TRUE(view.ReadoutAt(x, text)) << "column " << x;
    return text;
}

class SpectrumViewTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 200;

    void SetUp() override {
        view.SetSampleRate(96000.0);
        ASSERT_TRUE(view.BuildCanvases(kWidth, kHeight));
    }

    // One "time/Freq" step over `block`; returns the estimate stored.
    double FrequencyStep(std::vector<double> block) {
        provider.next = std::move(block);
        EXPECT_TRUE(view.DrawFrequencyHistory(&provider));
        const int newest = view.historyIndex == 0 ? view.canvasWidth - 1 : view.historyIndex - 1;
        return view.history[static_cast<std::size_t>(newest)];
    }

    SpectrumView view;
    CraftedProvider provider;
};

TEST(SpectrumViewSetup, NothingIsDrawnOrFetchedBeforeTheCanvasesExist) {
    SpectrumView view;
    view.SetSampleRate(96000.0);
    CraftedProvider provider;
    EXPECT_FALSE(view.CanvasesBuilt());
    EXPECT_FALSE(view.DrawSpectrum(&provider));
    EXPECT_FALSE(view.DrawFrequencyHistory(&provider));
    EXPECT_TRUE(provider.counts.empty());
    std::string text = "kept";
    EXPECT_FALSE(view.ReadoutAt(0, text));
    EXPECT_EQ(text, "kept");

    // A zero-width first size builds nothing drawable.
    ASSERT_TRUE(view.BuildCanvases(0, 120));
    EXPECT_TRUE(view.CanvasesBuilt());
    EXPECT_FALSE(view.Step(&provider));
    EXPECT_TRUE(provider.counts.empty());
}

TEST(SpectrumViewSetup, FirstSizeBuildsBlackCanvasesForGood) {
    SpectrumView view;
    view.SetSampleRate(96000.0);
    EXPECT_DOUBLE_EQ(view.blockSeconds, 16384.0 / 96000.0);
    ASSERT_TRUE(view.BuildCanvases(400, 150));
    EXPECT_FALSE(view.BuildCanvases(800, 600));
    EXPECT_EQ(view.canvasWidth, 400);
    EXPECT_EQ(view.canvasHeight, 150);
    for (const PixelSurface* s : {&view.workCanvas, &view.backgroundCanvas, &view.displayCanvas}) {
        EXPECT_EQ(s->Width(), 400);
        EXPECT_EQ(s->Height(), 150);
        EXPECT_TRUE(AllBlack(*s));
    }
    EXPECT_EQ(view.history, std::vector<double>(400, 0.0));
    ASSERT_EQ(view.binFrequency.size(), 400u);
    EXPECT_EQ(view.binFrequency[171], 171 * kHertzPerColumn);
    EXPECT_EQ(view.samples.size(), static_cast<std::size_t>(kBlock));
    EXPECT_TRUE(view.fftMode.load());
    EXPECT_EQ(view.scale.load(), 1.0);
}

TEST_F(SpectrumViewTest, ZerosDrawNothing) {
    EXPECT_TRUE(view.DrawSpectrum(&provider));
    EXPECT_EQ(provider.counts, std::vector<int>{kBlock});
    EXPECT_EQ(provider.Last().destroyed, 1);
    EXPECT_EQ(provider.Last().highestIndex, kBlock - 1);
    EXPECT_TRUE(AllBlack(Picture(view)));
    EXPECT_EQ(view.TallestBarColumn(), -1);  // no bar stands
}

TEST_F(SpectrumViewTest, SineOfThousandHertzPeaksInColumn171) {
    SinusoidalSignalGenerator sine;
    sine.amplitude = 0.02f;
    sine.frequency = 1000.0f;
    CustomSingleChannelDataProvider source(&sine);
    ASSERT_TRUE(view.DrawSpectrum(&source));

    const PixelSurface picture = Picture(view);
    int tallest = 0;
    for (int x = 0; x < kWidth; ++x) {
        if (BarHeight(picture, x) > BarHeight(picture, tallest)) {
            tallest = x;
        }
    }
    EXPECT_EQ(tallest, 171);  // 1000 Hz / 5.859375 Hz = 170.7
    const int peak = BarHeight(picture, 171);
    EXPECT_GT(peak, 40);
    EXPECT_LT(peak, kHeight);  // not cut at the top
    EXPECT_GT(BarHeight(picture, 170), BarHeight(picture, 160));
    EXPECT_LT(BarHeight(picture, 100), peak / 10);
    EXPECT_LT(BarHeight(picture, 250), peak / 10);
    // What the keyboard cursor reads: the tallest bar, and each bar's share
    // of the height as drawn.
    EXPECT_EQ(view.TallestBarColumn(), 171);
    for (int x : {100, 170, 171}) {
        double share = -1.0;
        EXPECT_TRUE(view.BarShareAt(x, share));
        EXPECT_DOUBLE_EQ(share, static_cast<double>(BarHeight(picture, x)) / kHeight) << x;
    }
    double share = 0.0;
    EXPECT_FALSE(view.BarShareAt(kWidth, share));
    // Kept as the bars' tops: the canvases stay black (untouched memory).
    EXPECT_TRUE(AllBlack(view.workCanvas));
    EXPECT_TRUE(AllBlack(view.displayCanvas));
}

// Equal sines draw equal bars wherever they lie: a bar is |X[k]| of the
// 16384-point DFT of the real block, bin k in column k. 500, 1000, 5000, 10000
// and 20000 Hz all lie a third of a column from a column's centre, so their
// peaks are alike: 0.1 * 16384 / 2 * sin(pi / 3) / (pi / 3) = 677.5.
TEST(SpectrumViewRealSignal, EqualSinesDrawEqualBarsAtEveryFrequency) {
    SpectrumView view;
    view.SetSampleRate(96000.0);
    ASSERT_TRUE(view.BuildCanvases(kBlock / 4, 1000));  // every bin and bar visible
    struct Case {
        float frequency;
        int column;
    };
    const Case cases[] = {{500.0f, 85}, {1000.0f, 171}, {5000.0f, 853}, {10000.0f, 1707}, {20000.0f, 3413}};
    const double third = 3.14159265358979323846 / 3;
    const double expected = 0.1 * kBlock / 2 * std::sin(third) / third;
    for (const Case& c : cases) {
        SinusoidalSignalGenerator sine;
        sine.amplitude = 0.1f;
        sine.frequency = c.frequency;
        CustomSingleChannelDataProvider source(&sine);
        ASSERT_TRUE(view.DrawSpectrum(&source));
        std::vector<int> heights(static_cast<std::size_t>(view.canvasWidth));
        const PixelSurface picture = Picture(view);
        for (int x = 0; x < view.canvasWidth; ++x) {
            heights[static_cast<std::size_t>(x)] = BarHeight(picture, x);
        }
        const auto tallest = std::max_element(heights.begin(), heights.end());
        EXPECT_EQ(tallest - heights.begin(), c.column) << c.frequency << " Hz";
        EXPECT_NEAR(*tallest, expected, 0.01 * expected) << c.frequency << " Hz";
    }
}

TEST_F(SpectrumViewTest, MagnitudeIsTruncatedBeforeItIsScaled) {
    struct Case {
        double magnitude;
        double scale;
        int visible;  // the line stops short of y = h - (int)m * scale
    };
    const Case cases[] = {
        {3.9, 1.0, 2},    {3.9, 0.5, 1},                            // (int)(h - 1.5) = h - 2
        {3.9, 10.0, 29},                                            // 30, not 39
        {2.9, 0.5, 0},                                              // 1.0, not 1.45
        {0.99, 10.0, 0},                                            // 0, not 9.9
        {25.7, 5.0, 124}, {77.7, 0.1, 7}, {1000.5, 10.0, kHeight},  // cut at the top edge
    };
    for (const Case& c : cases) {
        view.scale.store(c.scale);
        provider.next = Tone(5, c.magnitude);
        ASSERT_TRUE(view.DrawSpectrum(&provider));
        const PixelSurface picture = Picture(view);
        EXPECT_EQ(BarHeight(picture, 5), c.visible) << c.magnitude << " x " << c.scale;
        EXPECT_EQ(GreenIn(picture, 4) + GreenIn(picture, 6), 0);
    }
}

TEST_F(SpectrumViewTest, HugeAndNotANumberMagnitudesAreSafe) {
    // One huge value spreads an infinite magnitude squared over every bin.
    provider.next = Padded({1e300});
    ASSERT_TRUE(view.DrawSpectrum(&provider));
    for (int x : {0, 1, kWidth - 1}) {
        EXPECT_EQ(BarHeight(Picture(view), x), kHeight) << x;
    }
    provider.next.assign(kBlock, std::numeric_limits<double>::quiet_NaN());
    ASSERT_TRUE(view.DrawSpectrum(&provider));
    EXPECT_TRUE(AllBlack(Picture(view)));
}

TEST_F(SpectrumViewTest, BlocksAreNeverReadPastTheirEndOrBlockLength) {
    for (bool fft : {true, false}) {
        view.SelectMode(fft ? 0 : 1);
        for (int length : {0, 1, 100, 5001, kBlock + 3000}) {
            provider.next.assign(static_cast<std::size_t>(length), 0.5);
            ASSERT_TRUE(view.Step(&provider));
            const ValuesBlock& block = provider.Last();
            EXPECT_EQ(block.outOfRange, 0) << length;
            EXPECT_EQ(block.highestIndex, std::min(length, kBlock) - 1) << length;
            EXPECT_EQ(block.destroyed, 1);
        }
    }
}

// A block that serves the contract's bulk read itself, and counts how it is
// read.
class BulkBlock final : public IDataResponse {
public:
    explicit BulkBlock(std::vector<double> values) : values(std::move(values)) {}
    int size() override { return static_cast<int>(values.size()); }
    double operator[](int index) override {
        ++valueReads;
        return values[static_cast<std::size_t>(index)];
    }
    void Destroy() override { ++destroyed; }
    void CopyRange(int first, int count, double* out) override {
        ++bulkReads;
        std::copy(values.begin() + first, values.begin() + first + count, out);
    }

    std::vector<double> values;
    int valueReads = 0, bulkReads = 0, destroyed = 0;
};

// Any source's block is read through the contract, in one bulk read when the
// block serves one (not a call per value), in both modes.
TEST_F(SpectrumViewTest, BlocksAreReadInOneBulkReadThroughTheContract) {
    struct Source : ISingleChannelDataProvider {
        IDataResponse* GetSamples(int) override {
            blocks.push_back(std::make_unique<BulkBlock>(next));
            return blocks.back().get();
        }
        std::vector<double> next;
        std::vector<std::unique_ptr<BulkBlock>> blocks;
    } source;
    source.next = Tone(7, 40.5);
    ASSERT_TRUE(view.DrawSpectrum(&source));
    EXPECT_EQ(BarHeight(Picture(view), 7), 39);
    view.SelectMode(1);
    source.next = Troughs(37);
    ASSERT_TRUE(view.DrawFrequencyHistory(&source));
    EXPECT_EQ(view.history[0], static_cast<float>(37 * kHertzPerColumn));
    for (const auto& block : source.blocks) {
        EXPECT_EQ(block->bulkReads, 1);
        EXPECT_EQ(block->valueReads, 0);
        EXPECT_EQ(block->destroyed, 1);
    }
}

// Each "FFT" picture changes only the bars that moved, and a repaint covers
// only the rectangle it is handed: the picture and what the screen would
// show must equal the picture cleared and drawn whole (the canvases stay
// black), through tone and noise spectra, scale changes and a round trip
// through "time/Freq".
TEST_F(SpectrumViewTest, PictureDrawnByItsChangesEqualsOneDrawnWhole) {
    std::mt19937 random(7);
    std::vector<std::vector<double>> tones;
    for (int bin : {3, 40, 41, 150, 299, 310}) tones.push_back(Tone(bin, 1.0));
    PixelSurface repainted(kWidth, kHeight);  // taken through TakeBoxToRepaint
    const double scales[] = {1.0, 0.5, 2.0, 0.1};
    for (int step = 0; step < 20; ++step) {
        if (step == 10) {
            view.SelectMode(1);
            FrequencyStep(Troughs(37));
            view.SelectMode(0);
        }
        std::uniform_real_distribution<double> noise(-0.05, 0.05);
        std::vector<double> block(kBlock);
        for (double& v : block) v = noise(random);
        for (const auto& tone : tones) {
            const double magnitude = std::uniform_real_distribution<double>(0.0, 3.0 * kHeight)(random);
            for (int m = 0; m < kBlock; ++m)
                block[static_cast<std::size_t>(m)] += magnitude * tone[static_cast<std::size_t>(m)];
        }
        view.scale.store(scales[step % 4]);
        provider.next = block;
        ASSERT_TRUE(view.DrawSpectrum(&provider));

        // The magnitudes stay in `samples`: the picture drawn whole from them.
        PixelSurface whole(kWidth, kHeight);
        for (int x = 0; x < kWidth; ++x) {
            const int magnitude = SaturateToPixel(view.samples[static_cast<std::size_t>(x)]);
            whole.DrawLine(x, kHeight, x, SaturateToPixel(kHeight - magnitude * scales[step % 4]));
        }
        const PixelSurface picture = Picture(view);
        EXPECT_EQ(Pixels(picture), Pixels(whole)) << "step " << step;
        EXPECT_TRUE(AllBlack(view.workCanvas)) << "step " << step;
        const PixelBox b = view.TakeBoxToRepaint();
        repainted.Blit(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0, picture, b.x0, b.y0);
        EXPECT_EQ(Pixels(repainted), Pixels(whole)) << "step " << step;
    }
    // The same spectrum again changes nothing, so nothing is repainted, and
    // no new picture is counted (nor a repaint asked for).
    const unsigned picture = view.pictureNumber;
    ASSERT_TRUE(view.DrawSpectrum(&provider));
    EXPECT_EQ(view.pictureNumber, picture);
    EXPECT_FALSE(view.RepaintDue());
    EXPECT_TRUE(view.TakeBoxToRepaint().Empty());
}

// "time/Freq": a copy that takes again only the rows of the box to copy, and
// a screen that repaints only the box to repaint, both full width, follow
// the display canvas through bands that grow and shrink, a wrapped history
// and a mode change.
TEST_F(SpectrumViewTest, HistoryCopiedByItsChangedRowsEqualsTheDisplay) {
    view.SelectMode(1);
    PixelSurface copied(kWidth, kHeight);
    PixelSurface repainted(kWidth, kHeight);
    const int troughs[] = {37, 171, 63, 0, 500, 12, 12, 0, 0, 250};
    for (int step = 0; step < 40; ++step) {
        if (step == 25) {
            view.SelectMode(0);
            view.SelectMode(1);
        }
        FrequencyStep(Troughs(troughs[step % 10]));
        std::lock_guard<std::mutex> lock(view.canvasLock);
        const PixelBox copy = view.TakeBoxToCopy();
        const PixelBox repaint = view.TakeBoxToRepaint();
        for (const PixelBox& b : {copy, repaint}) {
            if (b.Empty()) continue;
            EXPECT_EQ(b.x0, 0) << "step " << step;
            EXPECT_EQ(b.x1, kWidth) << "step " << step;
        }
        copied.Blit(0, copy.y0, kWidth, copy.y1 - copy.y0, view.displayCanvas, 0, copy.y0);
        repainted.Blit(0, repaint.y0, kWidth, repaint.y1 - repaint.y0, view.displayCanvas, 0, repaint.y0);
        EXPECT_EQ(Pixels(copied), Pixels(view.displayCanvas)) << "step " << step;
        EXPECT_EQ(Pixels(repainted), Pixels(view.displayCanvas)) << "step " << step;
    }
}

TEST_F(SpectrumViewTest, ShortBlockLeavesNothingStaleBehindIt) {
    // After this step `samples` holds a spectrum with one large value at
    // complex point 150; read again as input it would light every column.
    provider.next = Tone(150, 150.5);
    ASSERT_TRUE(view.DrawSpectrum(&provider));
    ASSERT_EQ(BarHeight(Picture(view), 150), 149);
    // 100 zeros: the transform input beyond them is zero too, not what the
    // previous step left there.
    provider.next.assign(100, 0.0);
    ASSERT_TRUE(view.DrawSpectrum(&provider));
    EXPECT_TRUE(AllBlack(Picture(view)));
}

TEST_F(SpectrumViewTest, NullBlockChangesNothing) {
    view.SelectMode(1);
    FrequencyStep(Troughs(10));
    const auto display = Pixels(view.displayCanvas);
    const auto history = view.history;
    const int index = view.historyIndex;
    provider.deliver = false;
    EXPECT_FALSE(view.DrawSpectrum(&provider));
    EXPECT_FALSE(view.DrawFrequencyHistory(&provider));
    EXPECT_EQ(Pixels(view.displayCanvas), display);
    EXPECT_EQ(view.history, history);
    EXPECT_EQ(view.historyIndex, index);
}

TEST_F(SpectrumViewTest, CountsSwingsOverNonOverlappingPairs) {
    view.SelectMode(1);
    struct Case {
        const char* name;
        std::vector<double> block;
        int cycles;
    };
    std::vector<double> alternating(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        alternating[static_cast<std::size_t>(i)] = i % 2;  // pairs (0, 1) only rise
    }
    const Case cases[] = {
        {"constant", std::vector<double>(kBlock, 0.3), 0},
        {"37 troughs", Troughs(37), 37},
        {"swing of exactly 0.005", Padded({0.005, 0, 0, 0.005, 0.005, 0, 0, 0.005}), 0},
        {"swing just above 0.005", Padded({0.0051, 0, 0, 0.0051, 0.0051, 0, 0, 0.0051}), 2},
        {"pairs do not overlap", alternating, 0},
        {"an uncounted trough ends the swing", Padded({1.0, 0.999, 0.998, 0.9985, 0.999, 0.9985, 0.9945, 0.995}), 0},
        {"equal values change nothing", Padded({1, 1, 1, 0, 0, 0, 0, 1}), 1},
        {"first extreme is a peak", Padded({0, 1, 1, 0, 0, 1}), 1},
        {"odd length: last value unpaired", {1, 0, 0, 1, 1, 0, 0}, 1},
        {"short block", {1, 0, 0, 1}, 1},
    };
    for (const Case& c : cases) {
        const double expected = static_cast<float>(c.cycles * kHertzPerColumn);
        EXPECT_EQ(FrequencyStep(c.block), expected) << c.name;
    }
}

TEST_F(SpectrumViewTest, ThousandHertzSineReadsThousandHertz) {
    SinusoidalSignalGenerator sine;
    sine.amplitude = 1.0f;
    sine.frequency = 1000.0f;
    CustomSingleChannelDataProvider source(&sine);
    view.SelectMode(1);
    ASSERT_TRUE(view.Step(&source));
    const double estimate = view.history[0];
    EXPECT_NEAR(estimate, 1000.0, 6.0);
    EXPECT_EQ(BarHeight(view.displayCanvas, kWidth - 1), static_cast<int>(estimate / 40.0));
}

TEST_F(SpectrumViewTest, BarsAndBandAtFortyHertzPerPixel) {
    view.SelectMode(1);
    // 171 troughs: 1001.95 Hz, a bar of 25 pixels.
    EXPECT_EQ(FrequencyStep(Troughs(171)), 1001.953125);
    EXPECT_EQ(BarHeight(view.displayCanvas, kWidth - 1), 25);

    // A marker above the band must stay where it is.
    view.workCanvas.Set(10, kHeight - 30, PixelSurface::kGreen);

    // 63 troughs: 369.14 Hz, a bar of 9; the band is 1001 / 40 = 25 high.
    EXPECT_EQ(FrequencyStep(Troughs(63)), 369.140625);
    EXPECT_EQ(BarHeight(view.displayCanvas, kWidth - 1), 9);
    EXPECT_EQ(BarHeight(view.displayCanvas, kWidth - 2), 25);
    EXPECT_EQ(view.workCanvas.At(10, kHeight - 30), PixelSurface::kGreen);
    EXPECT_EQ(view.workCanvas.At(9, kHeight - 30), PixelSurface::kBlack);
    EXPECT_EQ(view.displayCanvas.At(10, kHeight - 30), PixelSurface::kBlack);  // not published

    // 37 troughs: 216.80 Hz, 5 pixels; older bars move one column left.
    EXPECT_EQ(FrequencyStep(Troughs(37)), 216.796875);
    EXPECT_EQ(BarHeight(view.displayCanvas, kWidth - 1), 5);
    EXPECT_EQ(BarHeight(view.displayCanvas, kWidth - 2), 9);
    EXPECT_EQ(BarHeight(view.displayCanvas, kWidth - 3), 25);

    // A constant block: 0 Hz and no bar, the band still scrolls.
    EXPECT_EQ(FrequencyStep(std::vector<double>(kBlock, 0.0)), 0.0);
    EXPECT_EQ(BarHeight(view.displayCanvas, kWidth - 1), 0);
    EXPECT_EQ(BarHeight(view.displayCanvas, kWidth - 4), 25);
}

TEST_F(SpectrumViewTest, BandOnlyPublishesTheBottomStrip) {
    view.SelectMode(1);
    // A bar on the display that reaches above the band must stay there.
    view.displayCanvas.DrawLine(20, kHeight, 20, kHeight - 150);
    ASSERT_EQ(BarHeight(view.displayCanvas, 20), 149);

    FrequencyStep(Troughs(37));  // band of 5
    EXPECT_EQ(view.displayCanvas.At(20, kHeight - 6), PixelSurface::kGreen);
    EXPECT_EQ(view.displayCanvas.At(20, kHeight - 5), PixelSurface::kBlack);
    EXPECT_EQ(view.displayCanvas.At(20, kHeight - 1), PixelSurface::kBlack);
    EXPECT_EQ(BarHeight(view.displayCanvas, kWidth - 1), 5);
}

// A resize rebuilds the canvases: the new picture is all of it, to repaint
// and, for "time/Freq", to copy, in both modes.
TEST_F(SpectrumViewTest, ResizeRepaintsAndCopiesTheWholePicture) {
    for (int mode : {1, 0}) {
        view.SelectMode(mode);
        if (mode == 1) {
            FrequencyStep(Troughs(37));
        } else {
            provider.next = Tone(7, 40.5);
            ASSERT_TRUE(view.DrawSpectrum(&provider));
        }
        {
            std::lock_guard<std::mutex> lock(view.canvasLock);
            view.TakeBoxToCopy();
            view.TakeBoxToRepaint();
        }
        const unsigned picture = view.pictureNumber;
        const int width = mode == 1 ? kWidth - 40 : kWidth;
        ASSERT_TRUE(view.Resize(width, kHeight - 30 + mode));
        EXPECT_NE(view.pictureNumber, picture) << "mode " << mode;
        EXPECT_TRUE(view.RepaintDue()) << "mode " << mode;
        std::lock_guard<std::mutex> lock(view.canvasLock);
        const PixelBox whole{0, 0, view.deviceWidth, view.deviceHeight};
        for (const PixelBox& box : {view.TakeBoxToCopy(), view.TakeBoxToRepaint()}) {
            EXPECT_EQ(box.x0, whole.x0) << "mode " << mode;
            EXPECT_EQ(box.y0, whole.y0) << "mode " << mode;
            EXPECT_EQ(box.x1, whole.x1) << "mode " << mode;
            EXPECT_EQ(box.y1, whole.y1) << "mode " << mode;
        }
    }
}

TEST(SpectrumViewRing, HistoryWrapsAndColumnsReadOldestToNewest) {
    SpectrumView view;
    view.SetSampleRate(96000.0);
    ASSERT_TRUE(view.BuildCanvases(6, 50));
    view.SelectMode(1);
    CraftedProvider provider;
    for (int step = 1; step <= 8; ++step) {
        provider.next = Troughs(step);
        ASSERT_TRUE(view.DrawFrequencyHistory(&provider));
        if (step == 6) {
            EXPECT_EQ(view.historyIndex, 0);
        }
        std::string newest;
        ASSERT_TRUE(view.ReadoutAt(5, newest));
        char expected[32];
        std::snprintf(expected, sizeof expected, "%g", static_cast<double>(static_cast<float>(step * kHertzPerColumn)));
        EXPECT_EQ(newest, expected) << "step " << step;
    }
    EXPECT_EQ(view.historyIndex, 2);
    // Column x shows the estimate of step 3 + x.
    const char* columns[] = {"17.5781", "23.4375", "29.2969", "35.1562", "41.0156", "46.875"};
    const int bars[] = {0, 0, 0, 0, 1, 1};  // 40 Hz per pixel, truncated
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(Readout(view, x), columns[x]) << "column " << x;
        EXPECT_EQ(BarHeight(view.displayCanvas, x), bars[x]) << "column " << x;
    }
}

// The canvases follow the panel the user sees: resized, the "time/Freq"
// history keeps its newest estimates in the rightmost columns and the bars
// stand on the new bottom edge; an "FFT" bar is as tall at any height.
TEST(SpectrumViewResize, HistoryKeepsItsNewestAndBarsStandOnTheNewBottom) {
    SpectrumView view;
    view.SetSampleRate(96000.0);
    EXPECT_FALSE(view.Resize(4, 80)) << "nothing to resize before the canvases exist";
    ASSERT_TRUE(view.BuildCanvases(6, 50));
    view.SelectMode(1);
    CraftedProvider provider;
    auto step = [&](int cycles) {
        provider.next = Troughs(cycles);
        ASSERT_TRUE(view.DrawFrequencyHistory(&provider));
    };
    for (int n = 1; n <= 8; ++n) step(n);  // columns show steps 3 to 8

    // Narrower and taller: steps 5 to 8 (29.3 to 46.9 Hz; 40 Hz a pixel).
    ASSERT_TRUE(view.Resize(4, 80));
    EXPECT_FALSE(view.Resize(4, 80)) << "the same size again changes nothing";
    EXPECT_EQ(view.displayCanvas.Height(), 80);
    const char* narrow[] = {"29.2969", "35.1562", "41.0156", "46.875"};
    const int narrowBars[] = {0, 0, 1, 1};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Readout(view, x), narrow[x]) << "column " << x;
        EXPECT_EQ(BarHeight(view.displayCanvas, x), narrowBars[x]) << "column " << x;
    }

    // Wider: empty columns on the left, then the next step lands on the right.
    ASSERT_TRUE(view.Resize(8, 80));
    step(9);
    const char* wide[] = {"0", "0", "0", "29.2969", "35.1562", "41.0156", "46.875", "52.7344"};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Readout(view, x), wide[x]) << "column " << x;
    EXPECT_EQ(BarHeight(view.displayCanvas, 7), 1);

    // "FFT": the same bar on a shorter canvas.
    view.SelectMode(0);
    provider.next = Tone(5, 30.0);
    ASSERT_TRUE(view.DrawSpectrum(&provider));
    const int tall = BarHeight(Picture(view), 5);
    EXPECT_GT(tall, 20);
    ASSERT_TRUE(view.Resize(8, 40));
    ASSERT_TRUE(view.DrawSpectrum(&provider));
    const PixelSurface shorter = Picture(view);
    EXPECT_EQ(shorter.Height(), 40);
    EXPECT_EQ(BarHeight(shorter, 5), tall);
}

TEST_F(SpectrumViewTest, ReadoutsInFftMode) {
    EXPECT_EQ(Readout(view, 100), "585.938");
    EXPECT_EQ(Readout(view, 1), "5.85938");
    EXPECT_EQ(Readout(view, 0), "0");
    EXPECT_EQ(Readout(view, kWidth - 1), "1751.95");
    for (int x : {-1, kWidth, kWidth + 500, std::numeric_limits<int>::min()}) {
        std::string text = "kept";
        EXPECT_FALSE(view.ReadoutAt(x, text)) << x;
        EXPECT_EQ(text, "kept");
    }
}

TEST_F(SpectrumViewTest, ModeChoiceClearsWhatItShould) {
    view.SelectMode(1);
    EXPECT_FALSE(view.fftMode.load());
    FrequencyStep(Troughs(37));
    FrequencyStep(Troughs(63));
    EXPECT_EQ(Readout(view, kWidth - 1), "369.141");
    EXPECT_EQ(Readout(view, kWidth - 2), "216.797");

    // "FFT": estimates zeroed, index kept, readouts back to bin frequencies,
    // the history's bars gone from both pictures.
    ASSERT_FALSE(AllBlack(view.displayCanvas));
    unsigned picture = view.pictureNumber;
    view.SelectMode(0);
    EXPECT_TRUE(view.fftMode.load());
    EXPECT_EQ(view.history, std::vector<double>(kWidth, 0.0));
    EXPECT_EQ(view.historyIndex, 2);
    EXPECT_TRUE(AllBlack(view.displayCanvas));
    EXPECT_TRUE(AllBlack(view.workCanvas));
    EXPECT_NE(view.pictureNumber, picture);
    EXPECT_EQ(Readout(view, 100), "585.938");

    // Step follows the mode.
    provider.next = Tone(7, 40.5);
    ASSERT_TRUE(view.Step(&provider));
    EXPECT_EQ(BarHeight(Picture(view), 7), 39);
    EXPECT_EQ(view.historyIndex, 2);

    // "time/Freq": the "FFT" bars leave both pictures.
    picture = view.pictureNumber;
    view.SelectMode(1);
    EXPECT_TRUE(AllBlack(view.workCanvas));
    EXPECT_TRUE(AllBlack(Picture(view)));
    EXPECT_NE(view.pictureNumber, picture);
    EXPECT_EQ(Readout(view, kWidth - 1), "0");
    ASSERT_TRUE(view.Step(&provider));
    EXPECT_EQ(view.historyIndex, 3);
}

// Hands out blocks of `inner` but holds each request until released, so that
// the mode can change while a step is fetching.
class BlockingProvider : public ISingleChannelDataProvider {
public:
    explicit BlockingProvider(ISingleChannelDataProvider* inner) : inner(inner) {}
    IDataResponse* GetSamples(int count) override {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        return inner->GetSamples(count);
    }
    void WaitUntilEntered() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

private:
    ISingleChannelDataProvider* inner;
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
};

// A step that read the mode before a switch finishes after the switch blanked
// the canvases: it drops its picture (and, in "time/Freq", its estimate)
// instead of drawing the mode that was left; the next step draws the new one.
TEST_F(SpectrumViewTest, StepDropsWhatItMadeForTheModeLeftWhileItFetched) {
    // A cosine of bin 20 (117 Hz): bars in both modes.
    provider.next = Tone(20, 150.5);
    for (int from : {0, 1}) {
        const int to = 1 - from;
        view.SelectMode(from);
        BlockingProvider blocking(&provider);
        bool drawn = true;
        std::thread worker([&] { drawn = view.Step(&blocking); });
        blocking.WaitUntilEntered();
        view.SelectMode(to);
        blocking.Release();
        worker.join();

        const char* name = from == 0 ? "FFT to time/Freq" : "time/Freq to FFT";
        EXPECT_FALSE(drawn) << name;
        EXPECT_EQ(provider.Last().destroyed, 1) << name;
        EXPECT_TRUE(AllBlack(Picture(view))) << name;
        EXPECT_TRUE(AllBlack(view.workCanvas)) << name;
        EXPECT_EQ(view.history, std::vector<double>(kWidth, 0.0)) << name;

        ASSERT_TRUE(view.Step(&provider)) << name;
        if (to == 0) {
            EXPECT_EQ(BarHeight(Picture(view), 20), 149) << name;
        } else {
            EXPECT_GT(BarHeight(view.displayCanvas, kWidth - 1), 0) << name;
            EXPECT_EQ(BarHeight(view.displayCanvas, 20), 0) << name;
        }
    }
}

TEST_F(SpectrumViewTest, MaxFrequencyChoiceRestartsTheHistoryOnly) {
    view.SelectMode(1);
    FrequencyStep(Troughs(50));
    const auto display = Pixels(view.displayCanvas);
    const auto bins = view.binFrequency;
    view.SelectMaxFrequency(5000);
    EXPECT_EQ(view.maxFrequencyRequest.GetTimeBase(), 300.0 / 5000.0);
    EXPECT_EQ(view.maxFrequencyRequest.GetThreshold(), 0.001);
    EXPECT_EQ(view.history, std::vector<double>(kWidth, 0.0));
    EXPECT_EQ(view.historyIndex, 1);
    EXPECT_EQ(view.binFrequency, bins);
    EXPECT_EQ(Pixels(view.displayCanvas), display);

    view.SelectMaxFrequency(40000);
    EXPECT_EQ(view.maxFrequencyRequest.GetTimeBase(), 300.0 / 40000.0);
}

TEST(SpectrumViewScale, BarsAreLogicalColumnsResolvedToDevicePixels) {
    SpectrumView view;
    view.SetSampleRate(96000.0);
    ASSERT_TRUE(view.BuildCanvases(300, 200, PixelScale{2.0}));
    EXPECT_EQ(view.deviceWidth, 600);
    EXPECT_EQ(view.deviceHeight, 400);
    view.SelectMode(1);
    CraftedProvider provider;
    // 63 troughs: 369.14 Hz, a bar of 369.14 / 40 * 2 = 18 device rows in
    // the last logical column (two device columns).
    provider.next = Troughs(63);
    ASSERT_TRUE(view.DrawFrequencyHistory(&provider));
    EXPECT_EQ(BarHeight(view.displayCanvas, 599), 18);
    EXPECT_EQ(BarHeight(view.displayCanvas, 598), 18);
    EXPECT_EQ(BarHeight(view.displayCanvas, 597), 0);
    // The next step moves it one logical column left.
    provider.next = Troughs(37);  // 216.80 Hz: 10 device rows
    ASSERT_TRUE(view.DrawFrequencyHistory(&provider));
    EXPECT_EQ(BarHeight(view.displayCanvas, 599), 10);
    EXPECT_EQ(BarHeight(view.displayCanvas, 597), 18);
    EXPECT_EQ(BarHeight(view.displayCanvas, 596), 18);
    std::string text;
    ASSERT_TRUE(view.ReadoutAt(298, text));  // logical columns
    EXPECT_EQ(text, "369.141");

    // Back at scale 1 the history's bars are drawn again, in logical pixels.
    EXPECT_TRUE(view.Rescale(PixelScale{1.0}));
    EXPECT_FALSE(view.Rescale(PixelScale{1.0}));
    EXPECT_EQ(view.displayCanvas.Width(), 300);
    EXPECT_EQ(BarHeight(view.displayCanvas, 299), 5);
    EXPECT_EQ(BarHeight(view.displayCanvas, 298), 9);
    EXPECT_EQ(BarHeight(view.displayCanvas, 297), 0);
}

// The "FFT" bars in device pixels, worked out by hand. A bar of magnitude m
// (truncated) at bar scale 1 on a canvas h logical pixels high covers the
// logical rows from h - m + 1 to the bottom; in device pixels those rows
// start at round((h - m + 1) * factor), and logical column x covers the
// Weight() device columns from round(x * factor). At 150 % (Windows; Weight
// 2) neighbouring columns share a device column, which shows the taller bar,
// also when the other shrinks. Canvas 120 x 90 logical pixels: 180 x 135
// device pixels at 1.5, 240 x 180 at 2.
TEST(SpectrumViewScale, FftBarsInDevicePixelsAtScalesThatAreNotOne) {
    struct Column {
        int device;  // device column
        int height;  // green rows from the bottom
    };
    struct Step {
        std::vector<std::pair<int, double>> bins;  // bin and magnitude
        std::vector<Column> expected;
    };
    struct Case {
        double factor;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {1.5,
         {{{{1, 30.5}, {2, 10.5}, {5, 59.9}, {7, 100.5}, {40, 0.4}},
           {
               {1, 0},    // column 0: no bar
               {2, 43},   // column 1 (device 2, 3): 61 * 1.5 = 91.5, from row 92
               {3, 43},   // shared by columns 1 and 2: the taller
               {4, 13},   // column 2 (device 3, 4): 81 * 1.5 = 121.5, from row 122
               {5, 0},    // column 3 (device 5, 6)
               {8, 87},   // column 5 (device 8, 9): 32 * 1.5 = 48
               {9, 87},   // shared with column 6, which has no bar
               {10, 0},   // column 6 only
               {11, 135}, // column 7 (device 11, 12): above the top edge, cut there
               {12, 135},
               {13, 0},   // column 8 (device 12, 13)
               {60, 0},   // column 40: 0.4 truncates to no bar
           }},
          // Column 1's bar goes: the device column it shared with column 2
          // shows column 2's bar.
          {{{2, 10.5}, {5, 59.9}},
           {{2, 0}, {3, 13}, {4, 13}, {8, 87}, {9, 87}, {11, 0}, {12, 0}}}}},
        {2.0,
         {{{{3, 45.5}, {4, 89.5}},
           {
               {5, 0},    // column 2
               {6, 88},   // column 3 (device 6, 7): 46 * 2 = 92, from row 92
               {7, 88},
               {8, 176},  // column 4 (device 8, 9): 2 * 2 = 4, from row 4
               {9, 176},
               {10, 0},
           }}}},
    };
    for (const Case& c : cases) {
        SpectrumView view;
        view.SetSampleRate(96000.0);
        ASSERT_TRUE(view.BuildCanvases(120, 90, PixelScale{c.factor}));
        ASSERT_EQ(view.deviceHeight, static_cast<int>(90 * c.factor));
        CraftedProvider provider;
        int stepNumber = 0;
        for (const Step& step : c.steps) {
            std::vector<double> block(kBlock, 0.0);
            for (const auto& [bin, magnitude] : step.bins) {
                const std::vector<double> tone = Tone(bin, magnitude);
                for (int m = 0; m < kBlock; ++m) block[static_cast<std::size_t>(m)] += tone[static_cast<std::size_t>(m)];
            }
            provider.next = block;
            ASSERT_TRUE(view.DrawSpectrum(&provider));
            const PixelSurface picture = Picture(view);
            for (const Column& column : step.expected) {
                EXPECT_EQ(BarHeight(picture, column.device), column.height)
                    << "factor " << c.factor << ", step " << stepNumber << ", device column " << column.device;
            }
            ++stepNumber;
        }
    }
}

// An unseen window: "time/Freq" keeps recording its history without drawing,
// and its first step back in sight shows what drawing every step would have
// shown (also after the ring wrapped while unseen); an "FFT" step unseen
// fetches and draws nothing.
TEST(SpectrumViewUnseen, HistoryRecordedUnseenShowsAsIfDrawnAllAlong) {
    constexpr int kColumns = 60;
    SpectrumView always;
    SpectrumView sometimes;
    for (SpectrumView* view : {&always, &sometimes}) {
        view->SetSampleRate(96000.0);
        ASSERT_TRUE(view->BuildCanvases(kColumns, 80));
        view->SelectMode(1);
    }
    CraftedProvider a;
    CraftedProvider b;
    const auto same = [](const PixelSurface& x, const PixelSurface& y) {
        return x.Width() == y.Width() && x.Height() == y.Height() &&
               std::equal(x.Data(), x.Data() + static_cast<std::size_t>(x.Width()) * x.Height(), y.Data());
    };
    for (int step = 0; step < 100; ++step) {
        // 40 to 339 cycles a block: bars of 5 to 49 pixels, all different.
        a.next = b.next = Troughs(40 + (step * 37) % 300);
        ASSERT_TRUE(always.Step(&a, true));
        const bool inSight = step < 10 || step >= 90;  // unseen for more than the ring
        const unsigned picturesBefore = sometimes.pictureNumber;
        const PixelSurface shownBefore = Picture(sometimes);
        ASSERT_TRUE(sometimes.Step(&b, inSight)) << "step " << step;
        EXPECT_EQ(sometimes.history, always.history) << "step " << step;
        EXPECT_EQ(sometimes.historyIndex, always.historyIndex) << "step " << step;
        if (inSight) {
            EXPECT_TRUE(same(Picture(sometimes), Picture(always))) << "step " << step;
        } else {
            EXPECT_EQ(sometimes.pictureNumber, picturesBefore) << "step " << step;
            EXPECT_TRUE(same(Picture(sometimes), shownBefore)) << "step " << step;
        }
    }
}

TEST(SpectrumViewUnseen, FftStepUnseenFetchesNothing) {
    SpectrumView view;
    view.SetSampleRate(96000.0);
    ASSERT_TRUE(view.BuildCanvases(300, 200));
    CraftedProvider provider;
    provider.next = Troughs(100);
    EXPECT_FALSE(view.Step(&provider, false));
    EXPECT_TRUE(provider.counts.empty());
    EXPECT_EQ(view.pictureNumber, 1u);
    EXPECT_TRUE(view.Step(&provider, true));
    EXPECT_EQ(provider.counts.size(), 1u);
}

TEST(SpectrumSpeech, ColumnSpokenWithFrequencyAndBar) {
    const struct {
        bool withBar;
        double share;
        const char* spoken;
    } cases[] = {
        {false, 0.5, "Left, 1000 hertz"},
        {true, 0.854, "Left, 1000 hertz, bar 85 percent"},
        {true, 0.0, "Left, 1000 hertz, bar 0 percent"},
        {true, 1.7, "Left, 1000 hertz, bar 100 percent"},
        {true, std::nan(""), "Left, 1000 hertz, bar 0 percent"},
    };
    for (const auto& c : cases) EXPECT_EQ(SpokenColumn("Left", "1000", c.withBar, c.share), c.spoken);
}

}  // namespace
