// Capture through PortAudio when the default capture device cannot be opened.
#include <gtest/gtest.h>

#include "AlsaTestDevice.h"
#include "contracts/DataContracts.h"
#include "kelvaro/Kelvaro.h"

namespace {

class MissingDevice : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Before anything in this process touches PortAudio or ALSA.
        home = alsatest::MakeTempHome("alsa-missing");
        alsatest::WriteMissingDevice(home);
        alsatest::UseHome(home);
    }
    static void TearDownTestSuite() { alsatest::RemoveTempHome(home); }
    static std::string home;
};

std::string MissingDevice::home;

TEST_F(MissingDevice, InitializeFailsEveryTimeAndDeliversNothing)
{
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
