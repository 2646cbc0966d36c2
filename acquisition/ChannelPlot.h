// One channel's display settings and off-screen canvases.
//
// Threads: the GUI thread writes the settings (atomics) and paints from
// `viewDC` under `canvasLock`; the acquisition worker reads the settings, draws
// on the work canvas and copies the finished frame to `viewDC` under
// `canvasLock`. Only the worker touches the work canvas after construction.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "drawing/PixelSurface.h"

class ChannelPlot {
public:
    // `width` x `height`: the drawing panel's current size; `maxWidth` x
    // `maxHeight`: the largest it takes (the height the layout gives it where
    // the display has room; -1: `height`), which sizes the canvases for the
    // program's lifetime.
    ChannelPlot(int width, int height, int maxWidth, int maxHeight = -1);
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

    PixelSurface* workDC;  // own canvas, or the left plot's after ShareWorkCanvas
    PixelSurface gridDC;
    PixelSurface viewDC;
    std::mutex canvasLock;     // guards viewDC and frameNumber between the worker and the paint handler
    unsigned frameNumber = 0;  // counts frames published to viewDC
    // Where published frames changed the picture (a steady, triggered signal
    // repeats it exactly), in canvas pixels, since the GUI thread last took
    // each box (under canvasLock): the part of the panel to refresh, and the
    // part the paint copy must take again.
    PixelBox refreshBox;
    PixelBox copyBox;

private:
    PixelSurface ownWork;
};
