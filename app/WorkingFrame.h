// The oscilloscope window: builds and wires every long-lived object of the
// program and handles the main window's events. GUI thread only.
#pragma once

#include <wx/timer.h>

#include <atomic>
#include <functional>

#include "app/BuiltFrame.h"
#include "drawing/SurfaceBitmap.h"

class AcquisitionController;
class ChannelPlot;
class SignalSourceFormLogic;
class SpectrumPair;

class WorkingFrame : public BuiltFrame {
public:
    WorkingFrame();
    ~WorkingFrame() override;

    // Stops and joins the acquisition and spectrum workers, then stops the
    // capture stream. Idempotent; runs before the process exits.
    void StopWorkers();

    // How the program leaves the process after a close (std::exit by
    // default); tests replace it to observe the exit without ending the run.
    std::function<void(int)> exitProcess;

    // Time from the close request to the exit, in milliseconds.
    static constexpr int kExitDelayMs = 500;

    int leftTimeInMs;
    int rightTimeInMs;
    int leftVoltsInMv;
    int rightVoltsInMv;
    ChannelPlot* leftPlot = nullptr;
    ChannelPlot* rightPlot = nullptr;
    AcquisitionController* controller = nullptr;
    SpectrumPair* spectrumPair = nullptr;
    SignalSourceFormLogic* signalSourceDialog = nullptr;  // from the first use of its menu item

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

private:
    // Asks for a repaint from any thread; at most one request is pending.
    void RequestRepaint();

    // Fires once, kExitDelayMs after the close request: stops the workers and
    // leaves the process. The wait runs in the event loop, so the hidden
    // windows leave the screen at once.
    void OnExitTimer(wxTimerEvent& event);

    std::atomic<bool> repaintPending{false};
    bool workersStopped = false;
    bool closing = false;  // a close request was handled; the exit is pending
    wxTimer exitTimer;
    SurfaceBitmap screen;  // the view canvas as last painted
};
