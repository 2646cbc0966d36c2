// Helpers for window tests; the tests run on the GUI thread under Xvfb.
#pragma once

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

#include "window/TextRoom.h"

namespace guitest {

// What a screen reader (and the end-to-end tests) reads for a control: on
// GTK 3 its ATK name, elsewhere the name given to the toolkit.
inline std::string AccessibleName(wxWindow* control) {
#ifdef __WXGTK3__
    const char* name = atk_object_get_name(gtk_widget_get_accessible(control->GetHandle()));
    return name ? name : "";
#else
    return control->GetName().ToStdString();
#endif
}

// The names of the labels a screen reader takes a control's name from (its
// labelled-by relation), in the toolkit's order; none where the platform
// has no such relation.
inline std::vector<std::string> AccessibleLabels(wxWindow* control) {
    std::vector<std::string> labels;
#ifdef __WXGTK3__
    AtkObject* object = gtk_widget_get_accessible(control->GetHandle());
    AtkRelationSet* relations = atk_object_ref_relation_set(object);
    if (AtkRelation* relation = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY)) {
        GPtrArray* targets = atk_relation_get_target(relation);
        for (guint i = 0; i < targets->len; ++i) {
            const char* name = atk_object_get_name(ATK_OBJECT(g_ptr_array_index(targets, i)));
            labels.push_back(name ? name : "");
        }
    }
    g_object_unref(relations);
#else
    (void)control;
#endif
    return labels;
}

// What a screen reader says after a control's name and role, and speaks
// when it changes on the focused control: ATK's description on GTK 3.
inline std::string AccessibleDescription(wxWindow* control) {
#ifdef __WXGTK3__
    const char* description = atk_object_get_description(gtk_widget_get_accessible(control->GetHandle()));
    return description ? description : "";
#else
    (void)control;
    return "";
#endif
}

// A key pressed on `window` (with Ctrl where `ctrl`), as the toolkit
// delivers it to the window's key handler.
inline void PressKey(wxWindow* window, int keyCode, bool ctrl = false) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = keyCode;
    event.m_controlDown = ctrl;
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// The role a screen reader announces for a window ("dialog", "frame",
// "panel"...): ATK's role name on GTK 3, empty elsewhere.
inline std::string AccessibleRole(wxWindow* window) {
#ifdef __WXGTK3__
    return atk_role_get_name(atk_object_get_role(gtk_widget_get_accessible(window->GetHandle())));
#else
    (void)window;
    return "";
#endif
}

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

// Checks that `control`, as laid out, shows its whole text at the font in
// force: choices and spin controls at least as wide as their widest item or
// number needs, buttons with room for their label, static texts at their
// text's full size.
inline void ExpectTextWhole(wxWindow* control) {
    const wxSize size = control->GetSize();
    const std::string name = wxString(control->GetClassInfo()->GetClassName()).ToStdString() + " \"" +
                             control->GetLabel().ToStdString() + "\"";
    if (wxDynamicCast(control, wxChoice) || wxDynamicCast(control, wxSpinCtrl)) {
        EXPECT_GE(size.x, control->GetBestSize().x) << name;
    } else if (wxDynamicCast(control, wxButton)) {
        const wxSize needed = textroom::RoomFor(control).needed;
        EXPECT_GE(size.x, needed.x) << name;
        EXPECT_GE(size.y, needed.y) << name;
    } else if (wxDynamicCast(control, wxStaticText)) {
        const wxSize best = control->GetBestSize();
        EXPECT_GE(size.x, best.x) << name;
        EXPECT_GE(size.y, best.y) << name;
    }
}

}  // namespace guitest
