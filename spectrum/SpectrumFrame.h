// One spectrum window: shows the "FFT" magnitude spectrum or the "time/Freq"
// history of its current provider, drawn by its SpectrumWorker, with the
// frequency readout at the mouse pointer.
//
// Threads: every handler and every public call run on the GUI thread; the
// worker only composes pictures in `view` (under view.canvasLock) and asks the
// GUI thread to repaint through a coalesced post.
#pragma once

#include <memory>

#include "drawing/BarPainter.h"
#include "drawing/PixelPainter.h"
#include "window/WindowPlacement.h"
#include "window/WindowSight.h"

#include "contracts/DataContracts.h"
#include "spectrum/GeneratedFrame.h"
#include "spectrum/SpectrumView.h"
#include "spectrum/SpectrumWorker.h"

class SpectrumFrame : public GeneratedFrame {
public:
    // Builds the hidden, idle window and starts its worker. `initialProvider`
    // is not owned.
    explicit SpectrumFrame(ISingleChannelDataProvider* initialProvider);
    // Stops and joins the worker before anything is torn down.
    ~SpectrumFrame() override;

    // The next worker step reads from `newProvider` (not owned).
    void SetProvider(ISingleChannelDataProvider* newProvider);
    ISingleChannelDataProvider* Provider() const;
    // Samples per second, used for the bin frequencies of the columns.
    void SetSampleRate(double rate);
    void SetRunning(bool run);
    bool IsRunning() const;
    // For the hidden window: opens it on the monitor whose work area is
    // `area` (wx's units), maximised, where it is on another one now.
    void MoveToMonitorOf(const wxRect& area);
    // Whether the window can be seen (shown, not minimised, not covered).
    // Unseen, it draws nothing: in "FFT" it takes no block at all, in
    // "time/Freq" it keeps recording the history, which is drawn whole when
    // the window is seen again.
    void SetSeen(bool visible);
    bool Seen() const;
    // Running in "time/Freq": the history goes on whether or not it is seen.
    bool RecordsHistory() const;
    // Ends the worker loop and joins the thread; later calls do nothing. The
    // window stays usable but draws nothing new afterwards.
    void StopWorker();

    SpectrumView view;  // canvases, history, bin frequencies
    // Told of the canvas panel's repaints by this window; set by its owner,
    // who follows whether the window is seen. GUI thread.
    windowsight::Follower sight;
    wxString readoutString;  // the last readout

    // The keyboard cursor over the picture's columns (logical pixels): the
    // arrow keys move it a division (with Ctrl or Shift a column), Home to
    // the tallest "FFT" bar. Each move shows the column's frequency in the
    // readout, as the mouse does, and has a screen reader speak it, in
    // "FFT" with the bar's share of the height.
    int cursorColumn = 0;
    void ReadAtCursor(int x);
    void OnCanvasKey(wxKeyEvent& event);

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
    // Worker thread: asks the GUI thread for one repaint without erasing
    // (the worker asks for at most one at a time).
    void RequestRepaint();
    // GUI thread: asks for a repaint of `box`, in the canvases' (device)
    // pixels, `devicePerUnit` of them per unit of the panel's coordinates.
    void RepaintBox(const PixelBox& box, double devicePerUnit);
    // GUI thread: builds the canvases at the panel's current size, or
    // resizes them to it.
    void FitCanvases();
    // Over the painted picture, while the panel has the focus: its frame and
    // the cursor's column.
    void DrawCursor(wxDC& dc);

    // The cursor's coarse step: the graticule's spacing on the scope, in
    // columns.
    static constexpr int kCursorDivision = 50;

    // The picture as last painted: the "FFT" bars, or the display canvas;
    // the one not shown holds no copy.
    BarPainter barPicture;
    PixelPainter pixelPicture;
    std::unique_ptr<WindowPlacement> placement;  // on the work area, at least its size once shown
    // Last: it stops before the view and the pictures go.
    SpectrumWorker worker{view, nullptr, [this] { RequestRepaint(); }};
};
