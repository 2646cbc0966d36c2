// The drawing state of one spectrum window, free of any window: the three
// canvases, the frequency history ring and the bin frequencies, with the two
// pictures ("FFT" and "time/Freq") that the window's worker composes.
//
// The "time/Freq" picture is composed on workCanvas and published on
// displayCanvas. The "FFT" picture is bars and nothing else, so it is kept as
// its bars' tops (`bars`) while the canvases stay black: as pixels, one tall
// bar touches every page of a canvas (docs/performance.md).
//
// Threads: Step functions run on the window's worker thread; everything that
// reads or changes the canvases or the column arrays (worker and GUI thread)
// holds `canvasLock`. The atomics are written by the GUI thread and read once
// per step by the worker.
//
// Columns, the readout and every rule of the pictures are in logical pixels
// (canvasWidth x canvasHeight); the canvases are in device pixels, `pixelScale`
// times as many (drawing/PixelScale.h), so the pictures are as sharp as the
// display: a bar is one logical column wide, pixelScale.Weight() device
// columns.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "contracts/DataContracts.h"
#include "drawing/BarPicture.h"
#include "drawing/PixelScale.h"
#include "drawing/PixelSurface.h"

class SpectrumView {
public:
    SpectrumView();

    // Builds the canvases and columns on the panel's first size (logical
    // pixels) at `scale`; later calls change nothing. Returns true when it
    // built them. GUI thread.
    bool BuildCanvases(int width, int height, PixelScale scale = PixelScale{});
    // Rebuilds the canvases at a new scale, the same logical size: the "FFT"
    // picture comes with the next step, the "time/Freq" bars are drawn again
    // from the history. Returns true when the scale changed. GUI thread.
    bool Rescale(PixelScale scale);
    // Rebuilds the built canvases at a new logical size, the same scale, so
    // the pictures keep standing on the bottom of the panel the user sees
    // (a title bar drawn inside the window, a maximised or restored window
    // changes it after the first size): the "FFT" picture comes with the
    // next step, the "time/Freq" history keeps its newest estimates, right
    // aligned, and is drawn again. Returns true when the size changed. GUI
    // thread.
    bool Resize(int width, int height);
    bool CanvasesBuilt() const { return !canvasPending.load(); }

    // One "FFT" / "time/Freq" step: fetch a block from `provider`, compose the
    // picture. Return true when a block was drawn (the caller then asks for a
    // repaint if RepaintDue(): an "FFT" picture equal to the last one leaves
    // nothing to repaint). Worker thread; do nothing while the canvases are pending.
    // A step that finds the other mode chosen once it holds the lock (the
    // choice came while it fetched) releases its block and draws nothing.
    bool DrawSpectrum(ISingleChannelDataProvider* provider);
    // With `draw` false the estimate is only recorded in the history (the
    // window is unseen); the next step that draws draws the whole history
    // first, so the picture is the one that drawing every step would give.
    bool DrawFrequencyHistory(ISingleChannelDataProvider* provider, bool draw = true);
    // Runs the step of the current mode; `seen` false: an "FFT" step does
    // nothing (returns false without fetching), a "time/Freq" step records
    // without drawing.
    bool Step(ISingleChannelDataProvider* provider, bool seen = true);

    // Mode choice: 0 "FFT" (which also clears the stored estimates), any
    // other "time/Freq". Blanks the work and the displayed picture. GUI thread.
    void SelectMode(int selection);
    // Max-frequency choice: recomputes the columns (history back to zeros).
    void SelectMaxFrequency(int maxFrequency);
    // Also sets blockSeconds, the span of one block at that rate. Takes the
    // lock: the worker reads both under it.
    void SetSampleRate(double rate);

    // True when the picture shown is `bars` (an "FFT" picture has been
    // drawn since the canvases were last blanked or built); displayCanvas
    // otherwise. Caller holds canvasLock.
    bool ShowsBars() const { return !barTop.empty(); }
    // The picture shown, as pixels: `out` takes the canvases' device size.
    // Caller holds canvasLock.
    void DrawPicture(PixelSurface& out) const;

    // The readout for panel column x ("%g" of the bin frequency or of the
    // history entry drawn there); false when x lies outside the columns.
    bool ReadoutAt(int x, std::string& text);
    // The "FFT" bar drawn in panel column x as a share of the picture's
    // height (0 to 1); false where no bars are shown or x lies outside them.
    // Takes canvasLock.
    bool BarShareAt(int x, double& share);
    // The panel column of the tallest "FFT" bar (the leftmost of equals);
    // -1 where no bars are shown or none stands. Takes canvasLock.
    int TallestBarColumn();

    std::mutex canvasLock;
    std::atomic<bool> canvasPending{true};
    std::atomic<bool> fftMode{true};
    std::atomic<double> scale{1.0};

    std::vector<double> samples;       // blockLength values, worker only
    std::vector<double> lastInput;      // the last "FFT" step's block, worker only
    std::vector<double> lastMagnitudes; // and its visible magnitudes
    std::vector<double> history;       // canvasWidth estimates in Hz, a ring
    std::vector<double> binFrequency;  // Hz of the bin drawn in column x
    double blockSeconds = 0.1;         // seconds one block spans: blockLength / sampleRate
    double sampleRate = 0.0;
    int blockLength = 16384;
    PixelSurface workCanvas;
    PixelSurface backgroundCanvas;
    PixelSurface displayCanvas;
    BarPicture bars;  // the "FFT" picture while ShowsBars(); device pixels
    int canvasWidth = 0;   // logical pixels
    int canvasHeight = 0;  // logical pixels
    // The canvases' scale and size in device pixels; under canvasLock (set
    // with the canvases).
    PixelScale pixelScale;
    int deviceWidth = 0;
    int deviceHeight = 0;
    int historyIndex = 0;
    bool historyUndrawn = false;  // estimates recorded since the last drawn step; under canvasLock
    unsigned pictureNumber = 0;  // counts changes of the picture shown

    // What changed since it was last taken, in the canvases' (device)
    // pixels, kept twice: the rows of displayCanvas that the paint's copy
    // takes again (a "time/Freq" change is the bottom band, full width; the
    // bars are copied whole, so an "FFT" change adds nothing here), and the
    // one rectangle a repaint request covers. Caller holds canvasLock.
    PixelBox TakeBoxToCopy();
    PixelBox TakeBoxToRepaint();
    // Whether anything waits to be repainted. Takes canvasLock.
    bool RepaintDue();

    // Built on each max-frequency selection; nothing consumes it.
    DataRequest maxFrequencyRequest{0.0, 0.001};

    void PrepareColumns();

private:
    // Sizes the three canvases at pixelScale; they are black and hold no
    // bars. Caller holds canvasLock (or no other thread can see the view yet).
    void SizeCanvases();
    // The history's bars drawn on the work canvas, the newest in the last
    // column, and copied to the display canvas. Caller holds canvasLock.
    void RedrawHistory();
    // Stores a "time/Freq" estimate as the newest. Caller holds canvasLock.
    void Record(float frequency);
    // Device pixels of a "time/Freq" bar or band of `hertz`.
    int BarLength(double hertz) const;
    // Counts a new picture whose pixels changed within `box`: Counted for the
    // bars, Published for displayCanvas. Caller holds canvasLock.
    void Counted(const PixelBox& box);
    void Published(const PixelBox& box);
    // `box` cut to the canvases.
    PixelBox OnCanvases(const PixelBox& box) const;
    // The bars from the magnitudes in samples[0, bins): changes only the
    // columns whose bar top moved; the box around the pixels that changed
    // (empty when none did). Caller holds canvasLock.
    PixelBox UpdateBars(int bins, double barScale);
    // Forgets the bars drawn (the canvases were blanked or rebuilt).
    void ForgetBars();

    PixelBox toCopy;
    PixelBox toRepaint;
    // "FFT": the device row at which logical column x's bar starts
    // (deviceHeight: no bar); empty while displayCanvas is the picture
    // (another mode's picture, nothing drawn yet).
    std::vector<int> barTop;

    // Copies a block from `provider` into `samples` (zeros after its end) and
    // releases it; the number of values read, or -1 when there is nothing to
    // draw on or nothing was delivered. `columns` takes canvasWidth as it
    // was (the GUI thread may resize the canvases while the step computes).
    int FetchBlock(ISingleChannelDataProvider* provider, int& columns);
};

// What a screen reader speaks for the keyboard cursor on column of a
// spectrum window of `side`: "Left, 1000 hertz", and in "FFT" with the bar's
// `share` of the height (0 to 1) "Left, 1000 hertz, bar 85 percent".
std::string SpokenColumn(const std::string& side, const std::string& hertz, bool withBar, double share);
