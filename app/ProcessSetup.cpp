#include "app/ProcessSetup.h"

#include <wx/utils.h>

void PrepareProcess() {
#ifdef __WXGTK3__
    // GTK 3 on X11 probes OpenGL at start-up to choose its visuals; that
    // loads the GL driver (with Mesa's software renderer, LLVM: about 50 MiB
    // resident) into a program that never draws with OpenGL. A value the
    // user set is left alone.
    if (!wxGetEnv("GDK_GL", nullptr)) wxSetEnv("GDK_GL", "disable");
#endif
}
