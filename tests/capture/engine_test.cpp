// The engine's capture read path without a device, fed through the engine's
// own frame intake (the process-wide capture history, so in an executable of
// its own).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "acquisition/EngineReady.h"
#include "acquisition/Providers.h"
#include "contracts/DataContracts.h"
#include "kelvaro/CaptureFeed.h"
#include "kelvaro/Kelvaro.h"
#include "kelvaro/Trigger.h"
#include "support/EngineBlocks.h"

namespace {

using namespace testsupport;

// Reads blocks for 400 ms on three threads at once (left signal blocks of
// 0.25 s, right ones of 5 ms, left spectrum blocks of 16384) while the test
// writes frames: how many blocks arrived and how many `whole` rejected.
struct ConcurrentReads {
    int blocks = 0;
    int rejected = 0;
};
ConcurrentReads ReadConcurrently(double threshold, const std::function<bool(const std::vector<float>&)>& whole) {
    std::atomic<int> blocks{0}, rejected{0};
    auto reader = [&](int kind) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        while (std::chrono::steady_clock::now() < until) {
            DataRequest request(kind == 0 ? 0.25 : 0.005, threshold);
            IDataResponse* block = kind == 0   ? GetSignalLeftSamples(&request)
                                   : kind == 1 ? GetSignalRightSamples(&request)
                                               : GetSpectrumLeftSamples(16384);
            if (block == nullptr) continue;
            blocks++;
            if (!whole(Values(block))) rejected++;
            block->Destroy();
        }
    };
    std::thread a(reader, 0), b(reader, 1), c(reader, 2);
    a.join();
    b.join();
    c.join();
    return {blocks.load(), rejected.load()};
}

// ---------------------------------------------------------------- capture path

// Simulated capture: the same history and readers as a device would feed.
class CapturePath : public testing::Test {
protected:
    void SetUp() override {
        SetLeftSignalSlope(true);
        SetRightSignalSlope(true);
        kelvaro::testing::SetRunning(true);
    }
    void TearDown() override { kelvaro::testing::SetRunning(false); }

    // Appends frames k0 .. k0+n-1 of the left and right test signals.
    void Feed(int n) {
        std::vector<float> frames(2 * static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            frames[2 * i] = Left(fed + i);
            frames[2 * i + 1] = Right(fed + i);
        }
        kelvaro::testing::AppendFrames(frames.data(), static_cast<unsigned long>(n));
        fed += n;
    }
    static float Left(int64_t k) { return static_cast<float>(0.5 * std::sin(2 * kPi * (k % 96) / 96.0)); }
    static float Right(int64_t k) { return static_cast<float>(0.2 * std::sin(2 * kPi * (k % 160) / 160.0 + 1.0)); }

    std::vector<float> Stream(float (*signal)(int64_t)) const {
        std::vector<float> out(static_cast<size_t>(fed));
        for (int64_t k = 0; k < fed; ++k) out[static_cast<size_t>(k)] = signal(k);
        return out;
    }

    // Both channels' blocks of the requests (0.005 s, 0.25) and (0.001 s,
    // -0.05): 480 and 96 samples of the streams that start just after a
    // crossing of their thresholds on the given slopes, with the samples
    // around them. Sets where they lie in the streams.
    void ExpectBlocksAfterCrossings(IDataResponse* leftBlock, IDataResponse* rightBlock, bool leftRising,
                                    bool rightRising, int& lAt, int& rAt) const {
        const std::vector<float> left = Stream(Left), right = Stream(Right);
        const LeadBlock l = CutWithLead(leftBlock);
        const LeadBlock r = CutWithLead(rightBlock);
        ASSERT_EQ(l.values.size(), 480u);
        ASSERT_EQ(r.values.size(), 96u);
        lAt = Locate(left, l.values);
        rAt = Locate(right, r.values);
        ASSERT_GE(lAt, 1);
        ASSERT_GE(rAt, 1);
        EXPECT_TRUE(StartsAfterCrossing(left, lAt, l.lead, 0.25f, leftRising));
        EXPECT_TRUE(StartsAfterCrossing(right, rAt, r.lead, -0.05f, rightRising));
        ASSERT_LT(lAt + 480, static_cast<int>(left.size()));
        ASSERT_LT(rAt + 96, static_cast<int>(right.size()));
        EXPECT_EQ(l.after, left[lAt + 480]);
        EXPECT_EQ(r.after, right[rAt + 96]);
        EXPECT_EQ(l.before, left[lAt - 1]);
        EXPECT_EQ(r.before, right[rAt - 1]);
    }

    int64_t fed = 0;
};

TEST_F(CapturePath, NothingWhileCaptureDoesNotRun) {
    Feed(50000);
    kelvaro::testing::SetRunning(false);
    DataRequest request(0.001, 0.0);
    EXPECT_EQ(GetSignalLeftSamples(&request), nullptr);
    EXPECT_EQ(GetSignalRightSamples(&request), nullptr);
    EXPECT_EQ(GetSpectrumLeftSamples(16384), nullptr);
    EXPECT_EQ(GetSpectrumRightSamples(16384), nullptr);
    EXPECT_EQ(GetSignalLeftSamples(nullptr), nullptr);
}

TEST_F(CapturePath, SignalBlocksAreTriggerAlignedPerChannelSlope) {
    Feed(100000);
    SetRightSignalSlope(false);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        DataRequest leftRequest(0.005, 0.25);
        DataRequest rightRequest(0.001, -0.05);
        int lAt = -1, rAt = -1;
        ExpectBlocksAfterCrossings(GetSignalLeftSamples(&leftRequest), GetSignalRightSamples(&rightRequest), true,
                                   false, lAt, rAt);
        if (HasFatalFailure()) return;
        // The latest such crossing: within one cycle of the newest block.
        EXPECT_GT(lAt, static_cast<int>(fed) - 480 - 96 - 3);
        EXPECT_GT(rAt, static_cast<int>(fed) - 96 - 160 - 3);
        Feed(4321);
    }
}

// The sound-card provider as the program makes it, over the engine's own
// functions: each channel's block and slope go to that channel of the engine.
TEST_F(CapturePath, SoundCardProviderAsksEachChannelOfTheEngine) {
    Feed(100000);
    const bool savedReady = engineReady.load();
    engineReady.store(true);
    AudioDualChannelDataProvider provider;
    provider.SetLeftSlope(false);
    provider.SetRightSlope(true);
    DataRequest leftRequest(0.005, 0.25);
    DataRequest rightRequest(0.001, -0.05);
    ResponsePair* pair = provider.GetSamples(&leftRequest, &rightRequest);
    engineReady.store(savedReady);
    int lAt = -1, rAt = -1;
    ExpectBlocksAfterCrossings(pair->left, pair->right, false, true, lAt, rAt);
}

TEST_F(CapturePath, TimeBaseSetsTheBlockLengthWithinWhatIsHeld) {
    Feed(30000);
    struct Case {
        double timeBase;
        int expected;
    };
    const Case cases[] = {
        {0.001, 96},    {0.25, 24000}, {1.5 / 96000, 1},  // truncated
        {0.0, 0},       {-0.01, 0},    {std::numeric_limits<double>::quiet_NaN(), 0},
        {1.0, 30000},  // more than held: all held
        {1e300, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeBase);
        DataRequest request(c.timeBase, 0.0);
        EXPECT_EQ(Cut(GetSignalLeftSamples(&request)).size(), static_cast<size_t>(c.expected));
    }
    // Thresholds out of the float range are narrowed safely.
    for (double threshold : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
        DataRequest request(0.001, threshold);
        EXPECT_EQ(Cut(GetSignalRightSamples(&request)).size(), 96u);
    }
}

TEST_F(CapturePath, SpectrumBlocksAreTheLatestSamplesPacedPerChannel) {
    Feed(10000);
    EXPECT_EQ(GetSpectrumLeftSamples(16384), nullptr);  // fewer held than asked
    Feed(10000);
    const std::vector<float> first = Cut(GetSpectrumLeftSamples(16384));
    const std::vector<float> left = Stream(Left);
    EXPECT_EQ(first, std::vector<float>(left.end() - 16384, left.end()));
    // Less than 1/60 s of new samples: none for this channel...
    EXPECT_EQ(GetSpectrumLeftSamples(16384), nullptr);
    Feed(1599);
    EXPECT_EQ(GetSpectrumLeftSamples(16384), nullptr);
    // ...while the other channel has its own pace.
    const std::vector<float> right = Cut(GetSpectrumRightSamples(16384));
    const std::vector<float> rightStream = Stream(Right);
    EXPECT_EQ(right, std::vector<float>(rightStream.end() - 16384, rightStream.end()));
    Feed(1);
    const std::vector<float> next = Cut(GetSpectrumLeftSamples(16384));
    const std::vector<float> leftNow = Stream(Left);
    EXPECT_EQ(next, std::vector<float>(leftNow.end() - 16384, leftNow.end()));
    // Counts the history can never hold.
    Feed(20000);
    EXPECT_EQ(GetSpectrumRightSamples(-1), nullptr);
    EXPECT_EQ(GetSpectrumRightSamples(1 << 30), nullptr);
}

TEST_F(CapturePath, NewSessionForgetsWhatWasHeldBefore) {
    Feed(20000);
    kelvaro::testing::SetRunning(true);
    EXPECT_EQ(GetSpectrumLeftSamples(16384), nullptr);
    DataRequest request(0.001, 0.0);
    EXPECT_EQ(GetSignalLeftSamples(&request), nullptr);  // nothing of the new session yet
    Feed(16384);
    EXPECT_EQ(Cut(GetSpectrumLeftSamples(16384)).size(), 16384u);
}

// Streams closed and opened again and again (as when a lost device is
// reopened) under readers on several threads: every block they get holds
// frames of one stream only, unbroken.
// The scope reads overlapping windows frame after frame; each block must be
// exactly the one cut from the latest frames, however far the capture moved
// on in between (nothing, a little, more than a window, across the ring's
// end) and across a new session.
TEST_F(CapturePath, SuccessiveBlocksAreCutFromTheLatestFrames) {
    // Frames that never repeat, so a window off by any number of frames
    // gives another block.
    const auto value = [](int64_t k, int channel) {
        uint32_t h = static_cast<uint32_t>(k) * 2654435761u + static_cast<uint32_t>(channel) * 40503u;
        h ^= h >> 15;
        return 0.001f * static_cast<float>(h % 1000u) - 0.5f + 0.3f * std::sin(0.01f * static_cast<float>(k));
    };
    std::vector<float> left, right;  // this session's frames
    const auto feed = [&](int n) {
        std::vector<float> frames(2 * static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int64_t k = fed + i;
            frames[2 * i] = value(k, 0);
            frames[2 * i + 1] = value(k, 1);
            left.push_back(frames[2 * i]);
            right.push_back(frames[2 * i + 1]);
        }
        kelvaro::testing::AppendFrames(frames.data(), static_cast<unsigned long>(n));
        fed += n;
    };
    const auto expected = [](const std::vector<float>& stream, double timeBase, float level) {
        // The largest block (half the ring) and its trigger search.
        const int most = kelvaro::TriggerWindow(std::numeric_limits<int>::max(), 1 << 17);
        const int held = static_cast<int>(std::min<size_t>(stream.size(), static_cast<size_t>(most)));
        const int length = std::min(static_cast<int>(timeBase * 96000.0), held);
        const int searched = kelvaro::TriggerWindow(held, length);
        std::vector<float> out(static_cast<size_t>(length));
        kelvaro::CutTriggered(stream.data() + stream.size() - searched, searched, length, level, true, out.data());
        return out;
    };
    const int steps[] = {30000, 1600, 0, 1, 4800, 50000, 1600, 200000, 3, 1600, 70000, 1600};
    for (int session = 0; session < 2; ++session) {
        for (int step : steps) {
            feed(step);
            SCOPED_TRACE(::testing::Message() << "session " << session << ", " << fed << " frames fed");
            for (double timeBase : {0.001, 0.25, 0.0001}) {
                DataRequest request(timeBase, 0.1);
                ASSERT_EQ(Cut(GetSignalLeftSamples(&request)), expected(left, timeBase, 0.1f)) << timeBase;
                ASSERT_EQ(Cut(GetSignalRightSamples(&request)), expected(right, timeBase, 0.1f)) << timeBase;
            }
        }
        kelvaro::testing::SetRunning(false);
        kelvaro::testing::SetRunning(true);
        left.clear();
        right.clear();
    }
}

TEST_F(CapturePath, NoBlockSpansTwoSessions) {
    // Each session's samples count its frames on top of its own number (kept
    // below 100 so that every value is exact in a float).
    constexpr float kSessionStep = 100000.0f;
    std::atomic<bool> stop{false};
    std::atomic<int> sessions{0};
    std::thread writer([&] {
        std::vector<float> frames(2 * 512);
        for (int session = 1; !stop.load(); ++session) {
            kelvaro::testing::SetRunning(true);
            const int length = 512 * (20 + (session * 37) % 80);  // 10240 to 50688 frames
            for (int k = 0; k < length; k += 512) {
                for (int i = 0; i < 512; ++i)
                    frames[2 * i] = frames[2 * i + 1] = (session % 100) * kSessionStep + static_cast<float>(k + i);
                kelvaro::testing::AppendFrames(frames.data(), 512);
            }
            kelvaro::testing::SetRunning(false);
            sessions = session;
        }
    });
    auto oneSession = [&](const std::vector<float>& b) {
        for (size_t i = 1; i < b.size(); ++i)
            if (b[i] != b[i - 1] + 1) return false;
        return true;
    };
    const ConcurrentReads reads = ReadConcurrently(0.0, oneSession);
    stop.store(true);
    writer.join();
    EXPECT_GT(sessions.load(), 2);
    EXPECT_GT(reads.blocks, 0);
    EXPECT_EQ(reads.rejected, 0);
}

// Readers on several threads against a writer far faster than real time:
// every block they get is whole and unbroken.
TEST_F(CapturePath, ConcurrentReadersNeverSeeATornBlock) {
    // A sawtooth whose samples count the frames: any seam shows as a step.
    auto sawtooth = [](int64_t k) { return static_cast<float>(k % 50000); };
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::vector<float> frames(2 * 1024);
        int64_t k = 0;
        while (!stop.load()) {
            for (int i = 0; i < 1024; ++i, ++k) frames[2 * i] = frames[2 * i + 1] = sawtooth(k);
            kelvaro::testing::AppendFrames(frames.data(), 1024);
        }
    });
    // Blocks hold the frames themselves: steps of exactly 1, except at the
    // wrap from 49999 to 0.
    auto unbroken = [](const std::vector<float>& b) {
        for (size_t i = 1; i < b.size(); ++i) {
            const bool step = b[i] == b[i - 1] + 1.0f;
            const bool wrap = b[i - 1] == 49999.0f && b[i] == 0.0f;
            if (!step && !wrap) return false;
        }
        return true;
    };
    std::thread slopes([&] {
        for (int i = 0; i < 2000; ++i) {
            SetLeftSignalSlope(i % 2 == 0);
            SetRightSignalSlope(i % 3 == 0);
        }
    });
    const ConcurrentReads reads = ReadConcurrently(20000.0, unbroken);
    slopes.join();
    stop.store(true);
    writer.join();
    EXPECT_GT(reads.blocks, 0);
    EXPECT_EQ(reads.rejected, 0);
}

}  // namespace
