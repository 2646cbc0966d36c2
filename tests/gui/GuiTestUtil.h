// Helpers for window tests; the tests run on the GUI thread under Xvfb.
#pragma once

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <thread>

namespace guitest {

// Dispatches pending events for about `ms` milliseconds. The tests run
// outside the toolkit's main loop, so a loop is activated here: without one
// GTK neither paints nor allocates sizes.
inline void Pump(int ms = 50) {
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        while (loop.Pending()) loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
}

// Pumps events until `done` holds or `ms` milliseconds passed.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        Pump(10);
    }
    return done();
}

// Selects `item` in a choice and delivers the selection event, as a user's
// pick would.
inline void SelectChoice(wxChoice* choice, int item) {
    choice->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(item);
    choice->GetEventHandler()->ProcessEvent(event);
}

}  // namespace guitest
