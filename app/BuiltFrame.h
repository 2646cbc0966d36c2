// Layout of the oscilloscope's main window: two channel control blocks, the
// screen panel and the cursor readout row, plus the "Menu" menu.
//
// This class only builds the window and routes every control event to a
// virtual handler whose default body passes the event on (Skip). The logic
// lives in WorkingFrame, which overrides the handlers. All members are plain
// pointers to objects owned by the toolkit (child windows are owned by the
// frame, sizers by their parent sizer, the menu by the menu bar), so nothing
// here is deleted by hand. GUI thread only.
#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <memory>

#include "window/WindowPlacement.h"

class BuiltFrame : public wxFrame {
public:
    // Left channel block.
    wxChoice* leftVerticalSizeChoice;
    wxChoice* leftTimeBaseChoice;
    wxSpinCtrl* leftThresholdSpin;  // millivolts
    wxChoice* leftVoltUnitChoice;
    wxChoice* leftTimeUnitChoice;
    wxStaticText* leftThresholdUnitText;
    wxStaticText* leftThresholdText;
    wxStaticText* leftTimeBaseText;
    wxStaticText* leftVerticalSizeText;
    wxSpinCtrl* leftVerticalPositionSpin;  // pixels, upwards positive
    wxStaticText* leftVerticalPositionText;
    wxButton* leftSpectrumButton;
    wxButton* leftOnOffButton;
    wxSpinCtrl* leftHorizontalPositionSpin;  // pixels
    wxStaticText* leftHorizontalPositionText;
    wxChoice* leftSlopeChoice;
    wxStaticText* leftSlopeText;

    // Right channel block.
    wxChoice* rightVerticalSizeChoice;
    wxChoice* rightVoltUnitChoice;
    wxStaticText* rightVerticalSizeText;
    wxChoice* rightTimeBaseChoice;
    wxChoice* rightTimeUnitChoice;
    wxStaticText* rightTimeBaseText;
    wxSpinCtrl* rightThresholdSpin;
    wxStaticText* rightThresholdUnitText;
    wxStaticText* rightThresholdText;
    wxSpinCtrl* rightVerticalPositionSpin;
    wxSpinCtrl* rightHorizontalPositionSpin;
    wxChoice* rightSlopeChoice;
    wxStaticText* rightSlopeText;
    wxStaticText* rightHorizontalPositionText;
    wxStaticText* rightVerticalPositionText;
    wxButton* rightSpectrumButton;
    wxButton* rightOnOffButton;

    // The oscilloscope screen; the channel plots size their bitmaps from its
    // maximum width and FullScreenHeight().
    wxPanel* screenPanel;

    // Cursor readouts under the screen.
    wxStaticText* leftTimeCaption;
    wxStaticText* leftTimeReadout;
    wxStaticText* leftVoltCaption;
    wxStaticText* leftVoltReadout;
    wxStaticText* rightTimeReadout;
    wxStaticText* rightVoltReadout;
    wxStaticText* rightTimeCaption;
    wxStaticText* rightVoltCaption;

    wxMenuBar* menuBar;
    wxMenu* mainMenu;
    // The "Signal Source" item; its id (assigned by the toolkit) is the one
    // OnSignalSourceMenu is bound to.
    wxMenuItem* signalSourceItem;

    BuiltFrame(wxWindow* parent = nullptr, wxWindowID id = wxID_ANY, const wxString& title = wxT("Oscilloscope"),
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(1010, 725),
               long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    ~BuiltFrame() override;

    BuiltFrame(const BuiltFrame&) = delete;
    BuiltFrame& operator=(const BuiltFrame&) = delete;

    // The screen panel's height where the display has room for it, and the
    // least it yields to on a smaller one (pixels of the layout).
    int FullScreenHeight() const { return FromDIP(450); }
    int LeastScreenHeight() const { return FromDIP(300); }

    // Lays the window out for a client area (below the menu bar) of at most
    // `room` pixels in height. Where the whole layout fits, it is the full
    // one (5 px spacing, a screen of FullScreenHeight()); where not, it
    // yields in the order a user would choose: denser spacing first, then
    // the screen's height, never below LeastScreenHeight(). Returns whether
    // anything changed. The window's placement calls it with the room that
    // the window's display leaves.
    bool FitToRoom(int room);

    // Event handlers, in connection order. The defaults only call Skip() so
    // the toolkit's own processing still happens.
    virtual void OnMainClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnLeftVerticalSizeChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLeftTimeBaseChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLeftThresholdSpin(wxSpinEvent& event) { event.Skip(); }
    virtual void OnLeftVoltUnitChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLeftTimeUnitChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLeftVerticalPositionSpin(wxSpinEvent& event) { event.Skip(); }
    virtual void OnLeftSpectrumButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLeftOnOffDown(wxMouseEvent& event) { event.Skip(); }
    virtual void OnLeftHorizontalPositionSpin(wxSpinEvent& event) { event.Skip(); }
    virtual void OnLeftSlopeChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRightVerticalSizeChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRightVoltUnitChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRightTimeBaseChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRightTimeUnitChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRightThresholdSpin(wxSpinEvent& event) { event.Skip(); }
    virtual void OnRightVerticalPositionSpin(wxSpinEvent& event) { event.Skip(); }
    virtual void OnRightHorizontalPositionSpin(wxSpinEvent& event) { event.Skip(); }
    virtual void OnRightSlopeChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRightSpectrumButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRightOnOffDown(wxMouseEvent& event) { event.Skip(); }
    virtual void OnScreenLeave(wxMouseEvent& event) { event.Skip(); }
    virtual void OnScreenMotion(wxMouseEvent& event) { event.Skip(); }
    virtual void OnScreenPaint(wxPaintEvent& event) { event.Skip(); }
    virtual void OnScreenSize(wxSizeEvent& event) { event.Skip(); }
    virtual void OnSignalSourceMenu(wxCommandEvent& event) { event.Skip(); }

private:
    // The grid-bag sizers whose spacing FitToRoom() sets, and the screen
    // panel's item. Owned by the frame's sizer.
    wxGridBagSizer* leftControlsGrid;
    wxGridBagSizer* rightControlsGrid;
    wxGridBagSizer* leftReadoutGrid;
    wxGridBagSizer* readoutGrid;
    wxSizerItem* screenItem;

    // Spacing around each control and the screen: the full layout's, or the
    // denser one of a display with too little room.
    void SetSpacing(bool dense);
    void SetScreenHeight(int height);

    // The smallest size ever allowed, whatever the content.
    static constexpr int kLeastWidth = 800;
    static constexpr int kLeastHeight = 553;

    // The client area the three rows need at their minimum.
    wxSize ContentMinimum();

    // Keeps the window on its display's work area and its minimum size at
    // what the content needs (window/WindowPlacement.h); made last in the
    // constructor, once the layout exists.
    std::unique_ptr<WindowPlacement> placement;

    // Gives every control its accessible name (window/AccessibleName.h).
    void NameControls();

    // Binds (connect == true) or unbinds every handler, always in the same
    // order, so the constructor and destructor cannot drift apart.
    void ConnectHandlers(bool connect);
};
