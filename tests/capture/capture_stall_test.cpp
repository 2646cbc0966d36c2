// Capture through PortAudio from a file-backed ALSA device whose frames stop
// without any error (its real-time drain holds, so the device's writes block):
// the engine notices the standstill, gives null blocks, reopens the device by
// itself, and once frames flow again hands out blocks of the new stream only.
// The same device can also go away (its file removed: it cannot be opened)
// and come back with another tone, which arrives at once when it is back, so
// the engine's own recovery time shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "AlsaTestDevice.h"
#include "CaptureCheck.h"
#include "contracts/DataContracts.h"
#include "kelvaro/Kelvaro.h"

namespace {

using capturecheck::Clock;
using capturecheck::Read;
using capturecheck::Until;
using capturecheck::UntilReopened;

const alsatest::Tone kLeft{0.5, 64};
const alsatest::Tone kRight{0.25, 160};
// The tones of the device when it comes back.
const alsatest::Tone kLeftB{0.5, 40};
const alsatest::Tone kRightB{0.25, 100};

// True when `block` is an unbroken stretch of `tone` (at any phase). A block
// that joined the end of one stream to the start of the next (which restarts
// the device's file at frame 0) would break the phase.
bool Unbroken(const std::vector<float>& block, const alsatest::Tone& tone) {
    return alsatest::PhaseOf(block, tone) >= 0;
}

class StalledDevice : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Before anything in this process touches PortAudio or ALSA.
        device = new alsatest::PacedToneDevice("alsa-stall", kLeft, kRight, 20.0);
    }
    static void TearDownTestSuite() {
        Shutdown();
        delete device;
        device = nullptr;
    }

    // Signal and spectrum blocks of both channels: how many were null, and
    // whether all the others were unbroken stretches of their tone.
    struct Look {
        int nulls = 0;
        bool unbroken = true;
    };
    static Look TakeAll(const alsatest::Tone& left = kLeft, const alsatest::Tone& right = kRight) {
        Look look;
        DataRequest request(0.005, 0.1);
        const std::vector<float> blocks[] = {Read(GetSignalLeftSamples(&request)),
                                             Read(GetSignalRightSamples(&request)), Read(GetSpectrumLeftSamples(16384)),
                                             Read(GetSpectrumRightSamples(16384))};
        for (int i = 0; i < 4; ++i) {
            if (blocks[i].empty())
                ++look.nulls;
            else if (!Unbroken(blocks[i], i % 2 == 0 ? left : right))
                look.unbroken = false;
        }
        return look;
    }

    static alsatest::PacedToneDevice* device;
};

alsatest::PacedToneDevice* StalledDevice::device = nullptr;

TEST_F(StalledDevice, FramesThatStopAreNoticedAndTheDeviceIsReopened) {
    const capturecheck::ThreadLeakCheck threads;
    const int descriptorsBefore = capturecheck::Descriptors();
    ASSERT_TRUE(Initialize());
    ASSERT_GE(Until(std::chrono::seconds(10), [] { return TakeAll().nulls == 0; }), 0) << "no capture";

    // The frames stop: within 1.5 s (500 ms standstill, the pipe's fill and
    // the supervisor's look interval) every request gets null.
    // (Counted before the stall: the engine's lock is held while it waits for
    // the stuck callback.)
    const unsigned long streamsBefore = kelvaro::testing::StreamsOpened();
    device->drain->Hold(true);
    const double noticed = Until(std::chrono::milliseconds(1500), [] { return TakeAll().nulls == 4; });
    ASSERT_GE(noticed, 0) << "the standstill was not noticed";

    // Frames flow again: the stuck stream is closed and the device opened
    // again (no budget: PortAudio's probing); from then blocks come back
    // within 2 s, each from one stream.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    device->drain->Hold(false);
    const double reopened = UntilReopened(streamsBefore, std::chrono::seconds(30));
    ASSERT_GE(reopened, 0) << "the device was not opened again";
    const auto back = Clock::now();
    double firstBlock = -1, allBack = -1;
    bool unbroken = true;
    while (Clock::now() - back < std::chrono::milliseconds(2500)) {
        const Look look = TakeAll();
        const double now = std::chrono::duration<double>(Clock::now() - back).count();
        unbroken = unbroken && look.unbroken;
        if (firstBlock < 0 && look.nulls < 4) firstBlock = now;
        if (allBack < 0 && look.nulls == 0) allBack = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(unbroken) << "a block joined two streams";
    EXPECT_GE(allBack, 0) << "capture did not come back";
    EXPECT_LE(allBack, 2.0);
    std::printf(
        "standstill noticed after %.3f s; frames again -> stream open again %.3f s -> first block %.3f s, -> "
        "signal and spectrum blocks of both channels %.3f s\n",
        noticed, reopened, firstBlock, allBack);
    RecordProperty("stall_noticed_ms", std::to_string(static_cast<int>(noticed * 1000)));
    RecordProperty("first_block_after_stall_ms", std::to_string(static_cast<int>(firstBlock * 1000)));

    Shutdown();
    EXPECT_EQ(TakeAll().nulls, 4);
    EXPECT_TRUE(threads.NoneLeft());
    // The drain closes its end of the device's pipe once it sees the end.
    EXPECT_GE(Until(std::chrono::seconds(1), [&] { return capturecheck::Descriptors() == descriptorsBefore; }), 0)
        << capturecheck::Descriptors() << " descriptors open, " << descriptorsBefore << " before";
}

}  // namespace

TEST_F(StalledDevice, DeviceGoneForAWhileComesBackWithAnotherTone) {
    const capturecheck::ThreadLeakCheck threads;
    const int descriptorsBefore = capturecheck::Descriptors();
    ASSERT_TRUE(Initialize());
    ASSERT_GE(Until(std::chrono::seconds(10), [] { return TakeAll().nulls == 0; }), 0) << "no capture";

    // The device stops, and cannot be opened any more: null blocks through
    // more than one try to reopen it. (The stalled stream's close waits for
    // its callback thread, stuck in the device's write, until the drain
    // reads again.)
    device->drain->Hold(true);
    ASSERT_GE(Until(std::chrono::milliseconds(1500), [] { return TakeAll().nulls == 4; }), 0);
    ASSERT_EQ(std::remove(alsatest::ToneFile(device->home).c_str()), 0);
    device->drain->Hold(false);
    const auto gone = Clock::now();
    int delivered = 0;
    while (Clock::now() - gone < std::chrono::milliseconds(2200)) {
        delivered += 4 - TakeAll().nulls;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(delivered, 0);
    // The engine is up, bringing the device back by itself: a call says so
    // (the program would otherwise take capture for off while blocks come).
    EXPECT_TRUE(Initialize());

    // Back with tone B, delivering at once: once the engine has opened it
    // again at its next try (no budget: PortAudio's probing), blocks of tone
    // B only (never A, never a join).
    const std::string next = alsatest::ToneFile(device->home) + ".next";
    alsatest::WriteToneFile(next, kLeftB, kRightB, 20.0);
    const unsigned long streamsBefore = kelvaro::testing::StreamsOpened();
    ASSERT_EQ(std::rename(next.c_str(), alsatest::ToneFile(device->home).c_str()), 0);
    const double reopened = UntilReopened(streamsBefore, std::chrono::seconds(30));
    ASSERT_GE(reopened, 0) << "the device was not opened again";
    const auto back = Clock::now();
    double firstBlock = -1, allBack = -1;
    bool onlyB = true;
    while (Clock::now() - back < std::chrono::milliseconds(2500)) {
        const Look look = TakeAll(kLeftB, kRightB);
        const double now = std::chrono::duration<double>(Clock::now() - back).count();
        onlyB = onlyB && look.unbroken;
        if (firstBlock < 0 && look.nulls < 4) firstBlock = now;
        if (allBack < 0 && look.nulls == 0) allBack = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(onlyB) << "a block after the return was not an unbroken stretch of tone B";
    EXPECT_GE(firstBlock, 0) << "the device was not opened again";
    EXPECT_GE(allBack, 0);
    EXPECT_LE(allBack, 2.0);
    std::printf(
        "device back -> stream open again %.3f s -> first block %.3f s, -> signal and spectrum blocks of both "
        "channels %.3f s\n",
        reopened, firstBlock, allBack);
    RecordProperty("first_block_after_return_ms", std::to_string(static_cast<int>(firstBlock * 1000)));

    Shutdown();
    EXPECT_EQ(TakeAll().nulls, 4);
    EXPECT_TRUE(threads.NoneLeft());
    EXPECT_GE(Until(std::chrono::seconds(1), [&] { return capturecheck::Descriptors() == descriptorsBefore; }), 0)
        << capturecheck::Descriptors() << " descriptors open, " << descriptorsBefore << " before";
}

// A call that fails leaves nothing running: the device that comes back later
// is not opened, no block comes, until a call succeeds.
TEST_F(StalledDevice, AFailingInitializeLeavesNothingThatCouldDeliver) {
    const capturecheck::ThreadLeakCheck threads;
    const std::string file = alsatest::ToneFile(device->home);
    const std::string aside = file + ".aside";
    ASSERT_EQ(std::rename(file.c_str(), aside.c_str()), 0);
    EXPECT_FALSE(Initialize());
    EXPECT_TRUE(threads.NoneLeft());

    ASSERT_EQ(std::rename(aside.c_str(), file.c_str()), 0);
    // Longer than a try's interval: a supervisor left running would have
    // opened the device again by then (it delivers at once).
    const auto back = Clock::now();
    int delivered = 0;
    while (Clock::now() - back < std::chrono::milliseconds(1500)) {
        delivered += 4 - TakeAll().nulls;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(threads.NoneLeft());

    ASSERT_TRUE(Initialize());
    EXPECT_GE(Until(std::chrono::seconds(10), [] { return TakeAll().nulls == 0; }), 0)
        << "no capture after a successful call";
    Shutdown();
}
