// One spectrum window: shows the "FFT" magnitude spectrum or the "time/Freq"
// history of its current provider, drawn on its own worker thread, with the
// frequency readout at the mouse pointer.
//
// Threads: every handler and every public call run on the GUI thread; the
// worker only composes pictures in `view` (under view.canvasLock) and asks the
// GUI thread to repaint through a coalesced post. `provider`, `running` and
// `seen` are atomics written by the GUI thread and read once per worker step.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "drawing/BarPainter.h"
#include "drawing/PixelPainter.h"
#include "drawing/WindowPlacement.h"
#include "drawing/WindowSight.h"

#include "contracts/DataContracts.h"
#include "spectrum/GeneratedFrame.h"
#include "spectrum/SpectrumView.h"

class SpectrumFrame : public GeneratedFrame {
public:
    // Builds the hidden, idle window and starts its worker. `initialProvider`
    // is not owned.
    explicit SpectrumFrame(ISingleChannelDataProvider* initialProvider);
    // Stops and joins the worker before anything is torn down.
    ~SpectrumFrame() override;

    // The next worker step reads from `newProvider` (not owned).
    void SetProvider(ISingleChannelDataProvider* newProvider);
    // Samples per second, used for the bin frequencies of the columns.
    void SetSampleRate(double rate);
    void SetRunning(bool run);
    bool IsRunning() const;
    // Whether the window can be seen (shown, not minimised, not covered).
    // Unseen, it draws nothing: in "FFT" it takes no block at all, in
    // "time/Freq" it keeps recording the history, which is drawn whole when
    // the window is seen again.
    void SetSeen(bool visible);
    // Running in "time/Freq": the history goes on whether or not it is seen.
    bool RecordsHistory() const;
    // Ends the worker loop and joins the thread; later calls do nothing. The
    // window stays usable but draws nothing new afterwards.
    void StopWorker();

    SpectrumView view;  // canvases, history, bin frequencies
    std::atomic<ISingleChannelDataProvider*> provider;
    std::atomic<bool> running;
    std::atomic<bool> seen{true};
    // Told of the canvas panel's repaints by this window; set by its owner,
    // who follows whether the window is seen. GUI thread.
    windowsight::Follower sight;
    wxString readoutString;  // the last readout

protected:
    void OnSpectrumClose(wxCloseEvent& event) override;
    void OnCanvasLeftDown(wxMouseEvent& event) override;
    void OnCanvasMotion(wxMouseEvent& event) override;
    void OnCanvasPaint(wxPaintEvent& event) override;
    void OnCanvasSize(wxSizeEvent& event) override;
    void OnModeChoice(wxCommandEvent& event) override;
    void OnScalingChoice(wxCommandEvent& event) override;
    void OnMaxFrequencyChoice(wxCommandEvent& event) override;

private:
    void StartWorker();
    // Worker thread: try for a block, draw it, wait for the next try.
    void WorkerLoop();
    // Worker thread: waits until the next try is due (`nextTry`, the window
    // running, its last picture taken); false once the worker is to end.
    bool WaitForTurn(std::chrono::steady_clock::time_point nextTry);
    // Worker thread: asks the GUI thread for one repaint without erasing; at
    // most one request is pending at a time.
    void RequestRepaint();
    // After a flag the worker waits on was stored: taking the mutex orders
    // the store before the worker's next test of it, then the worker wakes.
    void Wake();
    // GUI thread: asks for a repaint of `box`, in the canvases' (device)
    // pixels, `devicePerUnit` of them per unit of the panel's coordinates.
    void RepaintBox(const PixelBox& box, double devicePerUnit);
    // GUI thread: builds the canvases at the panel's current size, or
    // resizes them to it.
    void FitCanvases();

    std::thread worker;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> repaintPending{false};
    std::atomic<bool> waitsForRepaint{false};  // the worker waits for repaintPending to clear
    std::mutex wakeMutex;
    std::condition_variable wake;  // running, seen, stopRequested or repaintPending changed
    // The picture as last painted: the "FFT" bars, or the display canvas;
    // the one not shown holds no copy.
    BarPainter barPicture;
    PixelPainter pixelPicture;
    std::unique_ptr<WindowPlacement> placement;  // on the work area, at least its size once shown
};
