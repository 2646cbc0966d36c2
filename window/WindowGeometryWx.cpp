// Every port but GTK 3 (see WindowGeometry.h): wx's own figures are exact
// there.
#include "window/WindowGeometry.h"

#include <wx/display.h>

wxRect geometry::WorkArea(wxTopLevelWindow* window) { return wxDisplay(window).GetClientArea(); }

bool geometry::WorkAreaKnown(wxTopLevelWindow*) { return true; }

wxSize geometry::VisibleSize(wxTopLevelWindow* window) { return window->GetSize(); }

// False makes WindowPlacement::HoldContentMinimum grow a shown frame itself, through SetSize, when
// it is below the minimum.
bool geometry::HoldClientMinimum(wxFrame*, const wxSize&) { return false; }

void geometry::SetClientSize(wxTopLevelWindow* window, const wxSize& client) { window->SetClientSize(client); }

// wx takes both dimensions at once, so the present width is passed back: 800 x 600 with height 500
// becomes 800 x 500.
void geometry::SetClientHeight(wxTopLevelWindow* window, int height) {
    window->SetClientSize(wxSize(window->GetClientSize().x, height));
}

void geometry::KeepGivenWidthAfterRestore(wxTopLevelWindow*) {}

// RestoreHeight then relies on its client size comparison alone.
bool geometry::SizeIsCurrent(wxTopLevelWindow*) { return true; }

void geometry::CentreOnParent(wxTopLevelWindow* window) { window->CentreOnParent(wxBOTH); }
