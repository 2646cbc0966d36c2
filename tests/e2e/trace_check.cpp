// Measures the trace on a screenshot of the oscilloscope window (binary PPM):
// trace_check SHOT.ppm [PERIOD_PX]
// The screen panel is found as the bounding box of the pure green pixels; the
// graticule's dots are known from that origin, and every other green pixel
// belongs to a trace. Prints the panel box, the trace's highest and lowest
// rows relative to the panel, and the distance in pixels between successive
// crests, as "key value" lines for the calling script.
// With PERIOD_PX (a sine's period on the screen, in pixels) it also fits a
// sine of that period to the trace and prints where it rises through its
// middle (rise_x, in pixels from the panel's left edge, within one period),
// its amplitude and the rms distance of the trace from it, all in pixels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    const double periodPx = argc == 3 ? std::atof(argv[2]) : 0.0;
    if (argc == 3 && !(periodPx > 2.0)) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255 || width <= 0 || height <= 0) return 2;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    auto green = [&](int x, int y) {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return p[0] == 0 && p[1] == 255 && p[2] == 0;
    };
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (green(x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) {
        std::cout << "panel none\n";
        return 1;
    }
    auto gridDot = [&](int x, int y) {
        const int dx = x - x0, dy = y - y0;
        return (dy % 50 == 0 && dx % 5 == 0) || (dx % 50 == 0 && dy % 5 == 0);
    };
    // Per column, the highest trace pixel (smallest y), relative to the panel.
    std::vector<int> top(static_cast<std::size_t>(x1 - x0 + 1), -1);
    std::vector<int> bottom(top.size(), -1);
    int highest = 1 << 30, lowest = -1, tracePixels = 0;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            if (green(x, y) && !gridDot(x, y)) {
                ++tracePixels;
                const int ry = y - y0;
                if (top[x - x0] < 0) top[x - x0] = ry;
                bottom[x - x0] = ry;
                highest = std::min(highest, ry);
                lowest = std::max(lowest, ry);
            }
    std::cout << "panel " << x0 << " " << y0 << " " << (x1 - x0 + 1) << " " << (y1 - y0 + 1) << "\n";
    std::cout << "trace_pixels " << tracePixels << "\n";
    if (tracePixels == 0) return 1;
    std::cout << "highest " << highest << "\n"
              << "lowest " << lowest << "\n";
    // Crests: groups of columns whose top lies within 3 pixels of the
    // highest; gaps of a few columns (a graticule dot hiding the trace) do not
    // split a group.
    std::vector<double> crests;
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(top.size()); ++i) {
        if (top[i] < 0 || top[i] > highest + 3) continue;
        if (first >= 0 && i - last > 10) {
            crests.push_back((first + last) / 2.0);
            first = -1;
        }
        if (first < 0) first = i;
        last = i;
    }
    if (first >= 0) crests.push_back((first + last) / 2.0);
    std::cout << "crests";
    for (double c : crests) std::cout << " " << c;
    std::cout << "\n";
    if (crests.size() >= 2) std::cout << "period " << (crests.back() - crests.front()) / (crests.size() - 1) << "\n";
    if (periodPx > 0) {
        // Each column's trace is a vertical run from one point of the
        // polyline to the next: its middle stands for the curve there. Least
        // squares for y = c + a cos(wx) + b sin(wx), by the normal equations.
        const double w = 2 * 3.14159265358979323846 / periodPx;
        double m[3][4] = {};
        int used = 0;
        for (int i = 0; i < static_cast<int>(top.size()); ++i) {
            if (top[i] < 0) continue;
            const double y = 0.5 * (top[i] + bottom[i]);
            const double f[3] = {1.0, std::cos(w * i), std::sin(w * i)};
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) m[r][c] += f[r] * f[c];
                m[r][3] += f[r] * y;
            }
            ++used;
        }
        if (used < 10) return 1;
        for (int p = 0; p < 3; ++p) {  // Gauss-Jordan; the matrix is positive definite
            for (int r = 0; r < 3; ++r) {
                if (r == p) continue;
                const double k = m[r][p] / m[p][p];
                for (int c = p; c < 4; ++c) m[r][c] -= k * m[p][c];
            }
        }
        const double c0 = m[0][3] / m[0][0], a = m[1][3] / m[1][1], b = m[2][3] / m[2][2];
        double sum = 0;
        for (int i = 0; i < static_cast<int>(top.size()); ++i) {
            if (top[i] < 0) continue;
            const double d = 0.5 * (top[i] + bottom[i]) - (c0 + a * std::cos(w * i) + b * std::sin(w * i));
            sum += d * d;
        }
        // y grows downwards: the signal is c0 - y = A sin(w (x - rise)), so
        // -a = -A sin(w rise) and -b = A cos(w rise).
        const double amplitude = std::hypot(a, b);
        double rise = std::atan2(a, -b) / w;
        if (rise < 0) rise += periodPx;
        std::cout << "rise_x " << rise << "\n"
                  << "fit_amplitude " << amplitude << "\n"
                  << "fit_rms " << std::sqrt(sum / used) << "\n";
    }
    return 0;
}
