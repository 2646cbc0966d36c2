// Spectrum windows and the spectrum pair under a virtual display: the fresh
// state, showing and hiding, source switching, live drawing through the
// worker, the mouse readout, closing, and stopping the workers.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "GuiTestUtil.h"
#include "spectrum/SpectrumPair.h"

namespace {

// Counts the worker's fetches and hands out nothing.
class CountingProvider : public ISingleChannelDataProvider {
public:
    IDataResponse* GetSamples(int) override {
        ++calls;
        return nullptr;
    }
    std::atomic<int> calls{0};
};

class SpectrumPairTest : public ::testing::Test {
protected:
    void SetUp() override { pair = new SpectrumPair(); }
    void TearDown() override {
        delete pair;
        guitest::Pump(20);
    }

    static void SendChoice(wxChoice* choice, int item) {
        choice->SetSelection(item);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(item);
        choice->GetEventHandler()->ProcessEvent(event);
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
        EXPECT_TRUE(guitest::PumpUntil([&] { return window->view.CanvasesBuilt(); }, 5000));
        return window;
    }

    // Height of the green bar standing on the bottom edge of column x.
    static int BarHeight(SpectrumFrame* window, int x) {
        std::lock_guard<std::mutex> lock(window->view.canvasLock);
        const PixelSurface& canvas = window->view.displayCanvas;
        int height = 0;
        while (height < canvas.Height() && canvas.At(x, canvas.Height() - 1 - height) == PixelSurface::kGreen) {
            ++height;
        }
        return height;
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
    EXPECT_EQ(pair->leftWindow->provider.load(), pair->leftAudio);
    EXPECT_EQ(pair->rightWindow->provider.load(), pair->rightAudio);
    EXPECT_EQ(pair->leftCustom->generator.load(), pair->leftSine);
    EXPECT_EQ(pair->rightCustom->generator.load(), pair->rightSine);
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
    guitest::Pump(20);
    pair->leftWindow->SetRunning(true);  // hidden but running: left alone
    pair->HideWindows();
    EXPECT_FALSE(pair->rightWindow->IsShown());
    EXPECT_FALSE(pair->rightWindow->IsRunning());
    EXPECT_FALSE(pair->leftWindow->IsShown());
    EXPECT_TRUE(pair->leftWindow->IsRunning());
}

TEST_F(SpectrumPairTest, SourceSwitchesKeepTheOtherGeneratorsParameters) {
    pair->UseSineSources(0.5f, 1000.0f, 0.25f, 2000.0f);
    EXPECT_EQ(pair->leftWindow->provider.load(), pair->leftCustom);
    EXPECT_EQ(pair->rightWindow->provider.load(), pair->rightCustom);
    EXPECT_EQ(pair->leftCustom->generator.load(), pair->leftSine);
    EXPECT_EQ(pair->rightCustom->generator.load(), pair->rightSine);
    EXPECT_EQ(pair->leftSine->amplitude.load(), 0.5f);
    EXPECT_EQ(pair->leftSine->frequency.load(), 1000.0f);
    EXPECT_EQ(pair->rightSine->amplitude.load(), 0.25f);
    EXPECT_EQ(pair->rightSine->frequency.load(), 2000.0f);

    pair->UseNoiseSources(5.0, -2.0, 0.2, 1.0);
    EXPECT_EQ(pair->leftWindow->provider.load(), pair->leftCustom);
    EXPECT_EQ(pair->leftCustom->generator.load(), pair->leftNoise);
    EXPECT_EQ(pair->rightCustom->generator.load(), pair->rightNoise);
    EXPECT_EQ(pair->leftNoise->variance.load(), 5.0f);
    EXPECT_EQ(pair->leftNoise->mean.load(), -2.0f);
    EXPECT_EQ(pair->rightNoise->variance.load(), 0.2f);
    EXPECT_EQ(pair->rightNoise->mean.load(), 1.0f);
    EXPECT_EQ(pair->leftSine->frequency.load(), 1000.0f) << "sine parameters kept for a later switch back";
    EXPECT_EQ(pair->rightSine->amplitude.load(), 0.25f);

    pair->UseSineSources(0.1f, 50.0f, 0.1f, 50.0f);
    EXPECT_EQ(pair->leftCustom->generator.load(), pair->leftSine);
    EXPECT_EQ(pair->rightCustom->generator.load(), pair->rightSine);
    EXPECT_EQ(pair->leftNoise->variance.load(), 5.0f) << "noise parameters kept";
    EXPECT_EQ(pair->rightNoise->mean.load(), 1.0f);

    pair->UseAudioSources();
    EXPECT_EQ(pair->leftWindow->provider.load(), pair->leftAudio);
    EXPECT_EQ(pair->rightWindow->provider.load(), pair->rightAudio);
    EXPECT_EQ(pair->leftCustom->generator.load(), pair->leftSine) << "custom providers keep their generators";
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

    // At scale 0.1 the peak (about 2000 units) stays below the top edge, so
    // the tallest bar is the peak and not one of many clipped ones.
    SendChoice(left->scalingChoice, 4);
    EXPECT_EQ(left->view.scale.load(), 0.1);
    ASSERT_TRUE(guitest::PumpUntil([&] {
        const int h = BarHeight(left, 171);
        return h > 50 && h < left->view.canvasHeight;
    }));
    EXPECT_NEAR(TallestColumn(left), 171, 1);
    EXPECT_EQ(BarHeight(left, 600), 0) << "far from the peak the picture is black";

    // The right window stays hidden and never drew.
    EXPECT_FALSE(pair->rightWindow->view.CanvasesBuilt());
}

// The readout follows the pointer's column; columns outside the canvases
// leave it unchanged.
TEST_F(SpectrumPairTest, ReadoutFollowsPointerColumn) {
    SpectrumFrame* left = ShowLeft();
    left->SetRunning(false);
    left->Raise();
    guitest::Pump(50);
    wxUIActionSimulator sim;
    auto moveTo = [&](int x) {
        sim.MouseMove(left->canvasPanel->ClientToScreen(wxPoint(x, 20)));
        guitest::PumpUntil([&] { return left->canvasPanel->ScreenToClient(wxGetMousePosition()).x == x; }, 1000);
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
        guitest::Pump(30);
        SendMouse(left, wxEVT_MOTION);
        EXPECT_EQ(left->readoutText->GetLabel(), "585.938") << p.x;
    }
    EXPECT_EQ(left->readoutString, "585.938");
}

TEST_F(SpectrumPairTest, ChoicesReachTheView) {
    SpectrumFrame* left = ShowLeft();
    left->SetRunning(false);
    guitest::Pump(20);

    SendChoice(left->modeChoice, 1);
    EXPECT_FALSE(left->view.fftMode.load());
    EXPECT_EQ(left->captionText->GetLabel(), "Frequency");
    SendChoice(left->modeChoice, 0);
    EXPECT_TRUE(left->view.fftMode.load());

    const double scales[] = {10, 5, 1, 0.5, 0.1};
    for (int i = 0; i < 5; ++i) {
        SendChoice(left->scalingChoice, i);
        EXPECT_EQ(left->view.scale.load(), scales[i]);
    }

    SendChoice(left->maxFrequencyChoice, 1);  // "10000"
    EXPECT_DOUBLE_EQ(left->view.maxFrequencyRequest.GetTimeBase(), left->view.canvasWidth / 10000.0);
    EXPECT_EQ(left->view.maxFrequencyRequest.GetThreshold(), 0.001);
}

TEST_F(SpectrumPairTest, CloseHidesWithoutDestroyingAndShowResumes) {
    CountingProvider counter;
    SpectrumFrame* left = ShowLeft();
    left->SetProvider(&counter);
    ASSERT_TRUE(guitest::PumpUntil([&] { return counter.calls.load() > 3; }));

    EXPECT_TRUE(left->Close());
    guitest::Pump(30);
    EXPECT_FALSE(left->IsShown());
    EXPECT_FALSE(left->IsRunning());
    EXPECT_FALSE(left->IsBeingDeleted());
    EXPECT_EQ(pair->leftWindow, left);

    // Idle: the worker makes no more fetches.
    const int idle = counter.calls.load();
    guitest::Pump(50);
    EXPECT_LE(counter.calls.load(), idle + 1);  // at most one step in flight

    pair->ShowLeftWindow();
    EXPECT_TRUE(left->IsShown());
    EXPECT_TRUE(left->IsRunning());
    const int resumed = counter.calls.load();
    EXPECT_TRUE(guitest::PumpUntil([&] { return counter.calls.load() > resumed + 3; }));
    left->SetProvider(pair->leftAudio);
}

TEST_F(SpectrumPairTest, StopWorkerJoinsAndIsIdempotent) {
    CountingProvider counter;
    SpectrumFrame* left = ShowLeft();
    left->SetProvider(&counter);
    ASSERT_TRUE(guitest::PumpUntil([&] { return counter.calls.load() > 3; }));

    left->StopWorker();
    const int stopped = counter.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(counter.calls.load(), stopped) << "no step after StopWorker returned";
    EXPECT_TRUE(left->IsRunning()) << "stopping the worker is not freezing the window";
    left->StopWorker();
    pair->StopWorkers();
    guitest::Pump(20);  // pending repaints are harmless
}

}  // namespace
