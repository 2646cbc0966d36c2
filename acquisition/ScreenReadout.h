// The figures the readouts under the oscilloscope screen show for a point of
// it, the keyboard cursor's steps across it, and the sentence a screen reader
// speaks for the cursor. Plain arithmetic on one channel's settings, so the
// mouse and the keyboard give the same figures. Any thread.
#pragma once

#include <string>

namespace screenreadout {

// One channel's settings as the readouts use them: `timeBase` in seconds
// across the screen, `verticalSize` in volts drawn half the height from the
// zero line, the sizes and the zero line `centerY` in logical pixels.
struct Channel {
    double timeBase;
    double verticalSize;
    int width;
    int height;
    int centerY;
};

// Milliseconds from the left edge at column x (0 for a screen of no width).
double TimeMs(const Channel& channel, int x);
// Millivolts at row y, from the zero line upwards (0 for a screen of less
// than two rows).
double VoltMv(const Channel& channel, int y);
// As the readouts show a figure: fixed, two decimals ("0.50", "-8.33").
std::string Format(double value);

// The graticule's lines stand this many logical pixels apart.
constexpr int kDivision = 50;
// The cursor's column after one step from `x` in `direction` (-1 left, +1
// right): one division, or one column where `fine`; always on a column of a
// screen `width` wide (0 for none).
int Step(int x, int direction, bool fine, int width);

// What is spoken for one channel at the cursor: "Left, 0.50 milliseconds,
// 25.00 millivolts"; `traced` false (no trace drawn in that column, the
// channel off): "Left, 0.50 milliseconds, no trace".
std::string Spoken(const std::string& side, double timeMs, bool traced, double voltMv);

}  // namespace screenreadout
