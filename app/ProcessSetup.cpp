#include "app/ProcessSetup.h"

#include <wx/event.h>
#include <wx/utils.h>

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
}
