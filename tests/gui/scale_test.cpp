// The pictures on a display at 200 %: run with GDK_SCALE=2 (ctest gui_scale_2),
// the screen read back at the display's own resolution (X pixels, twice the
// logical ones in each direction).
#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "acquisition/AcquisitionController.h"
#include "acquisition/ChannelPlot.h"
#include "app/WorkingFrame.h"
#include "spectrum/SpectrumFrame.h"
#include "spectrum/SpectrumPair.h"
#include "tests/gui/GuiTestUtil.h"
#include "tests/gui/ScreenCapture.h"

namespace {

constexpr int kScale = 2;

// Answers the start-failure box (the tests run without a capture device).
class AnswerMessageBoxes : public wxModalDialogHook {
public:
    AnswerMessageBoxes() { Register(); }
    ~AnswerMessageBoxes() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override { return wxDynamicCast(dialog, wxMessageDialog) ? wxID_OK : wxID_NONE; }
    void Exit(wxDialog*) override {}
};

// What the display shows of `window`, at its device pixels.
wxImage DevicePixels(wxWindow* window) {
    const wxRect logical = window->GetScreenRect();
    return guitest::ScreenPixels(
        wxRect(logical.x * kScale, logical.y * kScale, logical.width * kScale, logical.height * kScale));
}

bool IsGreen(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 255 && image.GetBlue(x, y) == 0;
}
bool IsBlack(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0;
}

// Every pixel of `image` in [x0, x1) x [y0, y1) is exactly green or exactly
// black: nothing was stretched or filtered; and some are green.
::testing::AssertionResult OnlyGreenOnBlack(const wxImage& image, int x0, int y0, int x1, int y1) {
    int green = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (IsGreen(image, x, y)) {
                ++green;
            } else if (!IsBlack(image, x, y)) {
                return ::testing::AssertionFailure()
                       << "pixel " << x << ", " << y << " is " << int(image.GetRed(x, y)) << "/"
                       << int(image.GetGreen(x, y)) << "/" << int(image.GetBlue(x, y));
            }
        }
    if (green == 0) return ::testing::AssertionFailure() << "no green pixel";
    return ::testing::AssertionSuccess() << green << " green pixels";
}

TEST(AtScale2, ScopeScreenIsDrawnAtDevicePixels) {
    AnswerMessageBoxes answer;
    auto* frame = new WorkingFrame();
    frame->exitProcess = [](int) {};
    frame->abandonProcess = [](int) {};
    frame->Show();
    ASSERT_EQ(frame->screenPanel->GetContentScaleFactor(), kScale) << "run with GDK_SCALE=2";
    ChannelPlot& left = *frame->leftPlot;

    // Geometry in logical pixels: the screen is 450 high.
    EXPECT_EQ(frame->screenPanel->GetSize().y, 450);
    ASSERT_TRUE(guitest::PumpUntil([&] {
        std::lock_guard<std::mutex> lock(left.canvasLock);
        return left.scale.factor == kScale;
    }));
    EXPECT_EQ(left.viewDC.Height(), 450 * kScale);

    // The graticule alone: dots at their logical positions x 2, each the
    // 2 x 2 block of one logical pixel.
    const int w = std::min(left.width.load(), 1000) * kScale, h = 450 * kScale;
    wxImage shot;
    auto graticuleShown = [&] {
        shot = DevicePixels(frame->screenPanel);
        return IsGreen(shot, 10, 0) && IsGreen(shot, 11, 1) && IsGreen(shot, 200, 110);
    };
    ASSERT_TRUE(guitest::PumpUntil(graticuleShown, 5000));
    for (int x : {0, 5, 50, 95, 400})
        for (int y : {0, 50, 400}) {
            for (int dx = 0; dx < kScale; ++dx)
                for (int dy = 0; dy < kScale; ++dy)
                    EXPECT_TRUE(IsGreen(shot, x * kScale + dx, y * kScale + dy)) << x << ", " << y;
            EXPECT_TRUE(IsBlack(shot, x * kScale + kScale, y * kScale)) << "right of " << x << ", " << y;
            EXPECT_TRUE(IsBlack(shot, x * kScale, y * kScale + kScale)) << "below " << x << ", " << y;
        }
    EXPECT_TRUE(IsBlack(shot, 3 * kScale, 3 * kScale));
    EXPECT_TRUE(OnlyGreenOnBlack(shot, 0, 0, w, h));

    // A shallow sine (45 logical px high over the screen's width): a trace
    // resolved to device pixels climbs by single device rows, which a
    // picture drawn at logical pixels and doubled never does, and is two
    // device pixels thick.
    left.enabled = true;
    frame->controller->UseSineSource(0.01f, 1000.f, 0.f, 0.f);
    // Columns clear of the graticule (its dots lie in columns 10k and 10k + 1).
    auto traceColumn = [](int x) { return x % 10 >= 2; };
    auto traceShown = [&] {
        shot = DevicePixels(frame->screenPanel);
        for (int x = 0; x < w; ++x)
            if (traceColumn(x))
                for (int y = 300; y < 600; ++y)
                    if (IsGreen(shot, x, y)) return true;
        return false;
    };
    ASSERT_TRUE(guitest::PumpUntil(traceShown, 5000));
    EXPECT_TRUE(OnlyGreenOnBlack(shot, 0, 0, w, h));
    int singleSteps = 0, columns = 0, twoThick = 0;
    int lastTop = -1, lastX = -2;
    for (int x = 0; x < w; ++x) {
        if (!traceColumn(x)) continue;
        int top = -1, run = 0;
        for (int y = 0; y < h; ++y)
            if (IsGreen(shot, x, y)) {
                if (top < 0) top = y;
                ++run;
            }
        if (top < 0) continue;
        ++columns;
        if (run == kScale) ++twoThick;
        if (lastX == x - 1 && std::abs(top - lastTop) == 1) ++singleSteps;
        lastTop = top;
        lastX = x;
    }
    EXPECT_GT(columns, w / 2);
    EXPECT_GT(singleSteps, 20) << "the trace climbs by single device pixels";
    EXPECT_GT(twoThick, columns * 3 / 4) << "a shallow trace is two device pixels thick";

    frame->Destroy();
    guitest::Pump(20);
}

TEST(AtScale2, SpectrumBarsAreDrawnAtDevicePixels) {
    auto* pair = new SpectrumPair();
    pair->UseSineSources(0.5f, 1000.0f, 0.5f, 1000.0f);
    pair->ShowLeftWindow();
    SpectrumFrame* window = pair->leftWindow;
    ASSERT_TRUE(guitest::PumpUntil([&] { return window->view.CanvasesBuilt(); }, 5000));
    ASSERT_EQ(window->canvasPanel->GetContentScaleFactor(), kScale) << "run with GDK_SCALE=2";
    // Columns and the readout in logical pixels, canvases in device pixels.
    EXPECT_EQ(window->view.canvasWidth, window->canvasPanel->GetSize().x);
    EXPECT_EQ(window->view.deviceWidth, window->view.canvasWidth * kScale);
    EXPECT_EQ(window->view.deviceHeight, window->view.canvasHeight * kScale);

    // At scaling 0.1 the 1000 Hz peak (about 3400 units) stands in logical
    // column 171, about 340 logical px high.
    guitest::SelectChoice(window->scalingChoice, 4);
    // The picture alone: focused, it would carry the keyboard cursor's
    // frame and line over the bars.
    window->scalingChoice->SetFocus();
    const int height = window->view.canvasHeight * kScale;
    wxImage shot;
    // (The bars of scaling 1 before the choice reach the top edge.)
    auto peakShown = [&] {
        shot = DevicePixels(window->canvasPanel);
        return IsGreen(shot, 171 * kScale, height - 200) && IsGreen(shot, 171 * kScale + 1, height - 200) &&
               IsBlack(shot, 171 * kScale, 0);
    };
    ASSERT_TRUE(guitest::PumpUntil(peakShown, 5000));
    EXPECT_TRUE(OnlyGreenOnBlack(shot, 0, 0, window->view.deviceWidth, height));
    // Each bar is one logical column: two device columns, alike.
    for (int column = 160; column < 185; ++column)
        for (int y = height - 400; y < height; y += 7)
            EXPECT_EQ(IsGreen(shot, column * kScale, y), IsGreen(shot, column * kScale + 1, y)) << column << ", " << y;
    EXPECT_TRUE(IsBlack(shot, 600 * kScale, height - 1)) << "far from the peak the picture is black";
    // The bars' tops are resolved to device pixels: some end on odd device
    // rows, which a picture drawn at logical pixels and doubled never does.
    int oddTops = 0;
    for (int column = 100; column < 250; ++column) {
        int top = height;
        while (top > 0 && IsGreen(shot, column * kScale, top - 1)) --top;
        if (top < height && top % 2 == 1) ++oddTops;
    }
    EXPECT_GT(oddTops, 0);

    delete pair;
    guitest::Pump(20);
}

}  // namespace
