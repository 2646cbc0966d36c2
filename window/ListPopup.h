// Where a choice opens its list. GTK's default puts the list's selected
// entry over the control, so a control near the screen's bottom edge (a
// maximised spectrum window's) opens a blank sliver whose entries only the
// arrow keys reveal. Here the list opens below the control, or above it
// where there is no room below: always whole. Defined per port:
// ListPopupGtk.cpp for wxGTK 3, ListPopupWx.cpp (the other ports' lists
// already open whole) for the rest. GUI thread only.
#pragma once

#include <wx/choice.h>

void OpenListWhole(wxChoice* choice);
