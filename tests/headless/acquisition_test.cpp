#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/AcquisitionController.h"
#include "acquisition/ChannelPlot.h"
#include "acquisition/EngineReady.h"
#include "support/Fakes.h"

namespace {

// A block that records when it is released.
struct Journal {
    std::vector<std::string> events;
};

class FakeDualProvider final : public IDualChannelDataProvider {
public:
    explicit FakeDualProvider(Journal* journal) : journal(journal) {}
    ResponsePair* GetSamples(IDataRequest* left, IDataRequest* right) override {
        requests.push_back({left->GetTimeBase(), left->GetThreshold(), right->GetTimeBase(), right->GetThreshold()});
        if (!nextLeft.empty() || deliverEmpty) responses->left = Make("left", nextLeft);
        if (!nextRight.empty() || deliverEmpty) responses->right = Make("right", nextRight);
        return responses;
    }
    // Kept here after their release, which the journal records.
    IDataResponse* Make(const std::string& name, const std::vector<double>& values) {
        blocks.push_back(std::make_unique<testsupport::ValuesBlock>(
            values, [journal = journal, name] { journal->events.push_back("destroy " + name); }));
        return blocks.back().get();
    }
    void SetLeftSlope(bool positive) override { slopes.push_back(positive ? "L+" : "L-"); }
    void SetRightSlope(bool positive) override { slopes.push_back(positive ? "R+" : "R-"); }

    Journal* journal;
    std::vector<std::unique_ptr<testsupport::ValuesBlock>> blocks;
    std::vector<double> nextLeft, nextRight;
    bool deliverEmpty = false;
    std::vector<std::vector<double>> requests;
    std::vector<std::string> slopes;
};

struct ControllerFixture : ::testing::Test {
    ChannelPlot left{1350, 450, 1350};
    ChannelPlot right{1350, 450, 1350};
    Journal journal;
    FakeDualProvider fake{&journal};
    AcquisitionController* controller = nullptr;

    void SetUp() override {
        right.ShareWorkCanvas(left);
        left.requestRepaint = [this] { journal.events.push_back("frame"); };
        controller = new AcquisitionController(&left, &right);
    }
    void TearDown() override { delete controller; }
};

TEST_F(ControllerFixture, BlocksAreReleasedOnceAfterTheFrameIsDrawn) {
    controller->UseProvider(&fake);
    fake.nextLeft = {0.1, 0.2};
    fake.nextRight = {0.3};
    controller->Step();
    EXPECT_EQ(journal.events, (std::vector<std::string>{"frame", "destroy left", "destroy right"}));
    EXPECT_EQ(controller->leftSamples, (std::vector<float>{0.1f, 0.2f}));
    EXPECT_EQ(controller->rightSamples, (std::vector<float>{0.3f}));

    // Nothing delivered: the previous samples stay, nothing is released twice.
    journal.events.clear();
    fake.nextLeft.clear();
    fake.nextRight.clear();
    controller->Step();
    EXPECT_EQ(journal.events, (std::vector<std::string>{"frame"}));
    EXPECT_EQ(controller->leftSamples, (std::vector<float>{0.1f, 0.2f}));

    // An empty block empties the channel.
    fake.deliverEmpty = true;
    controller->Step();
    EXPECT_TRUE(controller->leftSamples.empty());
}

// A triggered block's placement (its lead and the samples around it) reaches
// the renderer with its samples, unchanged; a frame without a block keeps
// both, a block of another kind sits at the left edge with nothing around it.
TEST_F(ControllerFixture, TriggerPlacementTravelsWithTheSamples) {
    left.enabled = true;
    controller->UseSineSource(0.04f, 1234.5f, 0.04f, 1234.5f);
    controller->Step();
    // The sine's refill is the same every time: cut the frame's block again.
    DataRequest request(left.timeBase.load(), left.threshold.load());
    auto* block = static_cast<ResponseBuffer*>(controller->leftSine->GetSamples(&request));
    std::vector<float> values(static_cast<std::size_t>(block->size()));
    block->CopyValues(values.data());
    const float lead = block->TriggerLead(), before = block->SampleBefore(), after = block->SampleAfter();
    block->Destroy();
    EXPECT_GT(lead, 0.f);
    EXPECT_LT(before, 0.001f);  // the sample before the rising crossing
    EXPECT_TRUE(std::isfinite(after));
    const auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    const auto placed = [&](float lead, float before, float after) {
        const TracePlacement& at = controller->leftPlacement;
        return same(at.lead, lead) && same(at.before, before) && same(at.after, after);
    };
    EXPECT_TRUE(placed(lead, before, after));
    EXPECT_EQ(controller->leftSamples, values);

    controller->UseProvider(&fake);
    controller->Step();  // nothing delivered
    EXPECT_TRUE(placed(lead, before, after));
    fake.nextLeft = {0.1, 0.2};
    controller->Step();
    EXPECT_TRUE(placed(0.f, std::nanf(""), std::nanf("")));
}

TEST_F(ControllerFixture, SettingsChangedBetweenFramesChangeTheNextRequestOnly) {
    controller->UseProvider(&fake);
    controller->Step();
    left.timeBase = 0.025;
    right.threshold = -0.2;
    controller->Step();
    ASSERT_EQ(fake.requests.size(), 2u);
    EXPECT_EQ(fake.requests[0], (std::vector<double>{0.001, 0.001, 0.001, 0.001}));
    EXPECT_EQ(fake.requests[1], (std::vector<double>{0.025, 0.001, 0.001, -0.2}));
}

TEST_F(ControllerFixture, SourceSwitchingReappliesTheStoredSlopes) {
    controller->SetLeftSlope(false);  // reaches the current (sound card) source
    controller->UseProvider(&fake);
    EXPECT_EQ(fake.slopes, (std::vector<std::string>{"L-", "R+"}));

    controller->UseSineSource(0.5f, 1000.f, 0.25f, 500.f);
    EXPECT_EQ(controller->currentProvider.load(), controller->customProvider.get());
    EXPECT_FLOAT_EQ(controller->rightSine->amplitude, 0.25f);
    EXPECT_FALSE(controller->leftSine->buffer->GetSlope());
    EXPECT_TRUE(controller->rightSine->buffer->GetSlope());
    controller->SetRightSlope(false);
    EXPECT_FALSE(controller->rightSine->buffer->GetSlope());

    controller->UseNoiseSource(5.0, -2.0, 1.0, 2.0);
    EXPECT_EQ(controller->customProvider->leftGenerator.load(), controller->leftNoise.get());
    EXPECT_FLOAT_EQ(controller->leftNoise->mean, -2.f);
    EXPECT_FALSE(controller->leftNoise->buffer->GetSlope());
    EXPECT_FALSE(controller->rightNoise->buffer->GetSlope());
    EXPECT_FLOAT_EQ(controller->leftSine->amplitude, 0.5f);  // kept for a later switch back

    fake.slopes.clear();
    controller->UseProvider(&fake);
    EXPECT_EQ(fake.slopes, (std::vector<std::string>{"L-", "R-"}));
}

// The engine's functions, replaced: they count calls and keep the slopes.
std::atomic<int> engineCalls{0};
std::atomic<bool> engineLeftSlope{true};
IDataResponse* CountingSignal(IDataRequest*) {
    ++engineCalls;
    return nullptr;
}
void LeftSlope(bool positive) { engineLeftSlope = positive; }
void RightSlope(bool) {}

TEST_F(ControllerFixture, SoundCardSourceBeforeTheEngineIsReady) {
    engineReady = false;
    controller->audioProvider =
        std::make_unique<AudioDualChannelDataProvider>(CountingSignal, CountingSignal, LeftSlope, RightSlope);
    controller->UseAudioSource();
    engineCalls = 0;

    left.enabled = right.enabled = true;
    controller->UseSineSource(0.04f, 1000.f, 0.04f, 1000.f);
    controller->SetLeftSlope(false);
    controller->Step();
    const std::vector<float> sine = controller->leftSamples;
    ASSERT_EQ(sine.size(), 96u);

    controller->UseAudioSource();
    EXPECT_FALSE(engineLeftSlope);  // the stored slope reaches the engine
    controller->Step();
    EXPECT_EQ(engineCalls, 0);
    EXPECT_EQ(controller->leftSamples, sine);  // the last generator samples stay
}

TEST_F(ControllerFixture, WorkerDrawsEveryFiftyMillisecondsAndStops) {
    // When each frame was drawn. The pause follows each frame, so frames are
    // never closer than 50 ms; a busy machine only spreads them further.
    std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> drawn;
    left.requestRepaint = [&] {
        std::lock_guard<std::mutex> hold(lock);
        drawn.push_back(std::chrono::steady_clock::now());
    };
    auto count = [&] {
        std::lock_guard<std::mutex> hold(lock);
        return drawn.size();
    };
    controller->UseSineSource(0.01f, 1000.f, 0.01f, 1000.f);
    controller->Start();
    const auto start = std::chrono::steady_clock::now();
    while (count() < 4 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    controller->Stop();
    EXPECT_FALSE(controller->running);
    const std::size_t after = count();
    ASSERT_GE(after, 4u);
    for (std::size_t i = 1; i < after; ++i) EXPECT_GE(drawn[i] - drawn[i - 1], std::chrono::milliseconds(50)) << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(count(), after);
}

// A provider that counts its requests from the worker and delivers nothing.
// While held, a request waits inside GetSamples until the test releases it:
// the test knows a frame is under way and lets it end when it chooses.
class GatedDualProvider final : public IDualChannelDataProvider {
public:
    ResponsePair* GetSamples(IDataRequest*, IDataRequest*) override {
        std::unique_lock<std::mutex> lock(mutex);
        ++calls;
        changed.notify_all();
        changed.wait(lock, [this] { return !held; });
        return &nothing;
    }
    void SetLeftSlope(bool) override {}
    void SetRightSlope(bool) override {}
    void Hold(bool hold) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            held = hold;
        }
        changed.notify_all();
    }
    // Waits (5 s at most) until `count` requests have begun.
    bool WaitForCalls(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return calls >= count; });
    }
    int Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    bool held = false;
    ResponsePair nothing;
};

// Unseen, the screen gets no frame and the source is not asked; seen again,
// the frames come back. The screen goes unseen while a frame is under way
// (held inside the provider): that frame ends, and no other begins.
TEST_F(ControllerFixture, UnseenScreenGetsNoFrameUntilSeenAgain) {
    GatedDualProvider gated;
    controller->UseProvider(&gated);
    gated.Hold(true);
    controller->Start();
    ASSERT_TRUE(gated.WaitForCalls(1));
    controller->SetSeen(false);
    gated.Hold(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // six frames' time
    EXPECT_EQ(gated.Calls(), 1);
    controller->SetSeen(true);
    EXPECT_TRUE(gated.WaitForCalls(3));
    controller->Stop();
}

// Run under ThreadSanitizer in CI: the worker draws while this thread
// switches sources, slopes and plot settings and reads the view like the
// paint handler does.
TEST_F(ControllerFixture, WorkerAndGuiThreadShareNothingUnsafely) {
    left.enabled = right.enabled = true;
    left.requestRepaint = [] {};
    controller->Start();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int round = 0;
    while (std::chrono::steady_clock::now() < end) {
        switch (round++ % 4) {
            case 0:
                controller->UseSineSource(0.04f, 1000.f, 0.02f, 500.f);
                break;
            case 1:
                controller->UseNoiseSource(1.0, 0.0, 0.5, 1.0);
                break;
            case 2:
                controller->UseAudioSource();
                break;
            case 3:
                controller->UseSineSource(0.01f, 20000.f, 0.5f, 1.f);
                break;
        }
        controller->SetLeftSlope(round % 2 == 0);
        controller->SetRightSlope(round % 3 == 0);
        left.timeBase = round % 2 ? 0.001 : 0.005;
        right.verticalSize = round % 2 ? 0.05 : 0.5;
        left.centerY = 200 + round % 50;
        right.offsetX = round % 100;
        left.width = 1000 + round % 350;
        right.enabled = round % 5 != 0;
        {
            std::lock_guard<std::mutex> lock(left.canvasLock);
            volatile std::uint32_t pixel = left.viewDC.At(10, 225);
            (void)pixel;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    controller->Stop();
    SUCCEED();
}

}  // namespace
