// Capture through PortAudio from a private PulseAudio server (ALSA's pulse
// plugin) that is killed mid-stream and comes back playing another tone: the
// engine gives null blocks while the device is gone, picks the device up again
// by itself and then delivers the new tone only; after Shutdown() no thread,
// descriptor or server-side stream of the capture is left.
#include <gtest/gtest.h>

#include <algorithm>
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
using capturecheck::CycleLengths;
using capturecheck::OnlyCyclesOf;
using capturecheck::Descriptors;
using capturecheck::Read;
using capturecheck::Until;
using capturecheck::UntilReopened;

// Tones played into the sink (both channels), as periods of the 96000 Hz capture.
constexpr int kToneA = 1000;  // 96 frames per cycle
constexpr int kToneB = 3000;  // 32 frames per cycle

bool HasCycleOf(const std::vector<float>& block, int frequency) {
    const double frames = 96000.0 / frequency;
    for (int n : CycleLengths(block))
        if (std::fabs(n - frames) <= frames * 0.1) return true;
    return false;
}

// One look at every kind of block the engine hands out.
struct Blocks {
    std::vector<std::vector<float>> got;  // the non-null ones
    int nulls = 0;
};
Blocks TakeAll() {
    Blocks b;
    DataRequest wide(0.01, 0.0);  // several cycles of either tone
    IDataResponse* blocks[] = {GetSignalLeftSamples(&wide), GetSignalRightSamples(&wide), GetSpectrumLeftSamples(16384),
                               GetSpectrumRightSamples(16384)};
    for (IDataResponse* block : blocks) {
        if (block == nullptr)
            ++b.nulls;
        else
            b.got.push_back(Read(block));
    }
    return b;
}

class DeviceLoss : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Before anything in this process touches PortAudio or ALSA.
        dir = new std::string(alsatest::MakeTempHome("pulse-loss"));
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

    static std::string* dir;
    static pulsetest::PulseDevice* pulse;
};

std::string* DeviceLoss::dir = nullptr;
pulsetest::PulseDevice* DeviceLoss::pulse = nullptr;

TEST_F(DeviceLoss, ServerKilledAndBackWithAnotherToneIsPickedUpAgain) {
    const capturecheck::ThreadLeakCheck threads;
    const int descriptorsBefore = Descriptors();

    ASSERT_TRUE(pulse->Run("pulse_tone " + std::to_string(kToneB) + " 0.5 >/dev/null"));
    ASSERT_TRUE(pulse->Run("pulse_start"));
    ASSERT_TRUE(pulse->Run("pulse_play " + std::to_string(kToneA) + " 0.5"));
    ASSERT_TRUE(Initialize());
    ASSERT_GE(Until(std::chrono::seconds(5),
                    [] {
                        DataRequest request(0.01, 0.0);
                        return OnlyCyclesOf(Read(GetSignalLeftSamples(&request)), kToneA) &&
                               !Read(GetSpectrumRightSamples(16384)).empty();
                    }),
              0)
        << "tone A never arrived";

    // The server dies: within a second every request gets null, and keeps
    // getting null while the engine tries again (two tries at least).
    ASSERT_TRUE(pulse->Run("pulse_kill"));
    const double lost = Until(std::chrono::seconds(2), [] { return TakeAll().nulls == 4; });
    ASSERT_GE(lost, 0) << "blocks still delivered after the server died";
    const unsigned long streamsBefore = kelvaro::testing::StreamsOpened();
    const auto gone = Clock::now();
    int deliveredWhileGone = 0;
    while (Clock::now() - gone < std::chrono::milliseconds(2500)) {
        deliveredWhileGone += static_cast<int>(TakeAll().got.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(deliveredWhileGone, 0);

    // The server comes back playing tone B. Its null sink delivers its first
    // samples up to 2 s after it answers (see pulse_wait_signal): the device
    // is back when a new capture client gets samples from it.
    ASSERT_TRUE(pulse->Run("pulse_start"));
    const auto answers = Clock::now();
    ASSERT_TRUE(pulse->Run("pulse_play " + std::to_string(kToneB) + " 0.5"));
    ASSERT_TRUE(pulse->Run("pulse_wait_signal"));
    const auto delivers = Clock::now();
    // The engine opens the device again (no budget: PortAudio's probing).
    const double reopened = UntilReopened(streamsBefore, std::chrono::seconds(30));
    ASSERT_GE(reopened, 0) << "the engine did not open the device again";
    const auto back = Clock::now();
    double firstBlock = -1, toneB = -1;
    bool signalB = false, spectrumB = false;
    int withToneA = 0;
    while (Clock::now() - back < std::chrono::milliseconds(3000)) {
        DataRequest request(0.01, 0.0);
        const std::vector<float> signal = Read(GetSignalRightSamples(&request));
        const std::vector<float> spectrum = Read(GetSpectrumLeftSamples(16384));
        const double now = std::chrono::duration<double>(Clock::now() - back).count();
        for (const std::vector<float>* block : {&signal, &spectrum}) {
            if (block->empty()) continue;
            if (firstBlock < 0) firstBlock = now;
            if (HasCycleOf(*block, kToneA)) ++withToneA;
        }
        signalB = signalB || OnlyCyclesOf(signal, kToneB);
        spectrumB = spectrumB || OnlyCyclesOf(spectrum, kToneB);
        if (toneB < 0 && signalB && spectrumB) toneB = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(withToneA, 0) << "a block after the return held the old tone";
    EXPECT_GE(toneB, 0) << "tone B never arrived";
    EXPECT_LE(toneB, 2.0) << "tone B took too long after the engine opened the device again";
    const double waited = std::chrono::duration<double>(delivers - answers).count();
    std::printf(
        "loss noticed after %.3f s; server answers -> device delivers %.3f s -> engine's stream open %.3f s "
        "-> first block %.3f s, -> tone B on signal and spectrum %.3f s\n",
        lost, waited, reopened, firstBlock, toneB);
    RecordProperty("loss_noticed_ms", std::to_string(static_cast<int>(lost * 1000)));
    RecordProperty("first_block_after_return_ms", std::to_string(static_cast<int>(firstBlock * 1000)));
    RecordProperty("tone_b_after_return_ms", std::to_string(static_cast<int>(toneB * 1000)));

    // Shutdown leaves nothing behind: no thread, no descriptor, no stream on
    // the server.
    Shutdown();
    EXPECT_EQ(TakeAll().nulls, 4);
    EXPECT_TRUE(threads.NoneLeft());
    EXPECT_EQ(Descriptors(), descriptorsBefore);
    EXPECT_GE(Until(std::chrono::seconds(2),
                    [] {
                        FILE* p = popen("pactl list short source-outputs 2>/dev/null | wc -l", "r");
                        int n = -1;
                        if (p != nullptr) {
                            if (std::fscanf(p, "%d", &n) != 1) n = -1;
                            pclose(p);
                        }
                        return n == 0;
                    }),
              0)
        << "the server still has a capture stream";
}

}  // namespace
