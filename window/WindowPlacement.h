// Keeps a frame on the work area of its display as the user sees it (title
// bar and frame included, whoever draws them) and its minimum size what its
// content needs plus what the decorations take. The decorations are measured
// on the window as it is (never a constant: they differ between window
// managers, client-side decorations, themes, fonts and scales) and are known
// only once the window is on the screen, so the rules run again at every size
// and show event. GUI thread only.
#pragma once

#include <wx/frame.h>

#include <functional>

class WindowPlacement {
public:
    struct Rules {
        // The smallest outer size ever allowed, whatever the content (wx's
        // units).
        wxSize least;
        // The client area the content needs at least, given the work area
        // and, once the window is shown (`shown`), what the decorations take
        // around the client area as the user sees them.
        std::function<wxSize(const wxRect& area, const wxSize& around, bool shown)> contentMinimum;
        // Optional: lays the content out for a client area at most `room`
        // high and returns whether anything changed.
        std::function<bool(int room)> fitToRoom;
    };

    // Applies the rules to the hidden `frame`, centres it by its size as the
    // user will see it, and keeps applying them from then on. `frame` owns
    // this object and outlives it; its layout is built.
    WindowPlacement(wxFrame* frame, Rules rules);
    ~WindowPlacement();
    WindowPlacement(const WindowPlacement&) = delete;
    WindowPlacement& operator=(const WindowPlacement&) = delete;

    // The window's outer rectangle as the user sees it, shadows left out.
    wxRect VisibleRect() const;

    // Puts the hidden window onto `area` (a monitor's work area, wx's units)
    // as large as that area, with the minimum of its content alone until it
    // is shown there (a minimum learnt on a larger monitor would keep it
    // larger than this one).
    void PlaceHidden(const wxRect& area);

private:
    // Fits the layout to the work area (fitToRoom), once for each work area
    // and decoration height or when `again` (shown, restored), then keeps
    // the window within that area. Returns whether the layout changed.
    bool FitToWorkArea(bool again);
    // Shrinks the window to `area` where it is larger and then, or when
    // `move`, moves it inside where it lies partly outside (a maximised
    // window is left alone).
    void KeepWithin(const wxRect& area, bool move);
    // Makes the minimum size the content's plus the decorations' and grows
    // the frame (never shrinks it) to that minimum.
    void HoldContentMinimum();
    // Follows the window's maximised state at each size and move event: true
    // once for each restore from maximised, which it notes.
    bool NoteRestore();
    // Answers a restore that came out shorter than the window was before
    // the maximise (see the definition).
    void RestoreHeight();
    void OnSize(wxSizeEvent& event);
    void OnShow(wxShowEvent& event);
    void OnMove(wxMoveEvent& event);

    wxFrame* frame;
    Rules rules;
    // The work area and the height around the client area that the layout
    // was last fitted to.
    wxRect fittedArea;
    int fittedAround = -1;
    // Maximised at the last size or move event: a restore puts the window
    // back within the work area.
    bool wasMaximized = false;
    // The client size at the last event while shown, normal (neither
    // maximised nor iconised), the one it had when last maximised, and the
    // one while maximised.
    wxSize lastNormalClient;
    wxSize clientBeforeMaximized;
    wxSize maximizedClient;
    // How many more size events may still be the restore's own, and at most
    // how many there are (see RestoreHeight).
    int restoreEvents = 0;
    // Shrunk to fit the work area: moved inside it at the next size event.
    bool moveAfterShrink = false;
    static constexpr int kRestoreEvents = 3;
};
