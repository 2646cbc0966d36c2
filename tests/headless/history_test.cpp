// The capture history's protocol on its own: what the writer appends is what
// readers copy, a copy the writer may have overrun says so, sessions mark
// stale frames, and a reader's kept window follows the ring.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "kelvaro/History.h"

namespace {

using kelvaro::History;

// Sample values that name their frame: exact in float, different per channel.
float LeftAt(uint64_t position) { return static_cast<float>(position % 1000003); }
float RightAt(uint64_t position) { return -static_cast<float>(position % 999983) - 0.5f; }

// Appends frames [from, from + count) as the device would deliver them.
void AppendPositions(History& history, uint64_t from, unsigned long count) {
    std::vector<float> frames(2 * count);
    for (unsigned long i = 0; i < count; ++i) {
        frames[2 * i] = LeftAt(from + i);
        frames[2 * i + 1] = RightAt(from + i);
    }
    history.Append(frames.data(), count);
}

// Copies [end - n, end) of both channels and checks each value against its
// frame; the first mismatch is reported.
::testing::AssertionResult CopiesExactly(const History& history, uint64_t end, int n) {
    std::vector<float> out(static_cast<size_t>(n));
    for (int channel = 0; channel < 2; ++channel) {
        if (!history.Copy(channel, end, n, out.data()))
            return ::testing::AssertionFailure() << "channel " << channel << ": copy reported overrun";
        for (int i = 0; i < n; ++i) {
            const uint64_t position = end - static_cast<uint64_t>(n) + static_cast<uint64_t>(i);
            const float expected = channel == 0 ? LeftAt(position) : RightAt(position);
            if (out[static_cast<size_t>(i)] != expected)
                return ::testing::AssertionFailure() << "channel " << channel << ", frame " << position << ": "
                                                     << out[static_cast<size_t>(i)] << " instead of " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

constexpr uint64_t kRing = History::kRingFrames;

TEST(History, CopiesWhatWasAppendedAcrossTheRingsWrap) {
    struct Case {
        const char* name;
        std::vector<unsigned long> appends;  // successive Append() sizes
        int copied;                          // frames copied, the newest
    };
    const Case cases[] = {
        {"one short append", {1000}, 1000},
        {"part of many appends", {240, 240, 240, 240}, 700},
        {"the whole ring, exactly filled", {unsigned(kRing)}, int(kRing)},
        {"a window across the wrap", {unsigned(kRing) - 100, 300}, 1000},
        {"the whole ring after wrapping", {unsigned(kRing) / 3, unsigned(kRing)}, int(kRing)},
        {"one append longer than the ring keeps its newest frames", {unsigned(kRing) + 5000}, int(kRing)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_unique<History>();
        uint64_t at = 0;
        for (unsigned long n : c.appends) {
            AppendPositions(*history, at, n);
            at += n;
        }
        EXPECT_EQ(history->Published(), at);
        EXPECT_TRUE(CopiesExactly(*history, at, c.copied));
    }
}

TEST(History, NullAppendsSilence) {
    auto history = std::make_unique<History>();
    AppendPositions(*history, 0, 10);
    history->Append(nullptr, 5);
    float out[5];
    for (int channel = 0; channel < 2; ++channel) {
        ASSERT_TRUE(history->Copy(channel, 15, 5, out));
        for (float v : out) EXPECT_EQ(v, 0.0f);
    }
}

// Frames older than a ring behind what the writer has claimed are gone, and
// the copy says so; a copy that reaches exactly a ring back is still good.
TEST(History, ACopyOfOverwrittenFramesFails) {
    auto history = std::make_unique<History>();
    AppendPositions(*history, 0, unsigned(kRing) + 1000);
    const uint64_t end = kRing + 1000;
    std::vector<float> out(kRing);
    struct Case {
        uint64_t copyEnd;
        int n;
        bool good;
    };
    const Case cases[] = {
        {end, int(kRing), true},                            // the whole ring, the oldest frame still held
        {2000, 1000, true},                                 // the ring's oldest 1000 frames
        {1999, 1000, false},                                // reaches one overwritten frame
        {end - 1, int(kRing), false}, {1000, 1000, false},  // long overwritten
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "copy of " << c.n << " ending at " << c.copyEnd);
        EXPECT_EQ(history->Copy(0, c.copyEnd, c.n, out.data()), c.good);
    }
}

TEST(History, SessionsMarkFramesStaleAndEndCopies) {
    auto history = std::make_unique<History>();
    EXPECT_FALSE(history->Running());
    history->BeginSession();
    history->SetRunning(true);
    AppendPositions(*history, 0, 500);
    History::Mark first = history->Latest();
    EXPECT_EQ(first.end, 500u);
    EXPECT_EQ(first.Held(), 500u);
    EXPECT_TRUE(history->SessionStill(first.session));

    // A reopened stream: what was held is stale, a copy of the old session
    // is no longer handed out.
    history->SetRunning(false);
    EXPECT_FALSE(history->SessionStill(first.session));
    history->BeginSession();
    history->SetRunning(true);
    History::Mark second = history->Latest();
    EXPECT_EQ(second.Held(), 0u);
    EXPECT_FALSE(history->SessionStill(first.session));
    AppendPositions(*history, 500, 240);
    second = history->Latest();
    EXPECT_EQ(second.Held(), 240u);
    EXPECT_TRUE(history->SessionStill(second.session));
    EXPECT_TRUE(CopiesExactly(*history, second.end, 240));
}

// A reader's kept window must equal a fresh copy whatever moved in between:
// a little, more than the window, nothing, a larger window, another session.
TEST(History, ReadRecentEqualsAFreshCopy) {
    auto history = std::make_unique<History>();
    uint64_t at = 0;
    AppendPositions(*history, at, 50000);
    at += 50000;
    kelvaro::RecentFrames recent;
    struct Step {
        const char* name;
        unsigned long appended;
        int n;
        uint64_t session;
    };
    const Step steps[] = {
        {"first read", 0, 20000, 0},
        {"a few frames later", 4800, 20000, 0},
        {"nothing new", 0, 20000, 0},
        {"a larger window", 240, 30000, 0},
        {"a smaller window", 1000, 5000, 0},
        {"more than the window later", 9000, 5000, 0},
        {"across the ring's wrap", unsigned(kRing) - 5000, 24000, 0},
        {"another session", 100, 24000, 7},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        AppendPositions(*history, at, s.appended);
        at += s.appended;
        ASSERT_TRUE(kelvaro::ReadRecent(*history, 1, at, s.session, s.n, recent));
        EXPECT_EQ(recent.count, s.n);
        EXPECT_EQ(recent.end, at);
        for (int i = 0; i < s.n; ++i) {
            const uint64_t position = at - static_cast<uint64_t>(s.n) + static_cast<uint64_t>(i);
            ASSERT_EQ(recent.samples[static_cast<size_t>(i)], RightAt(position)) << "frame " << position;
        }
    }
}

// The writer laps the ring while readers copy: every copy that reports
// success holds exactly the frames it asked for, never a mix of laps.
TEST(History, ConcurrentCopiesThatSucceedAreNeverTorn) {
    auto history = std::make_unique<History>();
    constexpr uint64_t kTotal = uint64_t(3) << 20;  // 12 laps of the ring
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Sizes from a device callback to more than a lap at once.
        const unsigned long sizes[] = {240, 70000, 4096, 300000, 131072};
        uint64_t at = 0;
        std::vector<float> frames;
        for (int k = 0; at < kTotal; ++k) {
            const unsigned long n = sizes[k % 5];
            frames.resize(2 * n);
            for (unsigned long i = 0; i < n; ++i) {
                frames[2 * i] = LeftAt(at + i);
                frames[2 * i + 1] = RightAt(at + i);
            }
            history->Append(frames.data(), n);
            at += n;
        }
        done.store(true);
    });
    std::atomic<int> torn{0}, good{0};
    auto reader = [&](int channel, int n) {
        std::vector<float> out(static_cast<size_t>(n));
        while (!done.load()) {
            const uint64_t end = history->Published();
            if (end < uint64_t(n)) continue;
            if (!history->Copy(channel, end, n, out.data())) continue;
            good.fetch_add(1);
            for (int i = 0; i < n; ++i) {
                const uint64_t position = end - static_cast<uint64_t>(n) + static_cast<uint64_t>(i);
                if (out[static_cast<size_t>(i)] != (channel == 0 ? LeftAt(position) : RightAt(position))) {
                    torn.fetch_add(1);
                    break;
                }
            }
        }
    };
    std::thread small(reader, 0, 16384);
    std::thread large(reader, 1, int(kRing) - 1000);
    writer.join();
    small.join();
    large.join();
    EXPECT_EQ(torn.load(), 0) << "of " << good.load() << " successful copies";
    // With the writer gone every copy succeeds.
    EXPECT_TRUE(CopiesExactly(*history, history->Published(), int(kRing)));
}

}  // namespace
