// Capture through PortAudio from an unpaced file-backed ALSA device: the
// frames arrive hundreds of times faster than real time (and, past the end of
// the file, as repeats of stale device buffers). The engine must keep handing
// out whole, sane blocks without stalling or crashing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "AlsaTestDevice.h"
#include "contracts/DataContracts.h"
#include "kelvaro/Kelvaro.h"

namespace {

const alsatest::Tone kLeft{0.5, 64};
const alsatest::Tone kRight{0.25, 160};

class Flood : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Before anything in this process touches PortAudio or ALSA.
        home = alsatest::MakeTempHome("alsa-flood");
        alsatest::WriteToneDevice(home, kLeft, kRight, 5.0, /*paced=*/false);
        alsatest::UseHome(home);
    }
    static void TearDownTestSuite() {
        Shutdown();
        alsatest::RemoveTempHome(home);
    }
    static std::string home;
};

std::string Flood::home;

// Every value lies within the tone's amplitude, and the block is whole.
void ExpectSane(IDataResponse* block, int size, double amplitude) {
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size(), size);
    for (int i = 0; i < block->size(); ++i) {
        const double v = (*block)[i];
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_LE(std::fabs(v), amplitude + 1e-6);
    }
    block->Destroy();
}

TEST_F(Flood, BlocksStayWholeWhileFramesArriveFasterThanRealTime) {
    ASSERT_TRUE(Initialize());
    // The stream outruns real time at once: a quarter second is held within
    // a few milliseconds.
    const auto start = std::chrono::steady_clock::now();
    int spectra = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(600)) {
        DataRequest left(0.25, 0.1), right(0.001, -0.05);
        IDataResponse* l = GetSignalLeftSamples(&left);
        IDataResponse* r = GetSignalRightSamples(&right);
        if (l == nullptr || l->size() < 24000) {  // no frames yet, or still filling
            if (l != nullptr) l->Destroy();
            if (r != nullptr) r->Destroy();
            continue;
        }
        ExpectSane(l, 24000, kLeft.amplitude);
        ExpectSane(r, 96, kRight.amplitude);
        if (IDataResponse* s = GetSpectrumLeftSamples(16384)) {
            ExpectSane(s, 16384, kLeft.amplitude);
            ++spectra;
        }
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(spectra, 0);
    EXPECT_TRUE(Initialize());
    Shutdown();
    DataRequest request(0.001, 0.0);
    EXPECT_EQ(GetSignalLeftSamples(&request), nullptr);
}

}  // namespace
