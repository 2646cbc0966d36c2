// Capture through PortAudio from a file-backed ALSA device playing two known
// tones in real time: the engine must deliver them, trigger-aligned.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AlsaTestDevice.h"
#include "CaptureCheck.h"
#include "contracts/DataContracts.h"
#include "kelvaro/CaptureFeed.h"
#include "kelvaro/Kelvaro.h"

namespace {

using capturecheck::Read;

const alsatest::Tone kLeft{0.5, 64};     // 1500 Hz
const alsatest::Tone kRight{0.25, 160};  // 600 Hz

class ToneCapture : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Before anything in this process touches PortAudio or ALSA.
        device = new alsatest::PacedToneDevice("alsa-tones", kLeft, kRight, 20.0);
        // An AC-3 encoder among the configured devices, as the ALSA plugins'
        // own configuration defines one (it can only play).
        std::ofstream(device->home + "/.asoundrc", std::ios::app) << "pcm.test_ac3 { type a52 card 0 }\n";
    }
    static void TearDownTestSuite() {
        Shutdown();
        delete device;
        device = nullptr;
    }

    // Waits (bounded) for `ready` to hold, trying every 10 ms.
    template <typename Ready>
    static bool Within(std::chrono::milliseconds limit, Ready ready) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!ready()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    static alsatest::PacedToneDevice* device;
};

alsatest::PacedToneDevice* ToneCapture::device = nullptr;

TEST_F(ToneCapture, DeliversBothTonesTriggerAlignedOnEachChannelsSlope) {
    ASSERT_TRUE(Initialize());
    EXPECT_TRUE(Initialize());  // already running: nothing new opened

    SetLeftSignalSlope(true);
    SetRightSignalSlope(false);
    const float leftLevel = 0.2f;
    const float rightLevel = -0.1f;
    // Let the trigger window fill (block plus a quarter second).
    ASSERT_TRUE(Within(std::chrono::seconds(10), [] { return !Read(GetSpectrumLeftSamples(60000)).empty(); }));

    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        DataRequest leftRequest(0.005, leftLevel);
        DataRequest rightRequest(0.001, rightLevel);
        const std::vector<float> left = Read(GetSignalLeftSamples(&leftRequest));
        const std::vector<float> right = Read(GetSignalRightSamples(&rightRequest));
        ASSERT_EQ(left.size(), 480u);
        ASSERT_EQ(right.size(), 96u);

        const int leftPhase = alsatest::PhaseOf(left, kLeft);
        const int rightPhase = alsatest::PhaseOf(right, kRight);
        ASSERT_GE(leftPhase, 0) << "left block is not the left tone as captured";
        ASSERT_GE(rightPhase, 0) << "right block is not the right tone as captured";
        // Each starts at the first sample at or beyond its level after the
        // crossing in its direction.
        EXPECT_LT(alsatest::ToneValue(kLeft, leftPhase - 1), leftLevel);
        EXPECT_GE(alsatest::ToneValue(kLeft, leftPhase), leftLevel);
        EXPECT_GT(alsatest::ToneValue(kRight, rightPhase - 1), rightLevel);
        EXPECT_LE(alsatest::ToneValue(kRight, rightPhase), rightLevel);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The stream delivers in periods of 2.5 ms over a buffer of about 0.05 s:
// the screen can show a sample only once it has arrived, and a sound server
// sends it in chunks that follow the buffer.
TEST_F(ToneCapture, StreamDeliversInSmallPeriodsOverAShortBuffer) {
    ASSERT_TRUE(Initialize());
    const kelvaro::testing::StreamDelivery delivery = kelvaro::testing::CurrentDelivery();
    EXPECT_EQ(delivery.framesPerCallback, 240u);
    EXPECT_GE(delivery.inputLatency, 0.025);
    EXPECT_LE(delivery.inputLatency, 0.07);
}

TEST_F(ToneCapture, SpectrumBlocksAreUnbrokenStretchesOfEachTone) {
    ASSERT_TRUE(Initialize());
    std::vector<float> left, right;
    ASSERT_TRUE(Within(std::chrono::seconds(10), [&] {
        left = Read(GetSpectrumLeftSamples(16384));
        return !left.empty();
    }));
    ASSERT_TRUE(Within(std::chrono::seconds(10), [&] {
        right = Read(GetSpectrumRightSamples(16384));
        return !right.empty();
    }));
    ASSERT_EQ(left.size(), 16384u);
    ASSERT_EQ(right.size(), 16384u);
    EXPECT_GE(alsatest::PhaseOf(left, kLeft), 0);
    EXPECT_GE(alsatest::PhaseOf(right, kRight), 0);
}

TEST_F(ToneCapture, ShutdownStopsDeliveryAndInitializeStartsAgain) {
    ASSERT_TRUE(Initialize());
    Shutdown();
    DataRequest request(0.001, 0.0);
    EXPECT_EQ(GetSignalLeftSamples(&request), nullptr);
    EXPECT_EQ(GetSpectrumRightSamples(16384), nullptr);
    Shutdown();  // twice is harmless

    ASSERT_TRUE(Initialize());
    std::vector<float> block;
    ASSERT_TRUE(Within(std::chrono::seconds(10), [&] {
        DataRequest again(0.001, 0.0);
        block = Read(GetSignalLeftSamples(&again));
        return block.size() == 96u;
    }));
    EXPECT_GE(PhaseOf(block, kLeft), 0);
}

// Listing the devices opens every configured one; opening the AC-3 encoder
// maps libavcodec and the codec libraries behind it (about 18 MiB resident)
// for a device that cannot capture.
TEST_F(ToneCapture, OpeningTheDeviceLoadsNoPlaybackOnlyEncoder) {
    ASSERT_TRUE(Initialize());
    std::ifstream file("/proc/self/maps");
    const std::string maps{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_NE(maps.find("libportaudio"), std::string::npos);
    EXPECT_EQ(maps.find("libasound_module_pcm_a52"), std::string::npos);
    EXPECT_EQ(maps.find("libavcodec"), std::string::npos);

    DataRequest request(0.001, 0.0);
    std::vector<float> block;
    ASSERT_TRUE(Within(std::chrono::seconds(10), [&] {
        block = Read(GetSignalLeftSamples(&request));
        return block.size() == 96u;
    }));
    EXPECT_GE(PhaseOf(block, kLeft), 0);
}

}  // namespace
