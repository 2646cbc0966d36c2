// One channel's display settings and off-screen canvases.
//
// Threads: the GUI thread writes the settings (atomics) and paints from
// `viewDC` under `canvasLock`; the acquisition worker reads the settings, draws
// on the work canvas and copies the finished frame to `viewDC` under
// `canvasLock`. Only the worker touches the work canvas after construction.
//
// Sizes and settings are in logical pixels (drawing/PixelScale.h); the
// canvases are in device pixels, `scale` times the logical size, so that the
// screen is as sharp as the display.
#pragma once

#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <vector>

#include "drawing/PixelScale.h"
#include "drawing/PixelSurface.h"

class ChannelPlot {
public:
    // `width` x `height`: the drawing panel's current size; `maxWidth` x
    // `maxHeight`: the largest it takes (the height the layout gives it where
    // the display has room; -1: `height`), which sizes the canvases for the
    // program's lifetime. All in logical pixels; `initialScale`: device
    // pixels per logical pixel of the canvases.
    ChannelPlot(int width, int height, int maxWidth, int maxHeight = -1, PixelScale initialScale = PixelScale{});
    ChannelPlot(const ChannelPlot&) = delete;
    ChannelPlot& operator=(const ChannelPlot&) = delete;

    void DrawGrid();
    // From now on this plot draws on `source`'s work canvas.
    void ShareWorkCanvas(ChannelPlot& source);

    // GUI thread. The zero line sits `verticalPosition` pixels above the
    // middle of the panel: both calls set `centerY` to height / 2 minus the
    // position, so a new panel size keeps the line where the control says.
    void SetVerticalPosition(int pixelsUp);
    void SetSize(int panelWidth, int panelHeight);

    // Worker thread, before a frame: when `wantedScale` differs from
    // `scale`, rebuilds the canvases at the wanted scale (the same logical
    // size), redraws the graticule and publishes it as the view; returns
    // true then. Only the plot whose canvases show the screen (the left one)
    // is rescaled; both traces are drawn at its scale.
    bool ApplyWantedScale();

    // Asks the GUI thread to repaint the panel. Set by the window before the
    // worker starts; called on the worker thread.
    std::function<void()> requestRepaint;

    std::atomic<int> width;
    std::atomic<int> height;
    const int bitmapWidth;
    std::atomic<int> centerY;
    std::atomic<int> verticalPosition{0};  // pixels, upwards positive
    std::atomic<int> offsetX;
    std::atomic<double> timeBase;      // seconds across the screen
    std::atomic<double> threshold;     // volts
    std::atomic<double> verticalSize;  // volts drawn half the height from the zero line
    std::atomic<bool> enabled;
    // The display's device pixels per logical pixel, as the GUI thread last
    // saw it; the worker follows it at its next frame (ApplyWantedScale).
    std::atomic<double> wantedScale;
    // The canvases' scale: written by the worker under canvasLock (the
    // constructor before the worker starts), so the worker reads it freely
    // and the GUI thread under canvasLock.
    PixelScale scale;
    // Logical height of the canvases: the panel's largest height.
    const int bitmapHeight;

    PixelSurface* workDC;  // own canvas, or the left plot's after ShareWorkCanvas
    PixelSurface gridDC;
    PixelSurface viewDC;
    std::mutex canvasLock;     // guards viewDC and frameNumber between the worker and the paint handler
    unsigned frameNumber = 0;  // counts frames published to viewDC
    // Where published frames changed the picture (a steady, triggered signal
    // repeats it exactly), in canvas pixels, since the GUI thread last took
    // each box (under canvasLock): the part of the panel to refresh, and the
    // part the paint copy must take again.
    // Device pixels, as the canvases.
    PixelBox refreshBox;
    PixelBox copyBox;

    // Where the last frame's trace crossed each logical column of the
    // screen: the logical row of its first sample there, kNoTrace where none
    // did (the channel off, a gap). What the keyboard cursor reads: the same
    // row the mouse would point at on the trace.
    static constexpr int kNoTrace = INT_MIN;
    // Worker thread, before drawing a frame: every column of drawnRows
    // without a trace. DrawnRows() is filled while the trace is drawn.
    void ClearDrawnRows();
    std::vector<int>& DrawnRows() { return drawnRows; }
    // Worker thread, once the frame is drawn: the rows drawn become the
    // ones TraceRowAt reads (under canvasLock).
    void PublishTraceRows();
    // GUI thread: the row of the published frame at column x (kNoTrace
    // outside the screen).
    int TraceRowAt(int x);

private:
    // Sizes the canvases at `scale` and draws the graticule on the grid.
    void BuildCanvases();

    PixelSurface ownWork;
    std::vector<int> drawnRows;  // worker only
    std::vector<int> traceRows;  // under canvasLock
};
