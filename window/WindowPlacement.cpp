#include "window/WindowPlacement.h"

#include <algorithm>
#include <utility>

#include "window/WindowGeometry.h"

WindowPlacement::WindowPlacement(wxFrame* frame, Rules rules) : frame(frame), rules(std::move(rules)) {
    // Before the window is shown the decorations count as the toolkit
    // guesses them (a window manager's title bar is not known yet); the size
    // events after showing correct the guess.
    FitToWorkArea(false);
    HoldContentMinimum();
    geometry::KeepGivenWidthAfterRestore(frame);
    frame->Bind(wxEVT_SIZE, &WindowPlacement::OnSize, this);
    frame->Bind(wxEVT_SHOW, &WindowPlacement::OnShow, this);
    frame->Bind(wxEVT_MOVE, &WindowPlacement::OnMove, this);
    frame->Centre(wxBOTH);
    // Centred by the toolkit's idea of the size, which leaves out a title bar
    // drawn inside the window.
    FitToWorkArea(true);
}

WindowPlacement::~WindowPlacement() {
    frame->Unbind(wxEVT_SIZE, &WindowPlacement::OnSize, this);
    frame->Unbind(wxEVT_SHOW, &WindowPlacement::OnShow, this);
    frame->Unbind(wxEVT_MOVE, &WindowPlacement::OnMove, this);
}

wxRect WindowPlacement::VisibleRect() const { return wxRect(frame->GetPosition(), geometry::VisibleSize(frame)); }

void WindowPlacement::PlaceHidden(const wxRect& area) {
    if (frame->IsShown()) return;
    HoldContentMinimum();  // first: wx keeps a size set through it above the minimum
    frame->SetSize(area);
    FitToWorkArea(true);
}

void WindowPlacement::HoldContentMinimum() {
    const wxSize client = frame->GetClientSize();
    const bool known = frame->IsShown() && !frame->IsIconized() && client.x > 0 && client.y > 0;
    const wxSize around = known ? geometry::VisibleSize(frame) - client : wxSize(0, 0);
    const wxSize content = rules.contentMinimum(geometry::WorkArea(frame), around, known);
    // Where the toolkit beneath wx can hold it (GTK 3), the content minimum
    // with the decorations it measures itself.
    const bool heldNatively = geometry::HoldClientMinimum(frame, content);
    // Iconised, the client area is empty and says nothing about decorations.
    if (frame->IsIconized() || client.x <= 0 || client.y <= 0) return;
    // wx's own limit, for sizes set through it: everything around the client
    // area as wx counts it (the menu bar, and the window manager's frame
    // where wx knows it).
    const wxSize decorations = frame->GetSize() - client;
    const wxSize needed(std::max(rules.least.x, content.x + decorations.x),
                        std::max(rules.least.y, content.y + decorations.y));
    if (needed != frame->GetMinSize()) frame->SetSizeHints(needed, wxDefaultSize);
    // Grown here before the window is first shown, so it is centred at its
    // real size. Once shown, GTK grows it to the request by itself (and
    // there, with client-side decorations on X11, a size set through wx
    // leaves the decorations out, so setting it would overshoot).
    const bool mayGrow = !(heldNatively && frame->IsShown());
    const wxSize current = frame->GetSize();
    if (mayGrow && (needed.x > current.x || needed.y > current.y))
        frame->SetSize(wxSize(std::max(needed.x, current.x), std::max(needed.y, current.y)));
}

bool WindowPlacement::NoteRestore() {
    const wxSize client = frame->GetClientSize();
    if (frame->IsMaximized()) {
        if (!wasMaximized) clientBeforeMaximized = lastNormalClient;
        wasMaximized = true;
        maximizedClient = client;
        return false;
    }
    if (frame->IsShown() && !frame->IsIconized() && client.x > 0 && client.y > 0) lastNormalClient = client;
    if (!wasMaximized) return false;
    wasMaximized = false;
    // Already as it was (a window whose normal size is its maximised one):
    // nothing of the restore to answer.
    restoreEvents = client == clientBeforeMaximized ? 0 : kRestoreEvents;
    return true;
}

void WindowPlacement::RestoreHeight() {
    // With GTK's own title bar, the window manager restores the window at
    // the size it had before the maximise, shadows included, and keeps that
    // within the work area while GTK has not yet put its shadows back (a
    // maximised window has none): the restored window comes out shorter by
    // up to their height, never narrower (GTK then puts its shadows back
    // and asks for a size of its own: a few size events). Only those are
    // answered: the restore's size events while the window is as wide as
    // before and shorter. A size the user or the window manager gives the
    // window afterwards, or along with the restore, is theirs.
    const wxSize client = frame->GetClientSize();
    const wxSize before = clientBeforeMaximized;
    if (client == maximizedClient) return;  // wx has not taken the restored size yet
    if (before.x <= 0 || client.x != before.x || client.y >= before.y) {
        restoreEvents = 0;  // the size is the user's or the window manager's
        return;
    }
    --restoreEvents;
    // Put back only while no other resize (the user's, which may already be
    // with the window manager when the toolkit reports the restore) is on
    // its way, and the height alone: a resize that reaches the window
    // manager after this check keeps its width.
    if (!geometry::SizeIsCurrent(frame)) return;
    frame->CallAfter([this, client, before] {
        if (frame->IsMaximized() || frame->IsIconized() || frame->IsFullScreen()) return;
        if (frame->GetClientSize() == client && geometry::SizeIsCurrent(frame)) geometry::SetClientHeight(frame, before.y);
    });
}

void WindowPlacement::OnMove(wxMoveEvent& event) {
    event.Skip();
    // A restore comes with a move, and sometimes before its size event; a
    // window whose normal size is its maximised one (a spectrum window's)
    // gets no size event at all. A move to another monitor (by the user or
    // the window manager) brings that monitor's work area, and with it
    // another layout and minimum.
    const wxRect before = fittedArea;
    const bool changed = FitToWorkArea(NoteRestore());
    if (!changed && fittedArea != before) HoldContentMinimum();
}

void WindowPlacement::OnSize(wxSizeEvent& event) {
    event.Skip();  // the toolkit lays the sizers out
    // Decorations are known only once the window is on the screen, and they
    // change when it is shown, (un)maximised or decorated anew: each of
    // these comes with a size event, as may a move to another monitor.
    const bool restored = NoteRestore();
    if (restoreEvents > 0) RestoreHeight();
    FitToWorkArea(restored);
    HoldContentMinimum();
    if (moveAfterShrink) {
        moveAfterShrink = false;
        frame->CallAfter([this] { KeepWithin(fittedArea, true); });
    }
}

void WindowPlacement::OnShow(wxShowEvent& event) {
    event.Skip();
    // A title bar drawn inside the window exists only once it is on the
    // screen, and showing need not change the window's size (no size event).
    if (event.IsShown())
        frame->CallAfter([this] {
            FitToWorkArea(true);
            HoldContentMinimum();
        });
}

bool WindowPlacement::FitToWorkArea(bool again) {
    if (frame->IsIconized() || frame->IsFullScreen()) return false;
    const wxSize client = frame->GetClientSize();
    if (client.x <= 0 || client.y <= 0) return false;
    const wxRect area = geometry::WorkArea(frame);
    // Above and below the client area: the menu bar, the window manager's
    // title bar once it is known, or GTK's own one.
    const int around = VisibleRect().height - client.y;
    if (!again && area == fittedArea && around == fittedAround) return false;
    fittedArea = area;
    fittedAround = around;
    const bool changed = rules.fitToRoom && rules.fitToRoom(area.height - around);
    if (changed) HoldContentMinimum();
    // Moved only as part of its own placement: hidden, just shown or
    // restored. A work area or decorations that changed because the user
    // moved or resized the window onto another monitor move it only where
    // it must shrink: a window that fits stays where it was put.
    const bool move = again || !frame->IsShown();
    // A shown window's size set from within its size event would be lost.
    if (frame->IsShown())
        frame->CallAfter([this, move] { KeepWithin(fittedArea, move); });
    else
        KeepWithin(area, move);
    return changed;
}

void WindowPlacement::KeepWithin(const wxRect& area, bool move) {
    // The window manager's choice.
    if (frame->IsMaximized() || frame->IsIconized() || frame->IsFullScreen()) return;
    const wxRect outer = VisibleRect();
    // Smaller than the work area, where the layout allows it.
    const wxSize fitting(std::min(outer.width, area.width), std::min(outer.height, area.height));
    if (fitting != outer.GetSize()) {
        geometry::SetClientSize(frame, frame->GetClientSize() - (outer.GetSize() - fitting));
        // Shrunk, it goes inside the area too: left where it was, it could
        // lie mostly on another monitor, whose work area would grow it
        // again. A shown window is moved once it has its new size (moved
        // at its old size, the window manager would keep it where it is).
        if (frame->IsShown()) {
            moveAfterShrink = true;
            return;
        }
    } else if (!move) {
        return;
    }
    // Inside it, where the window places itself (not on Wayland: there the
    // compositor does, and the position reads 0, 0).
    wxRect placed(outer.GetPosition(), fitting);
    placed.x = std::max(area.x, std::min(placed.x, area.GetRight() + 1 - placed.width));
    placed.y = std::max(area.y, std::min(placed.y, area.GetBottom() + 1 - placed.height));
    if (placed.GetPosition() != outer.GetPosition()) frame->Move(placed.GetPosition());
}
