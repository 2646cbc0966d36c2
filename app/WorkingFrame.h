// The oscilloscope window: builds and wires every long-lived object of the
// program and handles the main window's events. GUI thread only.
#pragma once

#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "acquisition/CaptureRest.h"
#include "app/BuiltFrame.h"
#include "lifecycle/ExitSequence.h"
#include "drawing/PixelPainter.h"
#include "window/WindowSight.h"

class AcquisitionController;
class ChannelPlot;
class SignalSourceFormLogic;
class SpectrumPair;

class WorkingFrame : public BuiltFrame {
public:
    WorkingFrame();
    ~WorkingFrame() override;

    // Stops and joins the acquisition and spectrum workers, then shuts the
    // engine down (its supervisor and capture stream), which can hang as long
    // as a capture device stuck in its driver. Any thread; runs once, a
    // second caller waits for the first.
    void StopWorkers();

    // How the program leaves the process after a close: `exitProcess` once
    // everything stopped (std::exit by default), `abandonProcess` when the
    // stop had not ended by the deadline (std::_Exit by default: no static
    // destructor may wait for the threads still stuck). Tests replace them to
    // observe the exit without ending the run.
    std::function<void(int)> exitProcess;
    std::function<void(int)> abandonProcess;

    // From the close request to the exit, in milliseconds, when everything
    // stopped by then.
    static constexpr int kExitDelayMs = static_cast<int>(ExitSequence::kDelay.count());
    // From the close request to the latest exit, in milliseconds, whatever
    // still runs.
    static constexpr int kExitDeadlineMs = static_cast<int>(ExitSequence::kDeadline.count());

    int leftTimeInMs;
    int rightTimeInMs;
    int leftVoltsInMv;
    int rightVoltsInMv;
    // Owned, made by the constructor; declared so that they go in the
    // reverse order: the controller (which draws on the plots) first.
    std::unique_ptr<ChannelPlot> leftPlot;
    std::unique_ptr<ChannelPlot> rightPlot;
    std::unique_ptr<SpectrumPair> spectrumPair;
    std::unique_ptr<AcquisitionController> controller;
    // A child window, destroyed by the toolkit with the frame; from the first
    // use of its menu item.
    SignalSourceFormLogic* signalSourceDialog = nullptr;

    void OnMainClose(wxCloseEvent& event) override;
    void OnLeftVerticalSizeChoice(wxCommandEvent& event) override;
    void OnLeftTimeBaseChoice(wxCommandEvent& event) override;
    void OnLeftThresholdSpin(wxSpinEvent& event) override;
    void OnLeftVoltUnitChoice(wxCommandEvent& event) override;
    void OnLeftTimeUnitChoice(wxCommandEvent& event) override;
    void OnLeftVerticalPositionSpin(wxSpinEvent& event) override;
    void OnLeftSpectrumButton(wxCommandEvent& event) override;
    void OnLeftOnOffDown(wxMouseEvent& event) override;
    void OnLeftHorizontalPositionSpin(wxSpinEvent& event) override;
    void OnLeftSlopeChoice(wxCommandEvent& event) override;
    void OnRightVerticalSizeChoice(wxCommandEvent& event) override;
    void OnRightVoltUnitChoice(wxCommandEvent& event) override;
    void OnRightTimeBaseChoice(wxCommandEvent& event) override;
    void OnRightTimeUnitChoice(wxCommandEvent& event) override;
    void OnRightThresholdSpin(wxSpinEvent& event) override;
    void OnRightVerticalPositionSpin(wxSpinEvent& event) override;
    void OnRightHorizontalPositionSpin(wxSpinEvent& event) override;
    void OnRightSlopeChoice(wxCommandEvent& event) override;
    void OnRightSpectrumButton(wxCommandEvent& event) override;
    void OnRightOnOffDown(wxMouseEvent& event) override;
    void OnScreenLeave(wxMouseEvent& event) override;
    void OnScreenMotion(wxMouseEvent& event) override;
    void OnScreenPaint(wxPaintEvent& event) override;
    void OnScreenSize(wxSizeEvent& event) override;
    void OnSignalSourceMenu(wxCommandEvent& event) override;

    // The readouts for a pointer at panel client position (x, y).
    void UpdateReadouts(int x, int y);

    // The keyboard cursor on the screen panel, a column in logical pixels:
    // the arrow keys move it a division (with Ctrl or Shift a column), Home
    // and End to the edges. Each move shows in the readouts both traces'
    // time and voltage at that column (what the mouse shows with the pointer
    // on the trace) and has a screen reader speak them.
    int cursorColumn = 0;
    void ReadAtCursor(int x);
    void OnScreenKey(wxKeyEvent& event);

private:
    // Binds the screen panel's keys and focus changes to the keyboard cursor.
    void BindScreenCursor();
    // Over the painted screen, while the panel has the focus: its frame and
    // the cursor's column.
    void DrawScreenCursor(wxDC& dc);

    // GUI thread: asks the acquisition worker to draw the screen at the
    // display's current scale (it does at its next frame when that changed).
    void FollowDisplayScale();
    // Asks for a repaint from any thread; at most one request is pending.
    void RequestRepaint();
    // GUI thread: lets the capture rest while no window can be seen and
    // none records a history, and wakes it when one needs it again.
    void RestCaptureWhenUnused();

    // Fires once, kExitDelayMs after the close request: leaves the process
    // as the exit sequence says. The wait for the timer runs in the event
    // loop, so the hidden windows leave the screen at once.
    void OnExitTimer(wxTimerEvent& event);

    std::atomic<bool> repaintPending{false};
    bool scopeSeen = false;       // the main window can be seen; GUI thread
    CaptureRest captureRest;      // when to rest the engine's capture; GUI thread
    std::once_flag stopOnce;
    ExitSequence exitSequence{[this] { StopWorkers(); }};  // begun by the close request
    wxTimer exitTimer;
    windowsight::Follower sight;  // the main window's: told of the screen's repaints
    PixelPainter screen;  // the view canvas as last painted
};
