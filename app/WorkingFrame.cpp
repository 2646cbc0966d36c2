#include "app/WorkingFrame.h"

#include <wx/dcclient.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <iomanip>
#include <optional>
#include <sstream>
#include <utility>

#include "acquisition/AcquisitionController.h"
#include "acquisition/CaptureRest.h"
#include "acquisition/ChannelPlot.h"
#include "acquisition/EngineReady.h"
#include "acquisition/ScreenReadout.h"
#include "app/AppIcon.h"
#include "app/Native.h"
#include "drawing/WindowScale.h"
#include "generators/ApplySavedChoice.h"
#include "generators/SignalSourceFormLogic.h"
#include "kelvaro/Kelvaro.h"
#include "spectrum/SpectrumPair.h"
#include "window/AccessibleName.h"
#include "window/WindowSight.h"

namespace {
const char* const kStartFailureText =
    "Opening PortAudio stream did not succeed,\nreopening application after verify Recording Devices\nmay solve "
    "this problem";

wxString FormatReadout(double value) { return wxString::FromUTF8(screenreadout::Format(value).c_str()); }

screenreadout::Channel SettingsOf(const ChannelPlot& plot) {
    return {plot.timeBase.load(), plot.verticalSize.load(), plot.width.load(), plot.height.load(),
            plot.centerY.load()};
}

// A readout shows the figure; a screen reader reads it with its meaning
// ("Left time, 0.50 milliseconds"), the figure being its text.
void ShowReadout(wxStaticText* readout, const wxString& what, const wxString& figure, const char* unit) {
    readout->SetLabelText(figure);
    accessible::SetName(readout, what + ", " + figure + " " + unit);
}
void ShowTime(wxStaticText* readout, const wxString& side, double ms) {
    ShowReadout(readout, side + " time", FormatReadout(ms), "milliseconds");
}
void ShowVolts(wxStaticText* readout, const wxString& side, double mv) {
    ShowReadout(readout, side + " voltage", FormatReadout(mv), "millivolts");
}

// Entry text as a number; every entry of the value lists is a decimal number.
double EntryValue(wxChoice* choice, int index) {
    double value = 0.0;
    choice->GetString(index).ToCDouble(&value);
    return value;
}

// Rewrites every entry of `list` multiplied by `factor`, formatted "%g".
void RescaleEntries(wxChoice* list, double factor) {
    for (unsigned int i = 0; i < list->GetCount(); ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", EntryValue(list, static_cast<int>(i)) * factor);
        list->SetString(i, wxString::FromUTF8(text));
    }
}

// How a speech synthesiser should say a unit choice's item.
wxString SpokenUnit(const wxString& item) {
    if (item == "Volts") return "volts";
    if (item == "mV") return "millivolts";
    if (item == "Sec") return "seconds";
    if (item == "mSec") return "milliseconds";
    return item;
}

// A value list is described by its unit; its unit choice by the value the
// two make ("Left vertical size 0.05 volts"), so that choosing another unit,
// which rewrites the list, is spoken at once (a description change on the
// focused control).
void DescribeUnit(wxChoice* list, wxChoice* unitChoice) {
    const wxString unit = SpokenUnit(unitChoice->GetStringSelection());
    accessible::SetDescription(list, unit);
    accessible::SetDescription(unitChoice, list->GetName() + " " + list->GetStringSelection() + " " + unit);
}

// Unit choice handler body: selection 0 is the large unit ("Sec", "Volts"),
// 1 the small one ("mSec", "mV"); `flag` says which unit the entries are in.
void SwitchUnit(wxChoice* unitChoice, wxChoice* list, int& flag) {
    const int selection = unitChoice->GetSelection();
    if (selection == 0 && flag != 0) {
        RescaleEntries(list, 0.001);
        flag = 0;
    } else if (selection == 1 && flag != 1) {
        RescaleEntries(list, 1000.0);
        flag = 1;
    }
    DescribeUnit(list, unitChoice);
}

// Value of the selected entry in the base unit (seconds or volts).
double SelectedValue(wxChoice* list, wxChoice* unitChoice) {
    double value = EntryValue(list, list->GetSelection());
    if (unitChoice->GetSelection() == 1) value *= 0.001;
    return value;
}

// The button's name says whether the trace is shown ("Left trace, on"): its
// label names the action, which a screen reader's user cannot tell from.
void NameTraceButton(wxButton* button, bool shown) {
    const wxString side = button->GetName().BeforeFirst(',');
    accessible::SetName(button, side + (shown ? ", on" : ", off"));
}

void ToggleTrace(ChannelPlot* plot, wxButton* button) {
    if (plot->enabled.load()) {
        plot->enabled = false;
        button->SetLabel("On");
    } else {
        plot->enabled = true;
        button->SetLabel("Off");
    }
    NameTraceButton(button, plot->enabled.load());
}
}  // namespace

WorkingFrame::WorkingFrame()
    // Logical pixels (the window does not exist yet: the primary display's).
    : BuiltFrame(nullptr, wxID_ANY, "Oscilloscope", wxDefaultPosition, wxWindow::FromDIP(wxSize(1010, 725), nullptr),
                 wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL),
      exitProcess([](int status) { std::exit(status); }),
      abandonProcess([](int status) { std::_Exit(status); }),
      exitTimer(this) {
    Bind(wxEVT_TIMER, &WorkingFrame::OnExitTimer, this, exitTimer.GetId());
    appicon::SetIcons(*this);
    // The panel's background is the theme's either way (nothing handles its
    // erase events and it has no colour of its own); the erase style would
    // also build a device context for every repaint, about half a
    // millisecond each on GTK 3 (font and colour look-ups, an X round trip).
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    screenPanel->SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    Initialize();  // the first result is not looked at
    leftTimeInMs = rightTimeInMs = leftVoltsInMv = rightVoltsInMv = 1;

    // The plots work in logical pixels; the screen's canvases are drawn at
    // the display's scale (the left plot's, which holds the screen).
    const wxSize panelSize = windowscale::LogicalSize(*screenPanel);
    const int maxWidth = screenPanel->ToDIP(screenPanel->GetMaxSize()).GetWidth();
    // The canvases hold the full height, whatever the panel has on this
    // display: the window may move to a larger one.
    const int maxHeight = screenPanel->ToDIP(FullScreenHeight());
    leftPlot = std::make_unique<ChannelPlot>(panelSize.GetWidth(), panelSize.GetHeight(), maxWidth, maxHeight,
                                             windowscale::DrawingScale(*screenPanel));
    rightPlot = std::make_unique<ChannelPlot>(panelSize.GetWidth(), panelSize.GetHeight(), maxWidth, maxHeight);

    engineReady = Initialize();
    if (engineReady) {
        leftPlot->enabled = true;
        rightPlot->enabled = true;
    } else {
        native::ShowMessage(kStartFailureText, "Message");
    }

    NameTraceButton(leftOnOffButton, leftPlot->enabled.load());
    NameTraceButton(rightOnOffButton, rightPlot->enabled.load());

    spectrumPair = std::make_unique<SpectrumPair>();
    rightPlot->ShareWorkCanvas(*leftPlot);
    leftPlot->requestRepaint = [this] { RequestRepaint(); };

    controller = std::make_unique<AcquisitionController>(leftPlot.get(), rightPlot.get());
    controller->Start();
    // A window nobody can see draws nothing, and with none seen and no
    // history recorded the capture rests.
    sight = windowsight::Follow(*this, *screenPanel, [this](bool seen) {
        scopeSeen = seen;
        controller->SetSeen(seen);
        RestCaptureWhenUnused();
    });
    spectrumPair->FollowSightChanges([this] { RestCaptureWhenUnused(); });
    // The signal source dialog is made when the menu item is first chosen
    // (OnSignalSourceMenu). Its radio buttons make GTK's theme load its SVG
    // images, which brings in librsvg with its dependencies: resident memory
    // (docs/performance.md) for a dialog many sessions never open.

    // A focused On/Off button activated from the keyboard (space, enter)
    // sends a click; the mouse never does, as its press is consumed.
    leftOnOffButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleTrace(leftPlot.get(), leftOnOffButton); });
    rightOnOffButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleTrace(rightPlot.get(), rightOnOffButton); });
    // Moved to a monitor of another scale (or the desktop's scale changed):
    // the next frame is drawn at the new one. Paints check it too, since not
    // every platform sends the event.
    Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
        FollowDisplayScale();
        event.Skip();
    });
    BindScreenCursor();
    for (auto [list, unit] : {std::pair{leftVerticalSizeChoice, leftVoltUnitChoice}, std::pair{leftTimeBaseChoice, leftTimeUnitChoice},
                              std::pair{rightVerticalSizeChoice, rightVoltUnitChoice}, std::pair{rightTimeBaseChoice, rightTimeUnitChoice}})
        DescribeUnit(list, unit);
}

void WorkingFrame::RestCaptureWhenUnused() {
    if (const std::optional<bool> rest = captureRest.Next(scopeSeen, spectrumPair->NeedsCapture())) RestCapture(*rest);
}

void WorkingFrame::FollowDisplayScale() {
    if (leftPlot != nullptr) leftPlot->wantedScale = windowscale::DrawingScale(*screenPanel).factor;
}

WorkingFrame::~WorkingFrame() {
    // Hidden while the members its sight handler uses still exist: the
    // toolkit's own destructor would hide a shown window after they are gone.
    Hide();
    StopWorkers();  // after the exit sequence's, if one runs
}

void WorkingFrame::StopWorkers() {
    std::call_once(stopOnce, [this] {
        if (controller) controller->Stop();
        if (spectrumPair) spectrumPair->StopWorkers();
        Shutdown();
    });
}

void WorkingFrame::RequestRepaint() {
    // Worker thread. Nothing to refresh (the frame left the picture as it
    // was, or the GUI thread already took the change) asks nothing of the GUI
    // thread, whose every wake-up runs the toolkit's idle handling; a change
    // is handed over once, coalesced with any request still pending.
    {
        std::lock_guard<std::mutex> lock(leftPlot->canvasLock);
        if (leftPlot->refreshBox.Empty()) return;
    }
    if (repaintPending.exchange(true)) return;
    CallAfter([this] {
        repaintPending = false;
        // Only where the pictures changed since the last request: the
        // toolkit's part of a repaint, most of the GUI thread's work, shrinks
        // with the area. The box is in device pixels at the canvases' scale:
        // both are read under one lock, so a rescale cannot come between.
        PixelBox box;
        PixelScale scale;
        {
            std::lock_guard<std::mutex> lock(leftPlot->canvasLock);
            box = std::exchange(leftPlot->refreshBox, PixelBox{});
            scale = leftPlot->scale;
        }
        if (box.Empty()) return;
        screenPanel->RefreshRect(windowscale::WindowRect(box, windowscale::DevicePerUnit(*screenPanel, scale)), false);
        sight.Asked();
    });
}

void WorkingFrame::OnMainClose(wxCloseEvent&) {
    if (exitSequence.Begun()) return;  // already leaving
    leftPlot->enabled = false;
    rightPlot->enabled = false;
    Hide();
    spectrumPair->HideWindows();
    // The stop starts now, on a thread of its own: it has until the deadline,
    // and the GUI thread never waits for it beyond that.
    exitSequence.Begin();
    // Returning to the event loop lets the hides reach the display now; the
    // process leaves from the timer.
    exitTimer.StartOnce(kExitDelayMs);
}

void WorkingFrame::OnExitTimer(wxTimerEvent&) {
    // The windows are hidden: the GUI thread may block here.
    if (exitSequence.Finish() == ExitSequence::Outcome::kStopped) {
        exitProcess(0);
    } else {
        // A stream or the engine's supervisor did not stop (a capture
        // callback stuck in its driver): leave without them.
        abandonProcess(0);
    }
}

// Channel settings ----------------------------------------------------------

void WorkingFrame::OnLeftVerticalSizeChoice(wxCommandEvent&) {
    leftPlot->verticalSize = SelectedValue(leftVerticalSizeChoice, leftVoltUnitChoice);
    DescribeUnit(leftVerticalSizeChoice, leftVoltUnitChoice);
}

void WorkingFrame::OnRightVerticalSizeChoice(wxCommandEvent&) {
    rightPlot->verticalSize = SelectedValue(rightVerticalSizeChoice, rightVoltUnitChoice);
    DescribeUnit(rightVerticalSizeChoice, rightVoltUnitChoice);
}

void WorkingFrame::OnLeftTimeBaseChoice(wxCommandEvent&) {
    leftPlot->timeBase = SelectedValue(leftTimeBaseChoice, leftTimeUnitChoice);
    DescribeUnit(leftTimeBaseChoice, leftTimeUnitChoice);
}

void WorkingFrame::OnRightTimeBaseChoice(wxCommandEvent&) {
    rightPlot->timeBase = SelectedValue(rightTimeBaseChoice, rightTimeUnitChoice);
    DescribeUnit(rightTimeBaseChoice, rightTimeUnitChoice);
}

void WorkingFrame::OnLeftVoltUnitChoice(wxCommandEvent&) {
    SwitchUnit(leftVoltUnitChoice, leftVerticalSizeChoice, leftVoltsInMv);
}

void WorkingFrame::OnRightVoltUnitChoice(wxCommandEvent&) {
    SwitchUnit(rightVoltUnitChoice, rightVerticalSizeChoice, rightVoltsInMv);
}

void WorkingFrame::OnLeftTimeUnitChoice(wxCommandEvent&) {
    SwitchUnit(leftTimeUnitChoice, leftTimeBaseChoice, leftTimeInMs);
}

void WorkingFrame::OnRightTimeUnitChoice(wxCommandEvent&) {
    SwitchUnit(rightTimeUnitChoice, rightTimeBaseChoice, rightTimeInMs);
}

void WorkingFrame::OnLeftThresholdSpin(wxSpinEvent&) {
    leftPlot->threshold = static_cast<double>(leftThresholdSpin->GetValue()) * 0.001;
}

void WorkingFrame::OnRightThresholdSpin(wxSpinEvent&) {
    rightPlot->threshold = static_cast<double>(rightThresholdSpin->GetValue()) * 0.001;
}

void WorkingFrame::OnLeftVerticalPositionSpin(wxSpinEvent&) {
    leftPlot->SetVerticalPosition(leftVerticalPositionSpin->GetValue());
}

void WorkingFrame::OnRightVerticalPositionSpin(wxSpinEvent&) {
    rightPlot->SetVerticalPosition(rightVerticalPositionSpin->GetValue());
}

void WorkingFrame::OnLeftHorizontalPositionSpin(wxSpinEvent&) {
    leftPlot->offsetX = leftHorizontalPositionSpin->GetValue();
}

void WorkingFrame::OnRightHorizontalPositionSpin(wxSpinEvent&) {
    rightPlot->offsetX = rightHorizontalPositionSpin->GetValue();
}

void WorkingFrame::OnLeftSlopeChoice(wxCommandEvent&) {
    controller->SetLeftSlope(leftSlopeChoice->GetSelection() == 0);
}

void WorkingFrame::OnRightSlopeChoice(wxCommandEvent&) {
    controller->SetRightSlope(rightSlopeChoice->GetSelection() == 0);
}

// The press is consumed: the native button neither shows a pressed state nor
// sends a click, so a mouse press toggles exactly once. Keyboard activation
// arrives as the click (bound in the constructor).
void WorkingFrame::OnLeftOnOffDown(wxMouseEvent&) { ToggleTrace(leftPlot.get(), leftOnOffButton); }

void WorkingFrame::OnRightOnOffDown(wxMouseEvent&) { ToggleTrace(rightPlot.get(), rightOnOffButton); }

// Window commands -------------------------------------------------------------

void WorkingFrame::OnLeftSpectrumButton(wxCommandEvent&) { spectrumPair->ShowLeftWindow(this); }

void WorkingFrame::OnRightSpectrumButton(wxCommandEvent&) { spectrumPair->ShowRightWindow(this); }

void WorkingFrame::OnSignalSourceMenu(wxCommandEvent&) {
    // Made once and kept hidden between uses: it keeps the confirmed choice.
    if (signalSourceDialog == nullptr) signalSourceDialog = new SignalSourceFormLogic(this);
    signalSourceDialog->ShowModal();  // every way of closing returns 1
    ApplySavedChoice(*signalSourceDialog, *controller, *spectrumPair);
}

// Screen ----------------------------------------------------------------------

void WorkingFrame::OnScreenLeave(wxMouseEvent&) {
    ShowTime(rightTimeReadout, "Right", 0.0);
    ShowVolts(rightVoltReadout, "Right", 0.0);
}

void WorkingFrame::OnScreenMotion(wxMouseEvent&) {
    const wxPoint position = windowscale::LogicalPoint(*screenPanel, screenPanel->ScreenToClient(wxGetMousePosition()));
    UpdateReadouts(position.x, position.y);
}

void WorkingFrame::UpdateReadouts(int x, int y) {
    const screenreadout::Channel left = SettingsOf(*leftPlot), right = SettingsOf(*rightPlot);
    ShowTime(leftTimeReadout, "Left", screenreadout::TimeMs(left, x));
    ShowVolts(leftVoltReadout, "Left", screenreadout::VoltMv(left, y));
    ShowTime(rightTimeReadout, "Right", screenreadout::TimeMs(right, x));
    ShowVolts(rightVoltReadout, "Right", screenreadout::VoltMv(right, y));
}

void WorkingFrame::BindScreenCursor() {
    screenPanel->Bind(wxEVT_KEY_DOWN, &WorkingFrame::OnScreenKey, this);
    // The focus frame comes and goes with the focus; taking it also
    // describes what the panel shows where the cursor stands.
    screenPanel->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        ReadAtCursor(cursorColumn);
        event.Skip();
    });
    screenPanel->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        screenPanel->Refresh(false);
        event.Skip();
    });
}

void WorkingFrame::OnScreenKey(wxKeyEvent& event) {
    const int width = leftPlot->width.load();
    const bool fine = event.ControlDown() || event.ShiftDown();
    switch (event.GetKeyCode()) {
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT: ReadAtCursor(screenreadout::Step(cursorColumn, -1, fine, width)); break;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT: ReadAtCursor(screenreadout::Step(cursorColumn, +1, fine, width)); break;
        case WXK_HOME:
        case WXK_NUMPAD_HOME: ReadAtCursor(0); break;
        case WXK_END:
        case WXK_NUMPAD_END: ReadAtCursor(width - 1); break;
        default: event.Skip();  // Tab and the rest: the toolkit's
    }
}

void WorkingFrame::ReadAtCursor(int x) {
    cursorColumn = std::max(0, std::min(x, leftPlot->width.load() - 1));
    wxString spoken;
    const struct {
        ChannelPlot* plot;
        const char* side;
        wxStaticText *time, *volts;
    } channels[] = {{leftPlot.get(), "Left", leftTimeReadout, leftVoltReadout},
                    {rightPlot.get(), "Right", rightTimeReadout, rightVoltReadout}};
    for (const auto& c : channels) {
        const screenreadout::Channel settings = SettingsOf(*c.plot);
        const double ms = screenreadout::TimeMs(settings, cursorColumn);
        const int row = c.plot->TraceRowAt(cursorColumn);
        const bool traced = row != ChannelPlot::kNoTrace;
        const double mv = traced ? screenreadout::VoltMv(settings, row) : 0.0;
        ShowTime(c.time, c.side, ms);
        ShowVolts(c.volts, c.side, mv);
        if (!spoken.empty()) spoken += ". ";
        spoken += wxString::FromUTF8(screenreadout::Spoken(c.side, ms, traced, mv).c_str());
    }
    accessible::SetDescription(screenPanel, spoken);
    screenPanel->Refresh(false);
}

void WorkingFrame::DrawScreenCursor(wxDC& dc) {
    const wxSize size = screenPanel->GetClientSize();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxWHITE, screenPanel->FromDIP(2)));
    dc.DrawRectangle(wxRect(size).Deflate(screenPanel->FromDIP(1)));
    const int x = screenPanel->FromDIP(cursorColumn);
    dc.SetPen(wxPen(*wxYELLOW, 1, wxPENSTYLE_SHORT_DASH));
    dc.DrawLine(x, 0, x, size.y);
}

void WorkingFrame::OnScreenPaint(wxPaintEvent&) {
    sight.Painted();
    const int width = leftPlot != nullptr ? leftPlot->width.load() : 0;
    const int height = leftPlot != nullptr ? leftPlot->height.load() : 0;
    PixelScale scale;
    if (width > 0 && height > 0) {
        FollowDisplayScale();
        std::lock_guard<std::mutex> lock(leftPlot->canvasLock);
        // The copy differs from the view only in the rows that changed since
        // it was taken (all of it after a new size); both in device pixels.
        scale = leftPlot->scale;
        const PixelBox& changed = leftPlot->copyBox;
        screen.Update(leftPlot->viewDC, scale.ToDevice(width), scale.ToDevice(height), leftPlot->frameNumber,
                      changed.y0, changed.y1);
        leftPlot->copyBox = PixelBox{};
    }
    screen.PaintWindow(*screenPanel, windowscale::DevicePerUnit(*screenPanel, scale));
    if (wxWindow::FindFocus() == screenPanel) {
        wxPaintDC dc(screenPanel);
        DrawScreenCursor(dc);
    }
}

void WorkingFrame::OnScreenSize(wxSizeEvent&) {
    if (leftPlot == nullptr || rightPlot == nullptr) return;
    // Each plot recomputes its zero line from its kept vertical position.
    const wxSize size = windowscale::LogicalSize(*screenPanel);
    leftPlot->SetSize(size.GetWidth(), size.GetHeight());
    rightPlot->SetSize(size.GetWidth(), size.GetHeight());
}
