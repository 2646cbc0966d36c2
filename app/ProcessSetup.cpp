#include "app/ProcessSetup.h"

#include <wx/event.h>
#include <wx/utils.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void PrepareProcess() {
#ifdef __WXGTK3__
    // GTK 3 on X11 probes OpenGL at start-up to choose its visuals; that
    // loads the GL driver (with Mesa's software renderer, LLVM: about 50 MiB
    // resident) into a program that never draws with OpenGL. A value the
    // user set is left alone.
    if (!wxGetEnv("GDK_GL", nullptr)) wxSetEnv("GDK_GL", "disable");
#endif
    // No window of the program handles idle or update-UI events; by default
    // the toolkit sends both to every window and control each time its event
    // loop runs dry, which happens for every oscilloscope frame.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
#if defined(__GLIBC__)
    // glibc raises its mapping threshold after large blocks are freed, after
    // which a new canvas comes from the heap and calloc has to clear it, so
    // canvases that stay black would take memory. Blocks of 1 MiB and more
    // (the spectrum canvases) are always mapped afresh, untouched until
    // drawn on, and given back to the system when freed; sample blocks
    // (at most 192 KiB) stay below it.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // One heap for all threads: by default each thread that allocates gets
    // an arena of its own, which keeps its freed blocks to itself; the
    // workers allocate a few blocks per frame, so sharing costs nothing.
    mallopt(M_ARENA_MAX, 1);
#endif
}
