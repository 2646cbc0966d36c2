// Capture through PortAudio when the default capture device cannot be opened.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "AlsaTestDevice.h"
#include "contracts/DataContracts.h"
#include "kelvaro/Kelvaro.h"

namespace {

class MissingDevice : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Before anything in this process touches PortAudio or ALSA.
        home = alsatest::MakeTempHome("alsa-missing");
        alsatest::WriteMissingDevice(home);
        alsatest::UseHome(home);
    }
    static void TearDownTestSuite() { alsatest::RemoveTempHome(home); }
    static std::string home;
};

std::string MissingDevice::home;

// Drops the warning of ALSA's JACK plugin about a client name longer than
// JACK allows: the plugin prints it with fprintf whatever handler is set, and
// only because this test's executable has a long name (the plugin builds the
// client name from it; "oscilloscope" is short enough, see tests/e2e).
std::string WithoutLongNameWarnings(const std::string& text) {
    std::string kept, line;
    std::istringstream lines(text);
    while (std::getline(lines, line))
        if (line.rfind("snd_pcm_jack_open: WARNING: JACK client name", 0) != 0) kept += line + "\n";
    return kept;
}

// First in this process, so it also covers the very first PortAudio start.
// ALSA and JACK report every failed probe on stderr unless the engine keeps
// them quiet, including when PortAudio starts again after Shutdown().
TEST_F(MissingDevice, StartsAndStopsWithoutPrintingAnything) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool first = Initialize();
    const bool second = Initialize();
    Shutdown();
    const bool third = Initialize();
    Shutdown();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(first || second || third);
    EXPECT_EQ(out, "");
    EXPECT_EQ(WithoutLongNameWarnings(err), "");
}

TEST_F(MissingDevice, InitializeFailsEveryTimeAndDeliversNothing) {
    EXPECT_FALSE(Initialize());
    EXPECT_FALSE(Initialize());  // tries again, fails again, no crash

    DataRequest request(0.001, 0.0);
    EXPECT_EQ(GetSignalLeftSamples(&request), nullptr);
    EXPECT_EQ(GetSignalRightSamples(&request), nullptr);
    EXPECT_EQ(GetSpectrumLeftSamples(16384), nullptr);
    EXPECT_EQ(GetSpectrumRightSamples(16384), nullptr);
    SetLeftSignalSlope(false);
    SetRightSignalSlope(false);

    Shutdown();
    Shutdown();
    EXPECT_FALSE(Initialize());
    Shutdown();
}

}  // namespace
