#include "spectrum/SpectrumView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "contracts/BlockPtr.h"
#include "spectrum/CycleCount.h"
#include "spectrum/FourierTransform.h"
#include "spectrum/RealSpectrum.h"

namespace {

// "time/Freq" bars: one pixel of height per 40 Hz of estimated frequency.
constexpr double kHertzPerPixel = 40.0;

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

bool SpectrumView::BuildCanvases(int width, int height, PixelScale scale) {
    if (!canvasPending.load()) {
        return false;  // the canvases keep their first size for good
    }
    std::lock_guard<std::mutex> lock(canvasLock);
    canvasWidth = std::max(0, width);
    canvasHeight = std::max(0, height);
    pixelScale = PixelScale::Of(scale.factor);
    SizeCanvases();
    PrepareColumns();
    Published(PixelBox{0, 0, deviceWidth, deviceHeight});
    canvasPending.store(false);
    return true;
}

void SpectrumView::SizeCanvases() {
    deviceWidth = pixelScale.ToDevice(canvasWidth);
    deviceHeight = pixelScale.ToDevice(canvasHeight);

    workCanvas.SetBackground(PixelSurface::kBlack);
    workCanvas.SetPen(PixelSurface::kGreen);
    workCanvas.SetPenWidth(pixelScale.Weight());
    workCanvas.Resize(deviceWidth, deviceHeight);

    backgroundCanvas.SetBackground(PixelSurface::kBlack);
    backgroundCanvas.Resize(deviceWidth, deviceHeight);
    backgroundCanvas.Clear();

    displayCanvas.SetBackground(PixelSurface::kBlack);
    displayCanvas.SetPenWidth(pixelScale.Weight());
    displayCanvas.Resize(deviceWidth, deviceHeight);
    displayCanvas.Clear();

    toCopy = PixelBox{};
    toRepaint = PixelBox{};
    ForgetBars();
}

bool SpectrumView::Rescale(PixelScale scale) {
    if (canvasPending.load()) return false;
    std::lock_guard<std::mutex> lock(canvasLock);
    const PixelScale wanted = PixelScale::Of(scale.factor);
    if (wanted == pixelScale) return false;
    pixelScale = wanted;
    SizeCanvases();
    if (!fftMode.load()) RedrawHistory();
    Published(PixelBox{0, 0, deviceWidth, deviceHeight});
    return true;
}

bool SpectrumView::Resize(int width, int height) {
    if (canvasPending.load()) return false;
    std::lock_guard<std::mutex> lock(canvasLock);
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == canvasWidth && height == canvasHeight) return false;
    // The newest estimates, oldest first, as many as the new width shows.
    std::vector<double> newest;
    newest.reserve(history.size());
    for (std::size_t k = 0; k < history.size(); ++k)
        newest.push_back(history[(static_cast<std::size_t>(historyIndex) + k) % history.size()]);
    if (newest.size() > static_cast<std::size_t>(width))
        newest.erase(newest.begin(), newest.end() - width);
    canvasWidth = width;
    canvasHeight = height;
    SizeCanvases();
    PrepareColumns();
    // Right aligned: the next estimate goes into column 0 of the ring, the
    // one the picture shows just left of the oldest kept.
    std::copy(newest.begin(), newest.end(), history.end() - static_cast<std::ptrdiff_t>(newest.size()));
    historyIndex = 0;
    if (!fftMode.load() && canvasWidth > 0) RedrawHistory();
    Published(PixelBox{0, 0, deviceWidth, deviceHeight});
    return true;
}

int SpectrumView::BarLength(double hertz) const { return SaturateToPixel(hertz / kHertzPerPixel * pixelScale.factor); }

void SpectrumView::RedrawHistory() {
    const int weight = pixelScale.Weight();
    // Column x shows history[(historyIndex + x) mod canvasWidth]; drawn from
    // the right edge leftwards, one weight of device columns each.
    for (int x = canvasWidth - 1, at = deviceWidth - weight; x >= 0 && at >= 0; --x, at -= weight) {
        const double hertz = history[static_cast<std::size_t>((historyIndex + x) % canvasWidth)];
        workCanvas.DrawLine(at, deviceHeight - BarLength(hertz), at, deviceHeight);
    }
    displayCanvas.Blit(0, 0, deviceWidth, deviceHeight, workCanvas, 0, 0);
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

int SpectrumView::FetchBlock(ISingleChannelDataProvider* provider, int& columns) {
    if (canvasPending.load() || provider == nullptr) {
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(canvasLock);
        columns = canvasWidth;
    }
    if (columns == 0) {
        return -1;
    }
    const BlockPtr block(provider->GetSamples(blockLength));
    if (!block) {
        return -1;
    }
    // A block is meant to hold blockLength values; a shorter one is read only
    // as far as it goes and the rest of `samples` is zero.
    const int count = std::clamp(block->size(), 0, blockLength);
    // One call for the whole block: blocks that hold their values in memory
    // (the engine's, the generators') copy them without a call per value.
    block->CopyRange(0, count, samples.data());
    std::fill(samples.begin() + count, samples.end(), 0.0);
    return count;
}

bool SpectrumView::Step(ISingleChannelDataProvider* provider, bool seen) {
    if (fftMode.load()) return seen && DrawSpectrum(provider);
    return DrawFrequencyHistory(provider, seen);
}

bool SpectrumView::DrawSpectrum(ISingleChannelDataProvider* provider) {
    int columns = 0;
    if (FetchBlock(provider, columns) < 0) {
        return false;
    }

    // The blockLength real values go through the complex transform packed as
    // blockLength / 2 points; the split step turns its bins into the spectrum
    // of the real block, |X[k]| for bin k (sampleRate / blockLength Hz wide),
    // written over the start of `samples`. Bins beyond the canvas would only
    // be clipped away, so they are not computed at all.
    const int bins = blockLength / 4;
    const int visibleBins = std::min(bins, columns);
    const std::size_t length = static_cast<std::size_t>(blockLength);
    const std::size_t visible = static_cast<std::size_t>(visibleBins);
    // A block equal bit for bit to the last one (a generator's sine whose
    // settings stay) has the same magnitudes: they are not computed again.
    if (lastInput.size() == length && lastMagnitudes.size() == visible &&
        std::equal(samples.begin(), samples.end(), lastInput.begin(),
                   [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; })) {
        std::copy(lastMagnitudes.begin(), lastMagnitudes.end(), samples.begin());
    } else {
        lastInput.assign(samples.begin(), samples.end());
        FourierTransform(samples.data(), length / 2);
        RealSpectrumMagnitudes(samples.data(), length, samples.data(), visible);
        lastMagnitudes.assign(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(visible));
    }

    const double barScale = scale.load();
    std::lock_guard<std::mutex> lock(canvasLock);
    if (!fftMode.load()) {
        return false;  // "time/Freq" was chosen while this step fetched
    }
    // A picture equal to the last one is not a new picture. The bars are
    // copied whole for painting: only the repaint needs to know where.
    const PixelBox changed = UpdateBars(visibleBins, barScale);
    if (!changed.Empty()) Counted(changed);
    return true;
}

// One bar per bin, bin i in logical column i, as DrawLine(i, canvasHeight,
// i, y) draws it at scale 1: rows y + 1 to canvasHeight - 1. In device pixels
// the column is `weight` device columns wide from ToDevice(i) and its top,
// resolved to device rows, lies at y * factor + weight (at scale 1 the
// products with the factor are exact). Only columns whose top moved count as
// changed; the picture is the bars drawn whole.
PixelBox SpectrumView::UpdateBars(int bins, double barScale) {
    PixelBox changes;
    const std::size_t columns = static_cast<std::size_t>(canvasWidth);
    if (barTop.size() != columns) {
        // The bars replace whatever displayCanvas showed.
        barTop.assign(columns, deviceHeight);
        bars.Reset(deviceWidth, deviceHeight);
        changes = PixelBox{0, 0, deviceWidth, deviceHeight};
    }
    const double factor = pixelScale.factor;
    const int weight = pixelScale.Weight();
    bool moved = false;
    for (int x = 0; x < canvasWidth; ++x) {
        int top = deviceHeight;
        if (x < bins) {
            // The magnitude is truncated before it is scaled; both conversions
            // saturate, so huge or NaN magnitudes give a full or an empty bar.
            const int magnitude = SaturateToPixel(samples[static_cast<std::size_t>(x)]);
            const int y = SaturateToPixel(
                (static_cast<double>(canvasHeight) - static_cast<double>(magnitude) * barScale) * factor);
            top = std::clamp(y + weight, 0, deviceHeight);  // |y| <= 2^30, weight <= 8: no overflow
        }
        int& old = barTop[static_cast<std::size_t>(x)];
        if (top == old) continue;
        const int at = pixelScale.ToDevice(x);
        changes.Add(PixelBox{at, std::min(top, old), at + weight, std::max(top, old)});
        old = top;
        moved = true;
    }
    if (!moved) return changes;
    // Device columns from the logical ones; where neighbours overlap (a
    // factor that is not whole) a device column shows the taller bar.
    for (int x = 0; x < deviceWidth; ++x) bars.SetTop(x, deviceHeight);
    for (int x = 0; x < canvasWidth; ++x) {
        const int top = barTop[static_cast<std::size_t>(x)];
        if (top >= deviceHeight) continue;
        const int at = pixelScale.ToDevice(x);
        for (int c = at; c < at + weight; ++c) bars.SetTop(c, std::min(top, bars.Top(c)));
    }
    return changes;
}

void SpectrumView::DrawPicture(PixelSurface& out) const {
    if (ShowsBars()) {
        bars.DrawOn(out);
        return;
    }
    out.SetBackground(PixelSurface::kBlack);
    out.Resize(displayCanvas.Width(), displayCanvas.Height());
    out.Blit(0, 0, displayCanvas.Width(), displayCanvas.Height(), displayCanvas, 0, 0);
}

void SpectrumView::ForgetBars() { barTop.clear(); }

bool SpectrumView::DrawFrequencyHistory(ISingleChannelDataProvider* provider, bool draw) {
    int columns = 0;
    const int count = FetchBlock(provider, columns);
    if (count < 0) {
        return false;
    }

    const float cycles = cyclecount::Cycles(samples.data(), static_cast<std::size_t>(count));

    std::lock_guard<std::mutex> lock(canvasLock);
    if (fftMode.load()) {
        return false;  // "FFT" was chosen while this step fetched
    }
    if (canvasWidth == 0) {
        return false;  // resized to nothing while this step counted
    }
    ForgetBars();
    const float frequency = static_cast<float>(static_cast<double>(cycles) / blockSeconds);
    if (!draw) {
        Record(frequency);
        historyUndrawn = true;
        return true;
    }
    if (historyUndrawn) {
        // Back in sight: the bars of every estimate, as if each had been drawn.
        workCanvas.Blit(0, 0, deviceWidth, deviceHeight, backgroundCanvas, 0, 0);
        RedrawHistory();
        Published(PixelBox{0, 0, deviceWidth, deviceHeight});
        historyUndrawn = false;
    }
    const int length = BarLength(static_cast<double>(frequency));

    // The band is the bottom strip tall enough for every bar in the history
    // (and the new one); only it is scrolled and published. Device pixels:
    // a bar of h Hz is BarLength(h) high, at scale 1 trunc(h / 40).
    double top = 0.0;
    for (double stored : history) {
        top = std::max(top, stored);
    }
    const int topInt = SaturateToPixel(top);
    const int band = static_cast<double>(topInt) > static_cast<double>(frequency) ? BarLength(topInt) : length;
    const int bandTop = deviceHeight - band;
    // One logical column is the pen's width of device columns.
    const int step = workCanvas.PenWidth();

    workCanvas.Blit(0, bandTop, deviceWidth, band, workCanvas, step, bandTop);
    workCanvas.Blit(deviceWidth - step, bandTop, step, band, backgroundCanvas, 0, bandTop);
    workCanvas.DrawLine(deviceWidth - step, deviceHeight - length, deviceWidth - step, deviceHeight);
    displayCanvas.Blit(0, bandTop, deviceWidth, band, workCanvas, 0, bandTop);
    Published(PixelBox{0, bandTop, deviceWidth, deviceHeight});
    Record(frequency);
    return true;
}

void SpectrumView::Record(float frequency) {
    history[static_cast<std::size_t>(historyIndex)] = static_cast<double>(frequency);
    historyIndex = historyIndex + 1 == canvasWidth ? 0 : historyIndex + 1;
}

PixelBox SpectrumView::OnCanvases(const PixelBox& box) const {
    return PixelBox{std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, deviceWidth),
                    std::min(box.y1, deviceHeight)};
}

void SpectrumView::Counted(const PixelBox& box) {
    ++pictureNumber;
    toRepaint.Add(OnCanvases(box));
}

void SpectrumView::Published(const PixelBox& box) {
    Counted(box);
    toCopy.Add(OnCanvases(box));
}

PixelBox SpectrumView::TakeBoxToCopy() { return std::exchange(toCopy, PixelBox{}); }

PixelBox SpectrumView::TakeBoxToRepaint() { return std::exchange(toRepaint, PixelBox{}); }

bool SpectrumView::RepaintDue() {
    std::lock_guard<std::mutex> lock(canvasLock);
    return !toRepaint.Empty();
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
    workCanvas.Blit(0, 0, deviceWidth, deviceHeight, backgroundCanvas, 0, 0);
    displayCanvas.Blit(0, 0, deviceWidth, deviceHeight, backgroundCanvas, 0, 0);
    Published(PixelBox{0, 0, deviceWidth, deviceHeight});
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

bool SpectrumView::BarShareAt(int x, double& share) {
    std::lock_guard<std::mutex> lock(canvasLock);
    if (barTop.empty() || deviceHeight <= 0 || x < 0 || static_cast<std::size_t>(x) >= barTop.size()) return false;
    share = static_cast<double>(deviceHeight - barTop[static_cast<std::size_t>(x)]) / deviceHeight;
    return true;
}

int SpectrumView::TallestBarColumn() {
    std::lock_guard<std::mutex> lock(canvasLock);
    int best = -1;
    for (std::size_t x = 0; x < barTop.size(); ++x)
        if (barTop[x] < deviceHeight && (best < 0 || barTop[x] < barTop[static_cast<std::size_t>(best)]))
            best = static_cast<int>(x);
    return best;
}

std::string SpokenColumn(const std::string& side, const std::string& hertz, bool withBar, double share) {
    std::string spoken = side + ", " + hertz + " hertz";
    if (withBar) {
        // Whole percent, never beyond 0 to 100 (a NaN share reads 0).
        const double percent = share > 0.0 ? std::min(share, 1.0) * 100.0 : 0.0;
        spoken += ", bar " + std::to_string(static_cast<int>(percent + 0.5)) + " percent";
    }
    return spoken;
}
