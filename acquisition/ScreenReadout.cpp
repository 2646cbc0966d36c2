#include "acquisition/ScreenReadout.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace screenreadout {

double TimeMs(const Channel& channel, int x) {
    if (channel.width <= 0) return 0.0;
    return (channel.timeBase * 1000.0 / channel.width) * x;
}

double VoltMv(const Channel& channel, int y) {
    // The traces draw verticalSize at half the height from the zero line.
    const int halfHeight = channel.height / 2;
    if (halfHeight <= 0) return 0.0;
    return (channel.verticalSize * 1000.0 / halfHeight) * static_cast<double>(channel.centerY - y);
}

std::string Format(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(2) << value;
    return out.str();
}

int Step(int x, int direction, bool fine, int width) {
    if (width <= 0) return 0;
    int next = x + direction;
    // A coarse step goes to the next division line that way (from between
    // two lines, the nearer one on that side).
    if (!fine) next = direction > 0 ? (x / kDivision + 1) * kDivision : (x - 1) / kDivision * kDivision;
    return std::clamp(next, 0, width - 1);
}

std::string Spoken(const std::string& side, double timeMs, bool traced, double voltMv) {
    return side + ", " + Format(timeMs) + " milliseconds, " + (traced ? Format(voltMv) + " millivolts" : "no trace");
}

}  // namespace screenreadout
