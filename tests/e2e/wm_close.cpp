// Sends the window manager's close request (WM_DELETE_WINDOW) to every mapped
// top-level window whose title equals the argument, as a desktop's close box
// would. Exit status 1 when no such window exists.
//
//   wm_close TITLE [WINDOW...]
//
// With window ids after the title, it then follows them and prints
//   request_ms T    when the request was sent (ms since the epoch)
//   unmapped_ms D   when the last of them left the screen (unmapped or
//                   destroyed), in ms after the request, or "never" within 5 s
// from the X server's own notifications, so no polling delay is counted.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/select.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
std::string Title(Display* display, Window window) {
    XTextProperty property;
    std::string title;
    if (XGetWMName(display, window, &property) && property.value) {
        title.assign(reinterpret_cast<char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

void Collect(Display* display, Window window, const std::string& wanted, std::vector<Window>& found) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        Title(display, window) == wanted)
        found.push_back(window);
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) Collect(display, children[i], wanted, found);
    if (children) XFree(children);
}

double NowMs() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TITLE [WINDOW...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    // Followed windows: notified of their unmapping from before the request.
    std::vector<Window> followed;
    for (int i = 2; i < argc; ++i) {
        const Window window = std::strtoul(argv[i], nullptr, 0);
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
            XSelectInput(display, window, StructureNotifyMask);
            followed.push_back(window);
        }
    }
    std::vector<Window> windows;
    Collect(display, DefaultRootWindow(display), argv[1], windows);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    for (Window window : windows) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
    }
    XSync(display, False);
    const double requested = NowMs();
    if (argc > 2) {
        std::printf("request_ms %.0f\n", requested);
        double unmapped = followed.empty() ? 0.0 : -1.0;
        while (unmapped < 0.0 && NowMs() - requested < 5000.0) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                const Window gone = event.type == UnmapNotify     ? event.xunmap.window
                                    : event.type == DestroyNotify ? event.xdestroywindow.window
                                                                  : 0;
                for (auto it = followed.begin(); it != followed.end(); ++it)
                    if (*it == gone) {
                        followed.erase(it);
                        break;
                    }
                if (followed.empty()) {
                    unmapped = NowMs() - requested;
                    break;
                }
            }
            if (unmapped >= 0.0) break;
            const int fd = ConnectionNumber(display);
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd, &readable);
            timeval wait{0, 20000};
            select(fd + 1, &readable, nullptr, nullptr, &wait);
        }
        if (unmapped >= 0.0)
            std::printf("unmapped_ms %.0f\n", unmapped);
        else
            std::printf("unmapped_ms never\n");
    }
    XCloseDisplay(display);
    return windows.empty() ? 1 : 0;
}
