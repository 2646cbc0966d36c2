// Measures what a screenshot of the main window shows of its layout
// (binary PPM cropped to the window's content: title bar and menu bar
// included, shadows and the window manager's frame left out):
//   layout_check WINDOW.ppm
// Prints, as "key value" lines for the calling script:
//   size W H            the picture
//   panel X Y W H       the screen panel: the black box around the green
//                       graticule dots
//   readouts N LAST     dark (text) pixels in the rows under the panel and
//                       the last row that has any (-1: none)
//   controls_right X    the rightmost pixel that differs from the window's
//                       background in the 200 rows above the panel (the
//                       right channel's last column: "Off", "Slope")
// The outermost two rows and columns (the window's border) are not looked
// at. A window that cuts its content shows a panel lower than 450 px, no
// readout text or text in the last rows, or controls up to the right edge.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255 || width <= 0 || height <= 0) return 2;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    auto pixel = [&](int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; };
    auto green = [&](int x, int y) {
        const unsigned char* p = pixel(x, y);
        return p[0] == 0 && p[1] == 255 && p[2] == 0;
    };
    auto blackOrGreen = [&](int x, int y) {
        const unsigned char* p = pixel(x, y);
        return (p[0] == 0 && p[1] == 0 && p[2] == 0) || green(x, y);
    };
    std::cout << "size " << width << " " << height << "\n";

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
    // The dots start at the panel's edges but need not reach the far ones:
    // the panel is the black box around them.
    const int midX = (x0 + x1) / 2, midY = (y0 + y1) / 2;
    while (x0 > 0 && blackOrGreen(x0 - 1, midY)) --x0;
    while (x1 + 1 < width && blackOrGreen(x1 + 1, midY)) ++x1;
    while (y0 > 0 && blackOrGreen(midX, y0 - 1)) --y0;
    while (y1 + 1 < height && blackOrGreen(midX, y1 + 1)) ++y1;
    std::cout << "panel " << x0 << " " << y0 << " " << (x1 - x0 + 1) << " " << (y1 - y0 + 1) << "\n";

    auto dark = [&](int x, int y) {
        const unsigned char* p = pixel(x, y);
        return p[0] < 110 && p[1] < 110 && p[2] < 110;
    };
    // The outermost two rows and columns may hold the window's border.
    int textPixels = 0, lastTextRow = -1;
    for (int y = y1 + 1; y < height - 2; ++y)
        for (int x = 2; x < width - 2; ++x)
            if (dark(x, y)) {
                ++textPixels;
                lastTextRow = y;
            }
    std::cout << "readouts " << textPixels << " " << lastTextRow << "\n";

    // The background, just above the panel's middle (between the control
    // blocks and the panel).
    int right = -1;
    if (y0 >= 3) {
        const unsigned char* background = pixel(midX, y0 - 3);
        auto differs = [&](int x, int y) {
            const unsigned char* p = pixel(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - int(background[c])) > 40) return true;
            return false;
        };
        for (int y = std::max(0, y0 - 200); y < y0; ++y)
            for (int x = 2; x < width - 2; ++x)
                if (differs(x, y)) right = std::max(right, x);
    }
    std::cout << "controls_right " << right << "\n";
    return 0;
}
