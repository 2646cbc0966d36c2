// A desktop's top bar, as a window manager sees one: a dock window across the
// top of the screen, or across its first WIDTH pixels (the left monitor of
// two), that reserves HEIGHT pixels (_NET_WM_STRUT_PARTIAL), so the work area
// there starts below it. Stays until killed.
//   top_bar HEIGHT [WIDTH]
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s HEIGHT [WIDTH]\n", argv[0]);
        return 2;
    }
    const int height = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (!display || height <= 0) return 2;
    const int screen = DefaultScreen(display);
    const int width = argc == 3 ? std::atoi(argv[2]) : DisplayWidth(display, screen);
    const Window bar = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 0, 0x303030);
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, bar, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    // left, right, top, bottom, then the start and end of each on its edge.
    const long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
    XChangeProperty(display, bar, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(display, bar, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    XMapWindow(display, bar);
    XFlush(display);
    for (;;) pause();
}
