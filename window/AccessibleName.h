// What a screen reader hears for a control: its name, its description,
// the visible text that labels it, and a dialog's role.
//
// A control's label usually stands beside it as a separate static text, so
// the platform's accessibility tree would show a choice by its selected item
// ("50") and a spin control by nothing at all. The name given here is what
// the tree shows instead: ATK's name on GTK 3 (AccessibleNameGtk.cpp), the
// name MSAA reads through wxAccessible where the toolkit has it
// (AccessibleNameWx.cpp). wx's own window name (wxWindow::SetName) is set to
// the same text; no platform reads that one. GUI thread only.
#pragma once

#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/window.h>

namespace accessible {

// The platform's part: defined once per port.
void SetPlatformName(wxWindow* control, const wxString& name);

// Sets what a screen reader says after a control's name and role (ATK's
// description on GTK 3). A change on the control that has the focus is
// spoken at once: how a value the control shows without text (the screen's
// reading at its cursor, a list rewritten by its unit) reaches the user.
void SetDescription(wxWindow* control, const wxString& description);

// A static text (style 0, not wrapped) that labels no control unless
// TieLabel makes it. wxGTK would tie every static text to the control that
// follows it in Tab order, whatever that control is (the right block's first
// list to the left block's "Slope", the signal source dialog to the main
// window's last caption), and a screen reader speaks such a tie instead of
// the control's own name.
wxStaticText* NewText(wxWindow* parent, const wxString& text);

// Makes the visible text `label` the one that labels `control`: a screen
// reader speaks it with the control (GTK: the labelled-by relation).
void TieLabel(wxStaticText* label, wxWindow* control);

// Announces the top-level `window` as a dialog (GTK reports every top-level
// window of wx as a frame).
void SetDialogRole(wxWindow* window);

// Has a screen reader speak the top-level `window`'s title when it comes on
// the screen. GTK can report a window active before it reports it showing
// (wxGTK shows a new window once the window manager gave its decorations;
// the window manager may focus it before), and Orca skips the title of a
// window that is not showing; the window is reported active again once it
// shows, if it still is.
void AnnounceWhenShown(wxWindow* window);

inline void SetName(wxWindow* control, const wxString& name) {
    control->SetName(name);
    SetPlatformName(control, name);
}

}  // namespace accessible
