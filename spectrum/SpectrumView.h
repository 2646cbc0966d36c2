// The drawing state of one spectrum window, free of any window: the three
// canvases, the frequency history ring and the bin frequencies, with the two
// pictures ("FFT" and "time/Freq") that the window's worker composes.
//
// Threads: Step functions run on the window's worker thread; everything that
// reads or changes the canvases or the column arrays (worker and GUI thread)
// holds `canvasLock`. The atomics are written by the GUI thread and read once
// per step by the worker.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "contracts/DataContracts.h"
#include "drawing/PixelSurface.h"
#include "spectrum/ChangedArea.h"

class SpectrumView {
public:
    SpectrumView();

    // Builds the canvases and columns on the panel's first size; later calls
    // change nothing. Returns true when it built them. GUI thread.
    bool BuildCanvases(int width, int height);
    bool CanvasesBuilt() const { return !canvasPending.load(); }

    // One "FFT" / "time/Freq" step: fetch a block from `provider`, compose the
    // picture. Return true when a new picture is ready (the caller then asks
    // for a repaint). Worker thread; do nothing while the canvases are pending.
    // A step that finds the other mode chosen once it holds the lock (the
    // choice came while it fetched) releases its block and draws nothing.
    bool DrawSpectrum(ISingleChannelDataProvider* provider);
    bool DrawFrequencyHistory(ISingleChannelDataProvider* provider);
    // Runs the step of the current mode.
    bool Step(ISingleChannelDataProvider* provider);

    // Mode choice: 0 "FFT" (which also clears the stored estimates), any
    // other "time/Freq". Blanks the work and the displayed picture. GUI thread.
    void SelectMode(int selection);
    // Max-frequency choice: recomputes the columns (history back to zeros).
    void SelectMaxFrequency(int maxFrequency);
    // Also sets blockSeconds, the span of one block at that rate. Takes the
    // lock: the worker reads both under it.
    void SetSampleRate(double rate);

    // The readout for panel column x ("%g" of the bin frequency or of the
    // history entry drawn there); false when x lies outside the columns.
    bool ReadoutAt(int x, std::string& text);

    std::mutex canvasLock;
    std::atomic<bool> canvasPending{true};
    std::atomic<bool> fftMode{true};
    std::atomic<double> scale{1.0};

    std::vector<double> samples;       // blockLength values, worker only
    std::vector<double> history;       // canvasWidth estimates in Hz, a ring
    std::vector<double> binFrequency;  // Hz of the bin drawn in column x
    double blockSeconds = 0.1;         // seconds one block spans: blockLength / sampleRate
    double sampleRate = 0.0;
    int blockLength = 16384;
    PixelSurface workCanvas;
    PixelSurface backgroundCanvas;
    PixelSurface displayCanvas;
    int canvasWidth = 0;
    int canvasHeight = 0;
    int historyIndex = 0;
    unsigned pictureNumber = 0;  // counts changes of displayCanvas

    // The parts of displayCanvas changed since they were last taken, kept
    // twice: once for the copy that a paint takes, once for the area a
    // repaint request covers. Boxes in the canvases' pixels (the window's
    // logical pixels). A change of pictureNumber made without naming boxes
    // counts as a change of the whole picture. Caller holds canvasLock.
    std::vector<PixelBox> TakeBoxesToCopy();
    std::vector<PixelBox> TakeBoxesToRepaint();

    // Built on each max-frequency selection; nothing consumes it.
    DataRequest maxFrequencyRequest{0.0, 0.001};

    void PrepareColumns();

private:
    // Counts a new picture whose pixels changed within `box`, or within
    // `changes`. Caller holds canvasLock.
    void Published(const PixelBox& box);
    void Published(ChangedArea& changes);  // takes the boxes out of `changes`
    void CatchUpChanges();
    // Both canvases' bars from the magnitudes in samples[0, bins): changes
    // only the columns whose bar top moved and records them in `changes`.
    // Caller holds canvasLock.
    void UpdateBars(int bins, double barScale, ChangedArea& changes);
    // Forgets the bars drawn (the canvases were blanked or rebuilt).
    void ForgetBars();

    ChangedArea toCopy;
    ChangedArea toRepaint;
    ChangedArea stepChanges;       // worker's scratch for one "FFT" step
    unsigned changesKnownFor = 0;  // the pictureNumber the two areas account for
    // "FFT": the row at which column x's bar starts on workCanvas and
    // displayCanvas (canvasHeight: no bar); empty when the canvases hold
    // anything else (another mode's picture, nothing drawn yet).
    std::vector<int> barTop;

    // Copies a block from `provider` into `samples` (zeros after its end) and
    // releases it; the number of values read, or -1 when there is nothing to
    // draw on or nothing was delivered.
    int FetchBlock(ISingleChannelDataProvider* provider);
};
