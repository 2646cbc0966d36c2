#include "app/ProcessSetup.h"

#include <wx/event.h>

#include "app/MemorySetup.h"
#include "app/Native.h"

void PrepareProcess() {
    native::PrepareToolkit();
    // No window of the program handles idle or update-UI events; by default
    // the toolkit sends both to every window and control each time its event
    // loop runs dry, which happens for every oscilloscope frame.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    PrepareMemory();
}
