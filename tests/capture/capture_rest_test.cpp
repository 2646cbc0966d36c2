// A rest of the capture (RestCapture) through PortAudio from a private
// PulseAudio server: while it rests every request gets null and the stream
// is neither reopened nor taken for lost, however long the rest lasts
// beyond the supervisor's stall limit; when it ends, the same stream starts
// again and the blocks hold only what was played after it (the tone changed
// during the rest). Prints how long the first block and the new tone took.
// A device lost during a rest (the server killed, back with another tone) is
// opened again when the rest ends. Every wait is for a condition, with
// deadlines far beyond what a loaded machine needs.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "AlsaTestDevice.h"
#include "CaptureCheck.h"
#include "PulseTestDevice.h"
#include "contracts/DataContracts.h"
#include "kelvaro/Kelvaro.h"

namespace {

using capturecheck::Clock;
using capturecheck::OnlyCyclesOf;
using capturecheck::Read;
using capturecheck::Until;

constexpr int kToneA = 1000;  // 96 frames per cycle
constexpr int kToneB = 3000;  // 32 frames per cycle

int NullsOfAll() {
    DataRequest wide(0.01, 0.0);
    IDataResponse* blocks[] = {GetSignalLeftSamples(&wide), GetSignalRightSamples(&wide),
                               GetSpectrumLeftSamples(16384), GetSpectrumRightSamples(16384)};
    int nulls = 0;
    for (IDataResponse* block : blocks) {
        if (block == nullptr) ++nulls;
        else block->Destroy();
    }
    return nulls;
}

class CaptureRest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Before anything in this process touches PortAudio or ALSA.
        dir = new std::string(alsatest::MakeTempHome("pulse-rest"));
        pulse = new pulsetest::PulseDevice(PULSE_SCRIPT, *dir);
    }
    static void TearDownTestSuite() {
        Shutdown();
        delete pulse;
        pulse = nullptr;
        alsatest::RemoveTempHome(*dir);
        delete dir;
        dir = nullptr;
    }
    // Starts the server playing tone A and the engine capturing it.
    static void CaptureToneA() {
        ASSERT_TRUE(pulse->Run("pulse_start"));
        ASSERT_TRUE(pulse->Run("pulse_play " + std::to_string(kToneA) + " 0.5"));
        ASSERT_TRUE(Initialize());
        ASSERT_GE(Until(std::chrono::seconds(30),
                        [] {
                            DataRequest request(0.01, 0.0);
                            return OnlyCyclesOf(Read(GetSignalLeftSamples(&request)), kToneA);
                        }),
                  0)
            << "tone A never arrived";
    }
    // Waits for a block with tone B and none with tone A until then; the
    // seconds to the first block and to tone B.
    static void UntilToneB(double& firstBlock, double& toneB) {
        const auto from = Clock::now();
        bool oldTone = false;
        firstBlock = toneB = -1;
        while (Clock::now() - from < std::chrono::seconds(30) && toneB < 0) {
            DataRequest request(0.01, 0.0);
            const std::vector<float> signal = Read(GetSignalLeftSamples(&request));
            const double now = std::chrono::duration<double>(Clock::now() - from).count();
            if (!signal.empty() && firstBlock < 0) firstBlock = now;
            if (!signal.empty() && OnlyCyclesOf(signal, kToneA)) oldTone = true;
            if (OnlyCyclesOf(signal, kToneB)) toneB = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(oldTone) << "a block after the rest held the tone from before it";
        EXPECT_GE(toneB, 0) << "tone B never arrived after the rest";
    }

    static std::string* dir;
    static pulsetest::PulseDevice* pulse;
};

std::string* CaptureRest::dir = nullptr;
pulsetest::PulseDevice* CaptureRest::pulse = nullptr;

TEST_F(CaptureRest, ARestStopsTheBlocksWithoutAReopenAndItsEndBringsTheNewSound) {
    ASSERT_TRUE(pulse->Run("pulse_tone " + std::to_string(kToneB) + " 0.5 >/dev/null"));
    CaptureToneA();
    const unsigned long opened = kelvaro::testing::StreamsOpened();

    RestCapture(true);
    EXPECT_GE(Until(std::chrono::seconds(10), [] { return NullsOfAll() == 4; }), 0)
        << "blocks still delivered while resting";
    // Four times the stall limit, longer than a reopening try's interval.
    ASSERT_TRUE(pulse->Run("pulse_play " + std::to_string(kToneB) + " 0.5"));
    const auto rest = Clock::now();
    int delivered = 0;
    while (Clock::now() - rest < std::chrono::milliseconds(2000)) {
        delivered += 4 - NullsOfAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(kelvaro::testing::StreamsOpened(), opened) << "the resting stream was reopened";

    RestCapture(false);
    // The rest's end starts the same stream again as one new session: the
    // count read as soon as the supervisor's thread has moved it.
    ASSERT_GE(Until(std::chrono::seconds(10), [&] { return kelvaro::testing::StreamsOpened() != opened; }), 0)
        << "the rest did not end";
    EXPECT_EQ(kelvaro::testing::StreamsOpened(), opened + 1);
    double firstBlock = -1, toneB = -1;
    UntilToneB(firstBlock, toneB);
    std::printf("rest ended -> first block %.3f s -> the new tone %.3f s\n", firstBlock, toneB);
    RecordProperty("first_block_after_rest_ms", std::to_string(static_cast<int>(firstBlock * 1000)));
    Shutdown();
}

TEST_F(CaptureRest, ADeviceLostDuringARestIsOpenedAgainWhenTheRestEnds) {
    CaptureToneA();
    RestCapture(true);
    ASSERT_GE(Until(std::chrono::seconds(10), [] { return NullsOfAll() == 4; }), 0)
        << "blocks still delivered while resting";
    // The server dies while the stream rests and comes back with tone B,
    // delivering (its null sink can hold back its first samples for 2 s).
    ASSERT_TRUE(pulse->Run("pulse_kill"));
    ASSERT_TRUE(pulse->Run("pulse_start"));
    ASSERT_TRUE(pulse->Run("pulse_play " + std::to_string(kToneB) + " 0.5"));
    ASSERT_TRUE(pulse->Run("pulse_wait_signal"));
    EXPECT_EQ(NullsOfAll(), 4) << "blocks delivered while resting";

    RestCapture(false);
    double firstBlock = -1, toneB = -1;
    UntilToneB(firstBlock, toneB);
    std::printf("rest ended over a lost device -> first block %.3f s -> the new tone %.3f s\n", firstBlock, toneB);
    Shutdown();
}

}  // namespace
