#include "spectrum/SpectrumView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "contracts/BlockPtr.h"
#include "spectrum/FourierTransform.h"
#include "spectrum/RealSpectrum.h"

namespace {

// "time/Freq" bars: one pixel of height per 40 Hz of estimated frequency.
constexpr double kHertzPerPixel = 40.0;
// A swing must exceed this (in sample units) to count as a cycle.
constexpr double kMinimumSwing = 0.005;

}  // namespace

SpectrumView::SpectrumView() {
    // In the body: blockLength is declared after samples.
    samples.assign(static_cast<std::size_t>(blockLength), 0.0);
}

void SpectrumView::SetSampleRate(double rate) {
    std::lock_guard<std::mutex> lock(canvasLock);
    sampleRate = rate;
    // One block of blockLength consecutive samples spans blockLength / rate
    // seconds; until a rate is known the estimate keeps its nominal 0.1 s.
    if (rate > 0.0) {
        blockSeconds = static_cast<double>(blockLength) / rate;
    }
}

bool SpectrumView::BuildCanvases(int width, int height) {
    if (!canvasPending.load()) {
        return false;  // the canvases keep their first size for good
    }
    std::lock_guard<std::mutex> lock(canvasLock);
    canvasWidth = std::max(0, width);
    canvasHeight = std::max(0, height);

    workCanvas.SetBackground(PixelSurface::kBlack);
    workCanvas.SetPen(PixelSurface::kGreen);
    workCanvas.Resize(canvasWidth, canvasHeight);

    backgroundCanvas.SetBackground(PixelSurface::kBlack);
    backgroundCanvas.Resize(canvasWidth, canvasHeight);
    backgroundCanvas.Clear();

    displayCanvas.SetBackground(PixelSurface::kBlack);
    displayCanvas.Resize(canvasWidth, canvasHeight);
    displayCanvas.Clear();

    PrepareColumns();
    toCopy.Reset(canvasWidth, canvasHeight);
    toRepaint.Reset(canvasWidth, canvasHeight);
    stepChanges.Reset(canvasWidth, canvasHeight);
    ForgetBars();
    Published(PixelBox{0, 0, canvasWidth, canvasHeight});
    canvasPending.store(false);
    return true;
}

// Caller holds canvasLock (or no other thread can see the view yet).
void SpectrumView::PrepareColumns() {
    const std::size_t columns = static_cast<std::size_t>(canvasWidth);
    history.assign(columns, 0.0);
    binFrequency.assign(columns, 0.0);
    for (std::size_t x = 0; x < columns; ++x) {
        binFrequency[x] = static_cast<double>(x) * sampleRate / static_cast<double>(blockLength);
    }
}

int SpectrumView::FetchBlock(ISingleChannelDataProvider* provider) {
    // canvasWidth and canvasHeight are written once, before canvasPending is
    // cleared, so reading them after that flag needs no lock.
    if (canvasPending.load() || canvasWidth == 0 || provider == nullptr) {
        return -1;
    }
    const BlockPtr block(provider->GetSamples(blockLength));
    if (!block) {
        return -1;
    }
    // A block is meant to hold blockLength values; a shorter one is read only
    // as far as it goes and the rest of `samples` is zero.
    const int count = std::clamp(block->size(), 0, blockLength);
    for (int k = 0; k < count; ++k) {
        samples[static_cast<std::size_t>(k)] = (*block)[k];
    }
    std::fill(samples.begin() + count, samples.end(), 0.0);
    return count;
}

bool SpectrumView::Step(ISingleChannelDataProvider* provider) {
    return fftMode.load() ? DrawSpectrum(provider) : DrawFrequencyHistory(provider);
}

bool SpectrumView::DrawSpectrum(ISingleChannelDataProvider* provider) {
    if (FetchBlock(provider) < 0) {
        return false;
    }

    // The blockLength real values go through the complex transform packed as
    // blockLength / 2 points; the split step turns its bins into the spectrum
    // of the real block, |X[k]| for bin k (sampleRate / blockLength Hz wide),
    // written over the start of `samples`. Bins beyond the canvas would only
    // be clipped away, so they are not computed at all.
    const int bins = blockLength / 4;
    const int visibleBins = std::min(bins, canvasWidth);
    const std::size_t length = static_cast<std::size_t>(blockLength);
    FourierTransform(samples.data(), length / 2);
    RealSpectrumMagnitudes(samples.data(), length, samples.data(), static_cast<std::size_t>(visibleBins));

    const double barScale = scale.load();
    std::lock_guard<std::mutex> lock(canvasLock);
    if (!fftMode.load()) {
        return false;  // "time/Freq" was chosen while this step fetched
    }
    UpdateBars(visibleBins, barScale, stepChanges);
    Published(stepChanges);
    return true;
}

// One bar per bin, bin i in column i, as DrawLine(i, canvasHeight, i, y)
// draws it: rows y + 1 to canvasHeight - 1. A column whose bar top did not
// move keeps its pixels; one whose bar grew gets the new part drawn, one whose
// bar shrank gets the part above the new top back from the background. So the
// canvases end up as if cleared and drawn whole, having touched only what
// changed.
void SpectrumView::UpdateBars(int bins, double barScale, ChangedArea& changes) {
    const std::size_t columns = static_cast<std::size_t>(canvasWidth);
    if (barTop.size() != columns) {
        // Whatever the canvases hold, they start again from the background.
        workCanvas.Blit(0, 0, canvasWidth, canvasHeight, backgroundCanvas, 0, 0);
        displayCanvas.Blit(0, 0, canvasWidth, canvasHeight, backgroundCanvas, 0, 0);
        barTop.assign(columns, canvasHeight);
        changes.AddAll();
    }
    for (int x = 0; x < canvasWidth; ++x) {
        int top = canvasHeight;
        if (x < bins) {
            // The magnitude is truncated before it is scaled; both conversions
            // saturate, so huge or NaN magnitudes give a full or an empty bar.
            const int magnitude = SaturateToPixel(samples[static_cast<std::size_t>(x)]);
            const int y =
                SaturateToPixel(static_cast<double>(canvasHeight) - static_cast<double>(magnitude) * barScale);
            top = static_cast<int>(std::clamp(static_cast<long long>(y) + 1, 0LL, static_cast<long long>(canvasHeight)));
        }
        int& old = barTop[static_cast<std::size_t>(x)];
        if (top == old) continue;
        if (top < old) {
            workCanvas.DrawLine(x, top, x, old);
            displayCanvas.DrawLine(x, top, x, old);
        } else {
            workCanvas.Blit(x, old, 1, top - old, backgroundCanvas, x, old);
            displayCanvas.Blit(x, old, 1, top - old, backgroundCanvas, x, old);
        }
        changes.Add(PixelBox{x, std::min(top, old), x + 1, std::max(top, old)});
        old = top;
    }
}

void SpectrumView::ForgetBars() { barTop.clear(); }

bool SpectrumView::DrawFrequencyHistory(ISingleChannelDataProvider* provider) {
    const int count = FetchBlock(provider);
    if (count < 0) {
        return false;
    }

    // Cycle count over non-overlapping pairs (a, b): a falling pair after a
    // rise is a peak at a, a rising pair after a fall a trough at a. A trough
    // counts when the swing from the peak before it exceeds kMinimumSwing;
    // counted or not, it ends that swing.
    bool rising = true;
    double peak = 0.0;
    float cycles = 0.0f;
    for (int k = 0; 2 * k + 1 < count; ++k) {
        const double a = samples[2 * static_cast<std::size_t>(k)];
        const double b = samples[2 * static_cast<std::size_t>(k) + 1];
        if (a > b && rising) {
            peak = a;
            rising = false;
        }
        if (b > a && !rising) {
            rising = true;
            if (peak - a > kMinimumSwing) {
                cycles += 1.0f;
            }
        }
    }

    std::lock_guard<std::mutex> lock(canvasLock);
    if (fftMode.load()) {
        return false;  // "FFT" was chosen while this step fetched
    }
    ForgetBars();
    const float frequency = static_cast<float>(static_cast<double>(cycles) / blockSeconds);
    const int length = SaturateToPixel(static_cast<double>(frequency) / kHertzPerPixel);

    // The band is the bottom strip tall enough for every bar in the history
    // (and the new one); only it is scrolled and published.
    double top = 0.0;
    for (double stored : history) {
        top = std::max(top, stored);
    }
    const int topInt = SaturateToPixel(top);
    const int band = static_cast<double>(topInt) > static_cast<double>(frequency)
                         ? topInt / static_cast<int>(kHertzPerPixel)
                         : length;
    const int bandTop = canvasHeight - band;

    workCanvas.Blit(0, bandTop, canvasWidth, band, workCanvas, 1, bandTop);
    workCanvas.Blit(canvasWidth - 1, bandTop, 1, band, backgroundCanvas, 0, bandTop);
    workCanvas.DrawLine(canvasWidth - 1, canvasHeight - length, canvasWidth - 1, canvasHeight);
    displayCanvas.Blit(0, bandTop, canvasWidth, band, workCanvas, 0, bandTop);
    Published(PixelBox{0, bandTop, canvasWidth, canvasHeight});

    history[static_cast<std::size_t>(historyIndex)] = static_cast<double>(frequency);
    historyIndex = historyIndex + 1 == canvasWidth ? 0 : historyIndex + 1;
    return true;
}

void SpectrumView::Published(const PixelBox& box) {
    CatchUpChanges();
    ++pictureNumber;
    changesKnownFor = pictureNumber;
    toCopy.Add(box);
    toRepaint.Add(box);
}

void SpectrumView::Published(ChangedArea& changes) {
    CatchUpChanges();
    ++pictureNumber;
    changesKnownFor = pictureNumber;
    for (const PixelBox& box : changes.Take()) {
        toCopy.Add(box);
        toRepaint.Add(box);
    }
}

void SpectrumView::CatchUpChanges() {
    // A picture counted without saying what changed: all of it.
    if (changesKnownFor != pictureNumber) {
        changesKnownFor = pictureNumber;
        toCopy.AddAll();
        toRepaint.AddAll();
    }
}

std::vector<PixelBox> SpectrumView::TakeBoxesToCopy() {
    CatchUpChanges();
    return toCopy.Take();
}

std::vector<PixelBox> SpectrumView::TakeBoxesToRepaint() {
    CatchUpChanges();
    return toRepaint.Take();
}

void SpectrumView::SelectMode(int selection) {
    const bool fft = selection == 0;
    // Stored before the lock is taken: a step that still holds a block of
    // the other mode sees the new mode once it has the lock and drops it.
    fftMode.store(fft);
    std::lock_guard<std::mutex> lock(canvasLock);
    if (fft) {
        std::fill(history.begin(), history.end(), 0.0);
    }
    // Nothing the mode that was left drew stays on either picture.
    ForgetBars();
    workCanvas.Blit(0, 0, canvasWidth, canvasHeight, backgroundCanvas, 0, 0);
    displayCanvas.Blit(0, 0, canvasWidth, canvasHeight, backgroundCanvas, 0, 0);
    ++pictureNumber;
}

void SpectrumView::SelectMaxFrequency(int maxFrequency) {
    std::lock_guard<std::mutex> lock(canvasLock);
    const double timeBase =
        maxFrequency != 0 ? static_cast<double>(canvasWidth) / static_cast<double>(maxFrequency) : 0.0;
    maxFrequencyRequest = DataRequest(timeBase, 0.001);
    PrepareColumns();
}

bool SpectrumView::ReadoutAt(int x, std::string& text) {
    std::lock_guard<std::mutex> lock(canvasLock);
    if (x < 0 || x >= canvasWidth || static_cast<std::size_t>(x) >= history.size()) {
        return false;
    }
    double value;
    if (fftMode.load()) {
        value = binFrequency[static_cast<std::size_t>(x)];
    } else {
        // Column x shows the estimate written canvasWidth - x steps ago.
        int index = historyIndex + x - canvasWidth;
        if (index < 0) {
            index += canvasWidth;
        }
        value = history[static_cast<std::size_t>(index)];
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    text = buffer;
    return true;
}
