#include "app/BuiltFrame.h"

#include <wx/display.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>

#include "window/AccessibleName.h"
#include "window/ListPopup.h"
#include "window/PicturePanel.h"
#include "window/TextRoom.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>

namespace {

// Every grid-bag cell spans one row and one column.
const wxGBSpan kOneCell(1, 1);

wxGridBagSizer* NewGridBag(int vgap, int hgap, int flexibleDirection) {
    auto* sizer = new wxGridBagSizer(vgap, hgap);
    sizer->SetFlexibleDirection(flexibleDirection);
    sizer->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    return sizer;
}

// Controls sit in their cell with a 5 px border on all sides (denser where
// the display is short of room: SetSpacing).
void AddControl(wxGridBagSizer* sizer, wxWindow* control, int row, int col) {
    sizer->Add(control, wxGBPosition(row, col), kOneCell, wxALL, 5);
}

// Nested sizers take the expand flag and a nominal border of 5 (no side
// flag, so the border itself adds no space).
void AddNested(wxGridBagSizer* sizer, wxSizer* nested, int row, int col) {
    sizer->Add(nested, wxGBPosition(row, col), kOneCell, wxEXPAND, 5);
}

wxChoice* NewChoice(wxWindow* parent, const wxSize& size, std::initializer_list<const char*> items, int selection) {
    wxArrayString texts;
    for (const char* item : items) texts.Add(wxString::FromUTF8(item));
    auto* choice = new wxChoice(parent, wxID_ANY, wxDefaultPosition, size, texts, 0);
    choice->SetSelection(selection);
    textroom::KeepTextWhole(choice);
    OpenListWhole(choice);
    return choice;
}

wxSpinCtrl* NewSpin(wxWindow* parent, int min, int max, int initial) {
    auto* spin = new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, parent->FromDIP(wxSize(100, -1)),
                                wxSP_ARROW_KEYS, min, max, initial);
    // GTK's spin buttons put both arrows beside the digits: wider than 100.
    textroom::KeepTextWhole(spin);
    return spin;
}

// Tied to no control by the toolkit (window/AccessibleName.h).
wxStaticText* NewText(wxWindow* parent, const wxString& label) { return accessible::NewText(parent, label); }

// A cursor readout, "0.00" at first, with room for `widest` (its widest
// value in the font in force): the label grows with its text, its cell does
// not, so a longer value would be drawn over the next caption.
wxStaticText* NewReadout(wxWindow* parent, const wxString& widest) {
    wxStaticText* readout = NewText(parent, wxT("0.00"));
    readout->SetMinSize(wxSize(readout->GetTextExtent(widest).x, -1));
    return readout;
}

wxButton* NewButton(wxWindow* parent, const wxString& label, const wxSize& size) {
    auto* button = new wxButton(parent, wxID_ANY, label, wxDefaultPosition, size, 0);
    textroom::KeepTextWhole(button);
    return button;
}

// Makes Tab go through `controls` in the order given (they are made in
// another order).
void OrderTabs(std::initializer_list<wxWindow*> controls) {
    wxWindow* previous = nullptr;
    for (wxWindow* control : controls) {
        if (previous != nullptr) control->MoveAfterInTabOrder(previous);
        previous = control;
    }
}

// What differs between the two channels' blocks of controls.
struct ChannelBlockLayout {
    int column;          // the value controls' column: 1 left (column 0 stays empty), 0 right
    int gap;             // between columns, logical pixels
    wxSize unitWidth;    // the unit choices' width
    int thresholdStart;  // millivolts
};

// One channel's controls, as the frame holds them.
struct ChannelControls {
    wxChoice *&verticalSize, *&timeBase;
    wxSpinCtrl*& threshold;
    wxChoice *&voltUnit, *&timeUnit;
    wxStaticText *&thresholdUnitText, *&thresholdText, *&timeBaseText, *&verticalSizeText;
    wxSpinCtrl*& verticalPosition;
    wxStaticText*& verticalPositionText;
    wxButton *&spectrum, *&onOff;
    wxSpinCtrl*& horizontalPosition;
    wxStaticText*& horizontalPositionText;
    wxChoice*& slope;
    wxStaticText*& slopeText;
};

// Makes one channel's block: rows from 1, each row's cells from `layout.column`
// on (the block's grid, which the frame keeps for FitToRoom).
wxGridBagSizer* BuildChannelBlock(wxWindow* frame, const ChannelBlockLayout& layout, const ChannelControls& c) {
    wxGridBagSizer* grid = NewGridBag(0, layout.gap, wxBOTH);
    const wxSize valueWidth = frame->FromDIP(wxSize(100, -1));
    const wxSize onOffSize = frame->FromDIP(wxSize(45, 23));
    const int col = layout.column;
    c.verticalSize = NewChoice(frame, valueWidth, {"50", "100", "500"}, 0);
    AddControl(grid, c.verticalSize, 1, col);
    c.timeBase = NewChoice(frame, valueWidth, {"1", "5", "25", "125", "250"}, 0);
    AddControl(grid, c.timeBase, 2, col);
    c.threshold = NewSpin(frame, -500, 500, layout.thresholdStart);
    AddControl(grid, c.threshold, 3, col);
    c.voltUnit = NewChoice(frame, layout.unitWidth, {"Volts", "mV"}, 1);
    AddControl(grid, c.voltUnit, 1, col + 1);
    c.timeUnit = NewChoice(frame, layout.unitWidth, {"Sec", "mSec"}, 1);
    AddControl(grid, c.timeUnit, 2, col + 1);
    c.thresholdUnitText = NewText(frame, wxT("mVolts"));
    AddControl(grid, c.thresholdUnitText, 3, col + 1);
    c.thresholdText = NewText(frame, wxT("Treshold"));
    AddControl(grid, c.thresholdText, 3, col + 2);
    c.timeBaseText = NewText(frame, wxT("TimeBase"));
    AddControl(grid, c.timeBaseText, 2, col + 2);
    c.verticalSizeText = NewText(frame, wxT("VerticalSize"));
    AddControl(grid, c.verticalSizeText, 1, col + 2);
    c.verticalPosition = NewSpin(frame, -100, 100, 0);
    AddControl(grid, c.verticalPosition, 4, col);
    c.verticalPositionText = NewText(frame, wxT("Vertical Position"));
    AddControl(grid, c.verticalPositionText, 4, col + 1);
    c.spectrum = NewButton(frame, wxT("Spectrum"), wxDefaultSize);
    AddControl(grid, c.spectrum, 4, col + 2);
    c.onOff = NewButton(frame, wxT("Off"), onOffSize);
    AddControl(grid, c.onOff, 4, col + 3);
    c.horizontalPosition = NewSpin(frame, -100, 100, 0);
    AddControl(grid, c.horizontalPosition, 5, col);
    c.horizontalPositionText = NewText(frame, wxT("Horizontal Position"));
    AddControl(grid, c.horizontalPositionText, 5, col + 1);
    c.slope = NewChoice(frame, valueWidth, {"Positive", "Negative"}, 0);
    AddControl(grid, c.slope, 5, col + 2);
    c.slopeText = NewText(frame, wxT("Slope"));
    AddControl(grid, c.slopeText, 5, col + 3);
    // Tab follows the block's rows, left to right, top to bottom.
    OrderTabs({c.verticalSize, c.voltUnit, c.timeBase, c.timeUnit, c.threshold, c.verticalPosition, c.spectrum, c.onOff,
               c.horizontalPosition, c.slope});
    return grid;
}

// Binds or unbinds one handler with `handler` as the handling object.
template <typename EventTag, typename Method>
void Route(bool connect, wxEvtHandler* source, const EventTag& type, Method method, BuiltFrame* handler,
           int id = wxID_ANY) {
    if (connect)
        source->Bind(type, method, handler, id);
    else
        source->Unbind(type, method, handler, id);
}

}  // namespace

BuiltFrame::BuiltFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                       long style)
    : wxFrame(parent, id, title, pos, size, style, wxT("frame")) {
    SetSizeHints(wxSize(kLeastWidth, kLeastHeight), wxDefaultSize);

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    wxGridBagSizer* controlsSizer = NewGridBag(0, 0, wxBOTH);
    // The two channels' blocks differ only in where they sit, their spacing,
    // their unit choices' width and the threshold they start with.
    const ChannelBlockLayout left{1, FromDIP(12), FromDIP(wxSize(55, -1)), 1};
    const ChannelBlockLayout right{0, 0, wxDefaultSize, 0};
    leftControlsGrid = BuildChannelBlock(
        this, left,
        {leftVerticalSizeChoice, leftTimeBaseChoice, leftThresholdSpin, leftVoltUnitChoice, leftTimeUnitChoice,
         leftThresholdUnitText, leftThresholdText, leftTimeBaseText, leftVerticalSizeText, leftVerticalPositionSpin,
         leftVerticalPositionText, leftSpectrumButton, leftOnOffButton, leftHorizontalPositionSpin,
         leftHorizontalPositionText, leftSlopeChoice, leftSlopeText});
    AddNested(controlsSizer, leftControlsGrid, 0, 2);
    rightControlsGrid = BuildChannelBlock(
        this, right,
        {rightVerticalSizeChoice, rightTimeBaseChoice, rightThresholdSpin, rightVoltUnitChoice, rightTimeUnitChoice,
         rightThresholdUnitText, rightThresholdText, rightTimeBaseText, rightVerticalSizeText,
         rightVerticalPositionSpin, rightVerticalPositionText, rightSpectrumButton, rightOnOffButton,
         rightHorizontalPositionSpin, rightHorizontalPositionText, rightSlopeChoice, rightSlopeText});
    AddNested(controlsSizer, rightControlsGrid, 0, 15);
    mainSizer->Add(controlsSizer, 1, wxEXPAND, 5);

    // Screen: a fixed height (450 px where the display has room, see
    // FitToRoom), between 400 and 1350 px wide.
    auto* screenSizer = new wxBoxSizer(wxVERTICAL);
    screenPanel = new PicturePanel(this, wxID_ANY, wxPoint(0, 0), FromDIP(wxSize(400, 450)), wxTAB_TRAVERSAL, wxT("panel"));
    SetScreenHeight(FullScreenHeight());
    screenItem = screenSizer->Add(screenPanel, 1, wxALL | wxEXPAND, 5);
    mainSizer->Add(screenSizer, 1, wxEXPAND, 5);

    // Readout row. The empty columns between the cells take the grid-bag's
    // empty-cell width, which spaces the readouts out.
    wxGridBagSizer* readoutSizer = readoutGrid = NewGridBag(0, 0, wxHORIZONTAL);
    wxGridBagSizer* leftReadoutSizer = leftReadoutGrid = NewGridBag(0, 0, wxBOTH);

    // Times reach the time base (at most 250 ms); voltages 500 V at two
    // thirds of a 300 px screen from a zero line moved 100 px: 833333.33 mV.
    const wxString widestTime = wxT("-888.88");
    const wxString widestVolts = wxT("-888888.88");
    leftTimeCaption = NewText(this, wxT("ms:"));
    AddControl(leftReadoutSizer, leftTimeCaption, 0, 0);
    leftTimeReadout = NewReadout(this, widestTime);
    AddControl(leftReadoutSizer, leftTimeReadout, 0, 3);
    leftVoltCaption = NewText(this, wxT("mv:"));
    AddControl(leftReadoutSizer, leftVoltCaption, 0, 4);
    leftVoltReadout = NewReadout(this, widestVolts);
    AddControl(leftReadoutSizer, leftVoltReadout, 0, 8);
    AddNested(readoutSizer, leftReadoutSizer, 0, 0);

    rightTimeReadout = NewReadout(this, widestTime);
    AddControl(readoutSizer, rightTimeReadout, 0, 45);
    rightVoltReadout = NewReadout(this, widestVolts);
    AddControl(readoutSizer, rightVoltReadout, 0, 53);
    rightTimeCaption = NewText(this, wxT("ms:"));
    AddControl(readoutSizer, rightTimeCaption, 0, 42);
    rightVoltCaption = NewText(this, wxT("mv:"));
    AddControl(readoutSizer, rightVoltCaption, 0, 48);

    mainSizer->Add(readoutSizer, 1, wxEXPAND, 5);


    SetSizer(mainSizer);
    SetSpacing(false);
    Layout();

    menuBar = new wxMenuBar(0);
    mainMenu = new wxMenu();
    signalSourceItem = new wxMenuItem(mainMenu, wxID_ANY, wxT("Signal Source"), wxEmptyString, wxITEM_NORMAL);
    mainMenu->Append(signalSourceItem);
    menuBar->Append(mainMenu, wxT("Menu"));
    SetMenuBar(menuBar);

    // The work area and the decorations decide the layout's density and the
    // minimum size: see FitToRoom and ContentMinimum.
    WindowPlacement::Rules rules;
    rules.least = wxSize(kLeastWidth, kLeastHeight);
    rules.contentMinimum = [this](const wxRect&, const wxSize&, bool) { return ContentMinimum(); };
    rules.fitToRoom = [this](int room) { return FitToRoom(room); };
    placement = std::make_unique<WindowPlacement>(this, std::move(rules));

    NameControls();
    ConnectHandlers(true);
}

void BuiltFrame::NameControls() {
    // What each control is, and which channel where there are two: the
    // visible labels run words together and do not say the channel.
    struct Channel {
        const char* side;
        wxWindow *verticalSize, *voltUnit, *timeBase, *timeUnit, *threshold, *verticalPosition, *horizontalPosition,
            *slope, *spectrum, *onOff, *timeReadout, *voltReadout;
    };
    const Channel channels[] = {
        {"Left", leftVerticalSizeChoice, leftVoltUnitChoice, leftTimeBaseChoice, leftTimeUnitChoice, leftThresholdSpin,
         leftVerticalPositionSpin, leftHorizontalPositionSpin, leftSlopeChoice, leftSpectrumButton, leftOnOffButton,
         leftTimeReadout, leftVoltReadout},
        {"Right", rightVerticalSizeChoice, rightVoltUnitChoice, rightTimeBaseChoice, rightTimeUnitChoice,
         rightThresholdSpin, rightVerticalPositionSpin, rightHorizontalPositionSpin, rightSlopeChoice,
         rightSpectrumButton, rightOnOffButton, rightTimeReadout, rightVoltReadout},
    };
    // Plain words, as a speech synthesiser reads them (the visible texts run
    // words together). The On/Off buttons are named by the trace's state
    // (WorkingFrame), which their labels do not say.
    for (const Channel& c : channels) {
        const wxString side = wxString::FromUTF8(c.side) + " ";
        accessible::SetName(c.verticalSize, side + "vertical size");
        accessible::SetName(c.voltUnit, side + "vertical size unit");
        accessible::SetName(c.timeBase, side + "time base");
        accessible::SetName(c.timeUnit, side + "time base unit");
        accessible::SetName(c.threshold, side + "threshold");
        accessible::SetName(c.verticalPosition, side + "vertical position");
        accessible::SetName(c.horizontalPosition, side + "horizontal position");
        accessible::SetDescription(c.verticalPosition, "pixels");
        accessible::SetDescription(c.horizontalPosition, "pixels");
        accessible::SetName(c.slope, side + "slope");
        accessible::SetName(c.spectrum, side + "spectrum");
        accessible::SetName(c.onOff, side + "trace");
        // A readout is read as its figure with its meaning (WorkingFrame
        // names it anew with every figure).
        accessible::SetName(c.timeReadout, side + "time, 0.00 milliseconds");
        accessible::SetName(c.voltReadout, side + "voltage, 0.00 millivolts");
    }
    // The panel keeps its toolkit name ("panel"); only the platform's name.
    // Its description tells what the keyboard cursor reads (WorkingFrame).
    accessible::SetPlatformName(screenPanel, "Screen");
    accessible::SetDescription(screenPanel, "Arrow keys read the traces");

    // Of the visible texts only the thresholds' unit belongs to a control
    // that has no other word for it; the rest would only repeat the names.
    accessible::AnnounceWhenShown(this);
    accessible::TieLabel(leftThresholdUnitText, leftThresholdSpin);
    accessible::TieLabel(rightThresholdUnitText, rightThresholdSpin);
}

wxSize BuiltFrame::ContentMinimum() {
    wxSizer* mainSizer = GetSizer();
    mainSizer->GetMinSize();  // brings every item's minimum up to date
    // The box sizer's own minimum is inflated by the equal proportions of its
    // three rows, so add up the rows' minimum heights instead.
    wxSize content(0, 0);
    for (wxSizerItem* item : mainSizer->GetChildren()) {
        const wxSize row = item->GetMinSizeWithBorder();
        content.x = std::max(content.x, row.x);
        content.y += row.y;
    }
    return content;
}

void BuiltFrame::SetSpacing(bool dense) {
    // The control blocks: 5 px around each control, or, short of room, 5 px
    // beside it and 3 px between the rows. Their first row is empty; it takes
    // the grid-bag's empty-cell height (20 px), and none where room is short.
    // The empty columns keep their width, which spaces the blocks out.
    for (wxGridBagSizer* grid : {leftControlsGrid, rightControlsGrid}) {
        for (wxSizerItem* item : grid->GetChildren()) {
            if (!item->IsWindow()) continue;
            item->SetFlag((item->GetFlag() & ~wxALL) | (dense ? wxLEFT | wxRIGHT : wxALL));
            item->SetBorder(FromDIP(5));
        }
        grid->SetVGap(dense ? FromDIP(3) : 0);
        grid->SetEmptyCellSize(FromDIP(wxSize(10, dense ? 0 : 20)));
    }
    // The readouts and the screen: 5 px around them, or 2 px.
    const int border = FromDIP(dense ? 2 : 5);
    for (wxGridBagSizer* grid : {leftReadoutGrid, readoutGrid})
        for (wxSizerItem* item : grid->GetChildren())
            if (item->IsWindow()) item->SetBorder(border);
    screenItem->SetBorder(border);
}

void BuiltFrame::SetScreenHeight(int height) {
    screenPanel->SetMinSize(wxSize(FromDIP(400), height));
    screenPanel->SetMaxSize(wxSize(FromDIP(1350), height));
}

bool BuiltFrame::FitToRoom(int room) {
    const wxSize before = ContentMinimum();
    const int screenBefore = screenPanel->GetMinSize().y;
    const int borderBefore = screenItem->GetBorder();
    SetSpacing(false);
    SetScreenHeight(FullScreenHeight());
    int excess = ContentMinimum().y - room;
    if (excess > 0) {
        SetSpacing(true);
        excess = ContentMinimum().y - room;
        // Every pixel rule of the screen follows the height it has (the
        // zero line, the vertical size, the graticule from the top).
        if (excess > 0) SetScreenHeight(std::max(LeastScreenHeight(), FullScreenHeight() - excess));
    }
    const bool changed = screenPanel->GetMinSize().y != screenBefore || screenItem->GetBorder() != borderBefore ||
                         ContentMinimum() != before;
    if (changed) Layout();
    return changed;
}

BuiltFrame::~BuiltFrame() {
    // The child windows still exist here: the toolkit destroys them only in
    // the base class destructor.
    ConnectHandlers(false);
}

void BuiltFrame::ConnectHandlers(bool connect) {
    Route(connect, this, wxEVT_CLOSE_WINDOW, &BuiltFrame::OnMainClose, this);
    Route(connect, leftVerticalSizeChoice, wxEVT_CHOICE, &BuiltFrame::OnLeftVerticalSizeChoice, this);
    Route(connect, leftTimeBaseChoice, wxEVT_CHOICE, &BuiltFrame::OnLeftTimeBaseChoice, this);
    Route(connect, leftThresholdSpin, wxEVT_SPINCTRL, &BuiltFrame::OnLeftThresholdSpin, this);
    Route(connect, leftVoltUnitChoice, wxEVT_CHOICE, &BuiltFrame::OnLeftVoltUnitChoice, this);
    Route(connect, leftTimeUnitChoice, wxEVT_CHOICE, &BuiltFrame::OnLeftTimeUnitChoice, this);
    Route(connect, leftVerticalPositionSpin, wxEVT_SPINCTRL, &BuiltFrame::OnLeftVerticalPositionSpin, this);
    Route(connect, leftSpectrumButton, wxEVT_BUTTON, &BuiltFrame::OnLeftSpectrumButton, this);
    Route(connect, leftOnOffButton, wxEVT_LEFT_DOWN, &BuiltFrame::OnLeftOnOffDown, this);
    Route(connect, leftHorizontalPositionSpin, wxEVT_SPINCTRL, &BuiltFrame::OnLeftHorizontalPositionSpin, this);
    Route(connect, leftSlopeChoice, wxEVT_CHOICE, &BuiltFrame::OnLeftSlopeChoice, this);
    Route(connect, rightVerticalSizeChoice, wxEVT_CHOICE, &BuiltFrame::OnRightVerticalSizeChoice, this);
    Route(connect, rightVoltUnitChoice, wxEVT_CHOICE, &BuiltFrame::OnRightVoltUnitChoice, this);
    Route(connect, rightTimeBaseChoice, wxEVT_CHOICE, &BuiltFrame::OnRightTimeBaseChoice, this);
    Route(connect, rightTimeUnitChoice, wxEVT_CHOICE, &BuiltFrame::OnRightTimeUnitChoice, this);
    Route(connect, rightThresholdSpin, wxEVT_SPINCTRL, &BuiltFrame::OnRightThresholdSpin, this);
    Route(connect, rightVerticalPositionSpin, wxEVT_SPINCTRL, &BuiltFrame::OnRightVerticalPositionSpin, this);
    Route(connect, rightHorizontalPositionSpin, wxEVT_SPINCTRL, &BuiltFrame::OnRightHorizontalPositionSpin, this);
    Route(connect, rightSlopeChoice, wxEVT_CHOICE, &BuiltFrame::OnRightSlopeChoice, this);
    Route(connect, rightSpectrumButton, wxEVT_BUTTON, &BuiltFrame::OnRightSpectrumButton, this);
    Route(connect, rightOnOffButton, wxEVT_LEFT_DOWN, &BuiltFrame::OnRightOnOffDown, this);
    Route(connect, screenPanel, wxEVT_LEAVE_WINDOW, &BuiltFrame::OnScreenLeave, this);
    Route(connect, screenPanel, wxEVT_MOTION, &BuiltFrame::OnScreenMotion, this);
    Route(connect, screenPanel, wxEVT_PAINT, &BuiltFrame::OnScreenPaint, this);
    Route(connect, screenPanel, wxEVT_SIZE, &BuiltFrame::OnScreenSize, this);
    Route(connect, this, wxEVT_MENU, &BuiltFrame::OnSignalSourceMenu, this, signalSourceItem->GetId());
}
