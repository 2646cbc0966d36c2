// Spectrum windows and the spectrum pair under a virtual display: the fresh
// state, showing and hiding, source switching, live drawing through the
// worker, the mouse readout, closing, and stopping the workers.
#include <gtest/gtest.h>

#include "tests/gui/GuiTestUtil.h"
#include "tests/gui/ScreenCapture.h"
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <vector>
#include <mutex>
#include <thread>

#include "spectrum/SpectrumPair.h"
#include "support/Fakes.h"

namespace {

// Runs the toolkit's own event dispatching (paints, allocations) as well as
// wx's pending events for about `ms` milliseconds: the test entry starts no
// main loop, so an event loop is activated here for the duration.
void RunLoop(int ms) { guitest::Pump(ms); }

bool RunLoopUntil(const std::function<bool()>& done, int ms = 5000) { return guitest::PumpUntil(done, ms); }

using testsupport::CountingProvider;

class SpectrumPairTest : public ::testing::Test {
protected:
    void SetUp() override { pair = new SpectrumPair(); }
    void TearDown() override {
        delete pair;
        RunLoop(20);
    }

    static void SendMouse(SpectrumFrame* window, wxEventType type) {
        wxMouseEvent event(type);
        event.SetEventObject(window->canvasPanel);
        window->canvasPanel->GetEventHandler()->ProcessEvent(event);
    }

    // Shows the left window and waits until its canvases exist.
    SpectrumFrame* ShowLeft() {
        pair->ShowLeftWindow();
        SpectrumFrame* window = pair->leftWindow;
        EXPECT_TRUE(RunLoopUntil([&] { return window->view.CanvasesBuilt(); }, 5000));
        return window;
    }

    // Height of the green bar standing on the bottom edge of column x.
    static int BarHeight(SpectrumFrame* window, int x) {
        PixelSurface canvas;
        {
            std::lock_guard<std::mutex> lock(window->view.canvasLock);
            window->view.DrawPicture(canvas);
        }
        int height = 0;
        while (height < canvas.Height() && canvas.At(x, canvas.Height() - 1 - height) == PixelSurface::kGreen) {
            ++height;
        }
        return height;
    }

    // What the screen shows of `window` (the X server keeps the pixels).
    static wxImage ScreenImage(wxWindow* window) { return guitest::ScreenPixels(window->GetScreenRect()); }

    // Pumps events until `done` holds for what the screen shows of `window`.
    static bool ScreenShowsWithin(wxWindow* window, const std::function<bool(const wxImage&)>& done, int ms) {
        return RunLoopUntil([&] { return done(ScreenImage(window)); }, ms);
    }

    static int TallestColumn(SpectrumFrame* window) {
        int best = -1, bestHeight = 0;
        for (int x = 0; x < window->view.canvasWidth; ++x) {
            const int height = BarHeight(window, x);
            if (height > bestHeight) best = x, bestHeight = height;
        }
        return best;
    }

    SpectrumPair* pair = nullptr;
};

// The bare layout, without SpectrumFrame's changes.
TEST(GeneratedFrameLayout, ControlRowTextsOrderAndDefaultClose) {
    auto* frame = new GeneratedFrame(wxT("Layout"), wxSize(713, 406));
    EXPECT_EQ(frame->GetMinSize(), wxSize(600, 400));
    EXPECT_EQ(frame->captionText->GetLabel(), "Frequency: ");
    EXPECT_EQ(frame->readoutText->GetLabel(), " 000.0");
    // 50 px, or its best width where "0.5" and the arrow need more (GTK's
    // theme does at every font).
    EXPECT_GE(frame->scalingChoice->GetSize().x, 50);
    frame->Show();
    guitest::Pump(50);
    for (wxWindow* control : frame->GetChildren()) guitest::ExpectTextWhole(control);
    EXPECT_EQ(frame->modeChoice->GetStringSelection(), "FFT");
    EXPECT_EQ(frame->scalingChoice->GetStringSelection(), "1");
    EXPECT_EQ(frame->maxFrequencyChoice->GetStringSelection(), "5000");
    EXPECT_EQ(frame->maxFrequencyChoice->GetCount(), 6u);
    for (wxWindow* control : {static_cast<wxWindow*>(frame->captionText), static_cast<wxWindow*>(frame->modeChoice)}) {
        EXPECT_EQ(control->GetParent(), frame) << "controls belong to the frame, not the panel";
    }
    // Left to right under the panel; the last two swap their creation order.
    const wxWindow* row[] = {frame->captionText,       frame->readoutText,   frame->modeChoice,
                             frame->scalingText,       frame->scalingChoice, frame->maxFrequencyText,
                             frame->maxFrequencyChoice};
    for (int i = 0; i < 7; ++i) {
        EXPECT_GT(row[i]->GetPosition().y, frame->canvasPanel->GetRect().GetBottom()) << i;
        if (i > 0) {
            EXPECT_GT(row[i]->GetPosition().x, row[i - 1]->GetPosition().x) << i;
        }
    }
    // Every default handler passes its event on: closing destroys the frame.
    wxWeakRef<GeneratedFrame> alive(frame);
    EXPECT_TRUE(frame->Close());
    RunLoop(20);
    EXPECT_FALSE(alive) << "the toolkit's default close destroys the frame";
}

TEST_F(SpectrumPairTest, FreshPairIsHiddenIdleAndReadsTheEngine) {
    for (SpectrumFrame* window : {pair->leftWindow, pair->rightWindow}) {
        EXPECT_FALSE(window->IsShown());
        EXPECT_FALSE(window->IsRunning());
        EXPECT_EQ(window->GetTitle(), "Frequnecy Display");
        EXPECT_EQ(window->view.sampleRate, 96000.0);
        EXPECT_EQ(window->captionText->GetLabel(), "Frequency");
        EXPECT_EQ(window->readoutText->GetLabel(), "");
        EXPECT_EQ(window->modeChoice->GetStringSelection(), "FFT");
        EXPECT_EQ(window->scalingChoice->GetStringSelection(), "1");
        EXPECT_EQ(window->maxFrequencyChoice->GetStringSelection(), "5000");
        EXPECT_EQ(window->scalingText->GetLabel(), "Scaling factor:");
        EXPECT_EQ(window->maxFrequencyText->GetLabel(), "MaxFrequency:");
        EXPECT_EQ(window->view.scale.load(), 1.0);
        EXPECT_FALSE(window->view.CanvasesBuilt());
    }
    EXPECT_EQ(pair->leftWindow->Provider(), pair->leftAudio.get());
    EXPECT_EQ(pair->rightWindow->Provider(), pair->rightAudio.get());
    EXPECT_EQ(pair->leftCustom->generator.load(), pair->leftSine.get());
    EXPECT_EQ(pair->rightCustom->generator.load(), pair->rightSine.get());
    EXPECT_NE(pair->leftSine, pair->rightSine);
    EXPECT_NE(pair->leftNoise, pair->rightNoise);
}

TEST_F(SpectrumPairTest, ShowingAShownWindowNeitherResumesNorTouchesTheOther) {
    SpectrumFrame* left = ShowLeft();
    EXPECT_TRUE(left->IsShown());
    EXPECT_TRUE(left->IsRunning());
    EXPECT_FALSE(pair->rightWindow->IsShown());
    EXPECT_FALSE(pair->rightWindow->IsRunning());

    SendMouse(left, wxEVT_LEFT_DOWN);  // freeze
    EXPECT_FALSE(left->IsRunning());
    pair->ShowLeftWindow();
    EXPECT_TRUE(left->IsShown());
    EXPECT_FALSE(left->IsRunning()) << "a frozen window stays frozen";
    SendMouse(left, wxEVT_LEFT_DOWN);  // resume
    EXPECT_TRUE(left->IsRunning());
}

TEST_F(SpectrumPairTest, HideWindowsHidesOnlyShownOnes) {
    pair->ShowRightWindow();
    RunLoop(20);
    pair->leftWindow->SetRunning(true);  // hidden but running: left alone
    pair->HideWindows();
    EXPECT_FALSE(pair->rightWindow->IsShown());
    EXPECT_FALSE(pair->rightWindow->IsRunning());
    EXPECT_FALSE(pair->leftWindow->IsShown());
    EXPECT_TRUE(pair->leftWindow->IsRunning());
}

TEST_F(SpectrumPairTest, SourceSwitchesKeepTheOtherGeneratorsParameters) {
    pair->UseSineSources(0.5f, 1000.0f, 0.25f, 2000.0f);
    EXPECT_EQ(pair->leftWindow->Provider(), pair->leftCustom.get());
    EXPECT_EQ(pair->rightWindow->Provider(), pair->rightCustom.get());
    EXPECT_EQ(pair->leftCustom->generator.load(), pair->leftSine.get());
    EXPECT_EQ(pair->rightCustom->generator.load(), pair->rightSine.get());
    EXPECT_EQ(pair->leftSine->amplitude.load(), 0.5f);
    EXPECT_EQ(pair->leftSine->frequency.load(), 1000.0f);
    EXPECT_EQ(pair->rightSine->amplitude.load(), 0.25f);
    EXPECT_EQ(pair->rightSine->frequency.load(), 2000.0f);

    pair->UseNoiseSources(5.0, -2.0, 0.2, 1.0);
    EXPECT_EQ(pair->leftWindow->Provider(), pair->leftCustom.get());
    EXPECT_EQ(pair->leftCustom->generator.load(), pair->leftNoise.get());
    EXPECT_EQ(pair->rightCustom->generator.load(), pair->rightNoise.get());
    EXPECT_EQ(pair->leftNoise->variance.load(), 5.0f);
    EXPECT_EQ(pair->leftNoise->mean.load(), -2.0f);
    EXPECT_EQ(pair->rightNoise->variance.load(), 0.2f);
    EXPECT_EQ(pair->rightNoise->mean.load(), 1.0f);
    EXPECT_EQ(pair->leftSine->frequency.load(), 1000.0f) << "sine parameters kept for a later switch back";
    EXPECT_EQ(pair->rightSine->amplitude.load(), 0.25f);

    pair->UseSineSources(0.1f, 50.0f, 0.1f, 50.0f);
    EXPECT_EQ(pair->leftCustom->generator.load(), pair->leftSine.get());
    EXPECT_EQ(pair->rightCustom->generator.load(), pair->rightSine.get());
    EXPECT_EQ(pair->leftNoise->variance.load(), 5.0f) << "noise parameters kept";
    EXPECT_EQ(pair->rightNoise->mean.load(), 1.0f);

    pair->UseAudioSources();
    EXPECT_EQ(pair->leftWindow->Provider(), pair->leftAudio.get());
    EXPECT_EQ(pair->rightWindow->Provider(), pair->rightAudio.get());
    EXPECT_EQ(pair->leftCustom->generator.load(), pair->leftSine.get()) << "custom providers keep their generators";
    EXPECT_EQ(pair->leftSine->frequency.load(), 50.0f);
}

// A shown window draws a 1000 Hz sine's spectrum through its worker: the
// tallest bar stands in column 171 (5.859375 Hz per column).
TEST_F(SpectrumPairTest, ShownWindowDrawsSinePeakNearColumn171) {
    pair->UseSineSources(0.5f, 1000.0f, 0.5f, 1000.0f);
    SpectrumFrame* left = ShowLeft();
    const wxSize panel = left->canvasPanel->GetSize();
    EXPECT_EQ(left->view.canvasWidth, panel.x);
    EXPECT_EQ(left->view.canvasHeight, panel.y);
    ASSERT_GT(left->view.canvasWidth, 200);

    // At scale 0.1 the peak (about 3400 units) stays below the top edge, so
    // the tallest bar is the peak and not one of many clipped ones.
    guitest::SelectChoice(left->scalingChoice, 4);
    EXPECT_EQ(left->view.scale.load(), 0.1);
    ASSERT_TRUE(RunLoopUntil([&] {
        const int h = BarHeight(left, 171);
        return h > 50 && h < left->view.canvasHeight;
    }));
    EXPECT_NEAR(TallestColumn(left), 171, 1);
    EXPECT_EQ(BarHeight(left, 600), 0) << "far from the peak the picture is black";

    // The worker's repaint requests reach the panel: the bar is on screen.
    EXPECT_TRUE(ScreenShowsWithin(
        left->canvasPanel,
        [](const wxImage& shot) {
            const int bottom = shot.GetHeight() - 1;
            return shot.GetGreen(171, bottom) == 255 && shot.GetRed(171, bottom) == 0 &&
                   shot.GetGreen(600, bottom) == 0;
        },
        5000));

    // The right window stays hidden and never drew.
    EXPECT_FALSE(pair->rightWindow->view.CanvasesBuilt());
}

// Choosing "time/Freq" takes the "FFT" bars off the screen at once, even on a
// frozen window whose worker draws and paints nothing.
TEST_F(SpectrumPairTest, ModeSwitchLeavesNoStalePictureOnScreen) {
    pair->UseSineSources(0.5f, 1000.0f, 0.5f, 1000.0f);
    SpectrumFrame* left = ShowLeft();
    guitest::SelectChoice(left->scalingChoice, 4);  // a bar of about 340 px
    // Column 171 high above the band of a 1000 Hz history (25 px).
    auto greenAt171 = [](const wxImage& shot) { return shot.GetGreen(171, shot.GetHeight() - 100) == 255; };
    ASSERT_TRUE(ScreenShowsWithin(left->canvasPanel, greenAt171, 5000));
    left->SetRunning(false);
    RunLoop(50);
    ASSERT_TRUE(greenAt171(ScreenImage(left->canvasPanel)));

    guitest::SelectChoice(left->modeChoice, 1);
    EXPECT_TRUE(ScreenShowsWithin(
        left->canvasPanel, [&](const wxImage& shot) { return !greenAt171(shot); }, 3000));
    EXPECT_EQ(BarHeight(left, 171), 0);
}

// The readout follows the pointer's column; columns outside the canvases
// leave it unchanged.
TEST_F(SpectrumPairTest, ReadoutFollowsPointerColumn) {
    SpectrumFrame* left = ShowLeft();
    left->SetRunning(false);
    left->Raise();
    RunLoop(50);
    wxUIActionSimulator sim;
    auto moveTo = [&](int x) {
        sim.MouseMove(left->canvasPanel->ClientToScreen(wxPoint(x, 20)));
        RunLoopUntil([&] { return left->canvasPanel->ScreenToClient(wxGetMousePosition()).x == x; }, 1000);
        SendMouse(left, wxEVT_MOTION);
    };

    moveTo(100);
    EXPECT_EQ(left->readoutText->GetLabel(), "585.938");
    moveTo(1);
    EXPECT_EQ(left->readoutText->GetLabel(), "5.85938");
    moveTo(0);
    EXPECT_EQ(left->readoutText->GetLabel(), "0");
    moveTo(100);
    const wxPoint outside[] = {wxPoint(-3, 20), wxPoint(left->view.canvasWidth + 2, 20)};
    for (const wxPoint& p : outside) {
        sim.MouseMove(left->canvasPanel->ClientToScreen(p));
        RunLoop(30);
        SendMouse(left, wxEVT_MOTION);
        EXPECT_EQ(left->readoutText->GetLabel(), "585.938") << p.x;
    }
    EXPECT_EQ(left->readoutString, "585.938");
}

// A readout shown before the window was closed moves none of the row's
// controls when it is shown again.
TEST_F(SpectrumPairTest, ReopenedWindowKeepsItsControlsInPlace) {
    SpectrumFrame* left = ShowLeft();
    RunLoop(100);
    std::vector<wxPoint> before;
    for (wxWindow* w : left->GetChildren()) before.push_back(w->GetPosition());
    left->readoutText->SetLabel("23437.5");
    left->Close();
    RunLoop(50);
    pair->ShowLeftWindow();
    left->SendSizeEvent();  // as a window manager's maximising of the shown window does
    RunLoop(200);
    size_t i = 0;
    for (wxWindow* w : left->GetChildren()) EXPECT_EQ(w->GetPosition(), before[i++]) << w->GetLabel();
}

TEST_F(SpectrumPairTest, ChoicesReachTheView) {
    SpectrumFrame* left = ShowLeft();
    left->SetRunning(false);
    RunLoop(20);

    guitest::SelectChoice(left->modeChoice, 1);
    EXPECT_FALSE(left->view.fftMode.load());
    EXPECT_EQ(left->captionText->GetLabel(), "Frequency");
    guitest::SelectChoice(left->modeChoice, 0);
    EXPECT_TRUE(left->view.fftMode.load());

    const double scales[] = {10, 5, 1, 0.5, 0.1};
    for (int i = 0; i < 5; ++i) {
        guitest::SelectChoice(left->scalingChoice, i);
        EXPECT_EQ(left->view.scale.load(), scales[i]);
    }

    guitest::SelectChoice(left->maxFrequencyChoice, 1);  // "10000"
    EXPECT_DOUBLE_EQ(left->view.maxFrequencyRequest.GetTimeBase(), left->view.canvasWidth / 10000.0);
    EXPECT_EQ(left->view.maxFrequencyRequest.GetThreshold(), 0.001);
}

TEST_F(SpectrumPairTest, CloseHidesWithoutDestroyingAndShowResumes) {
    CountingProvider counter;
    SpectrumFrame* left = ShowLeft();
    left->SetProvider(&counter);
    ASSERT_TRUE(RunLoopUntil([&] { return counter.calls.load() > 3; }));

    wxWeakRef<SpectrumFrame> alive(left);
    EXPECT_TRUE(left->Close());
    RunLoop(30);
    ASSERT_TRUE(alive) << "closing only hides the window";
    EXPECT_FALSE(left->IsShown());
    EXPECT_FALSE(left->IsRunning());

    // Idle: the worker makes no more fetches.
    const int idle = counter.calls.load();
    RunLoop(50);
    EXPECT_LE(counter.calls.load(), idle + 1);  // at most one step in flight

    pair->ShowLeftWindow();
    EXPECT_TRUE(left->IsShown());
    EXPECT_TRUE(left->IsRunning());
    const int resumed = counter.calls.load();
    EXPECT_TRUE(RunLoopUntil([&] { return counter.calls.load() > resumed + 3; }));
    left->SetProvider(pair->leftAudio.get());
}

// Noise changes every picture, so a worker whose last picture was not taken
// yet (the GUI thread busy elsewhere) waits for the GUI thread to take it
// and then goes on; no hand-over may be lost, or the window would stop
// drawing for good. After each busy spell a new picture comes once events
// are handled again.
TEST_F(SpectrumPairTest, RunningWindowKeepsDrawingChangingPictures) {
    pair->UseNoiseSources(1.0, 0.0, 1.0, 0.0);
    SpectrumFrame* left = ShowLeft();
    auto pictures = [&] {
        std::lock_guard<std::mutex> lock(left->view.canvasLock);
        return left->view.pictureNumber;
    };
    for (int spell = 0; spell < 20; ++spell) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));  // no events handled meanwhile
        const unsigned before = pictures();
        ASSERT_TRUE(RunLoopUntil([&] { return pictures() > before; }, 5000))
            << "no picture after busy spell " << spell;
    }
}

TEST_F(SpectrumPairTest, StopWorkerJoinsAndIsIdempotent) {
    CountingProvider counter;
    SpectrumFrame* left = ShowLeft();
    left->SetProvider(&counter);
    ASSERT_TRUE(RunLoopUntil([&] { return counter.calls.load() > 3; }));

    left->StopWorker();
    const int stopped = counter.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(counter.calls.load(), stopped) << "no step after StopWorker returned";
    EXPECT_TRUE(left->IsRunning()) << "stopping the worker is not freezing the window";
    left->StopWorker();
    pair->StopWorkers();
    RunLoop(20);  // pending repaints are harmless
}

// A window outlives its pair until the toolkit's idle time deletes it; its
// sight events meanwhile reach nobody. The pair's memory is taken over by a
// second pair here, which must not hear of a window it does not own.
TEST(SpectrumPairLifetime, AGonePairsWindowTellsNobodyOfItsSight) {
    alignas(SpectrumPair) unsigned char storage[sizeof(SpectrumPair)];
    auto* first = new (storage) SpectrumPair();
    SpectrumFrame* orphan = first->leftWindow;
    first->~SpectrumPair();
    ASSERT_TRUE(wxTheApp->IsScheduledForDestruction(orphan));
    auto* second = new (storage) SpectrumPair();
    int told = 0;
    second->FollowSightChanges([&told] { ++told; });
    wxShowEvent shown(orphan->GetId(), true);
    shown.SetEventObject(orphan);
    orphan->ProcessWindowEvent(shown);
    EXPECT_EQ(told, 0) << "the gone pair's window reached the pair now in its place";
    second->~SpectrumPair();
    RunLoop(20);
}

}  // namespace
