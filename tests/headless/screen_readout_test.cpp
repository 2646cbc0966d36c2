// The figures of the readouts under the screen and the keyboard cursor's
// steps, for the mouse and the keyboard alike.
#include <gtest/gtest.h>

#include "acquisition/ScreenReadout.h"

namespace {

using screenreadout::Channel;

TEST(ScreenReadout, TimeAndVoltageAtAPoint) {
    struct Case {
        Channel channel;
        int x, y;
        const char *time, *volts;
    };
    const Case cases[] = {
        // 1 ms across 1340 px, half of it; 50 mV at half of 450 px.
        {{0.001, 0.05, 1340, 450, 225}, 670, 0, "0.50", "50.00"},
        {{0.001, 0.05, 1340, 450, 225}, 0, 300, "0.00", "-16.67"},
        {{0.001, 0.05, 1340, 450, 225}, 1339, 225, "1.00", "0.00"},
        // 250 ms, 0.5 V with the zero line moved 100 px up.
        {{0.25, 0.5, 1000, 450, 125}, 200, 25, "50.00", "222.22"},
        // Sizes not laid out yet: no figure from a division by zero.
        {{0.001, 0.05, 0, 1, 0}, 10, 10, "0.00", "0.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screenreadout::Format(screenreadout::TimeMs(c.channel, c.x)), c.time) << c.x;
        EXPECT_EQ(screenreadout::Format(screenreadout::VoltMv(c.channel, c.y)), c.volts) << c.y;
    }
}

TEST(ScreenReadout, CursorStepsByDivisionOrColumnAndStaysOnTheScreen) {
    struct Case {
        int x, direction;
        bool fine;
        int width, expected;
    };
    const Case cases[] = {
        {0, +1, false, 400, 50},   {50, +1, false, 400, 100}, {73, +1, false, 400, 100}, {73, -1, false, 400, 50},
        {50, -1, false, 400, 0},   {0, -1, false, 400, 0},    {380, +1, false, 400, 399}, {399, +1, false, 400, 399},
        {73, +1, true, 400, 74},   {73, -1, true, 400, 72},   {0, -1, true, 400, 0},      {399, +1, true, 400, 399},
        {10, +1, false, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenreadout::Step(c.x, c.direction, c.fine, c.width), c.expected)
            << c.x << " " << c.direction << (c.fine ? " fine" : "");
}

TEST(ScreenReadout, SpokenWithChannelAndUnits) {
    EXPECT_EQ(screenreadout::Spoken("Left", 0.5, true, -8.333), "Left, 0.50 milliseconds, -8.33 millivolts");
    EXPECT_EQ(screenreadout::Spoken("Right", 1.0, false, 0.0), "Right, 1.00 milliseconds, no trace");
}

}  // namespace
