#include "acquisition/TraceRenderer.h"

#include <cmath>
#include <mutex>

#include "acquisition/ChannelPlot.h"

namespace {
// One channel's drawing parameters, read once per frame from the plot's
// atomics so a frame is drawn with one consistent set.
struct TraceGeometry {
    float xStep;
    float yScale;
    float centerY;
    float offsetX;
    PixelSurface* canvas;
};

TraceGeometry Geometry(ChannelPlot* plot, int width, std::size_t n) {
    const int halfHeight = plot->height.load() / 2;
    TraceGeometry g;
    g.xStep = static_cast<float>(width) / static_cast<float>(n);
    g.yScale = static_cast<float>(static_cast<double>(halfHeight) / plot->verticalSize.load());
    g.centerY = static_cast<float>(plot->centerY.load());
    g.offsetX = static_cast<float>(plot->offsetX.load());
    g.canvas = plot->workDC;
    return g;
}

// Segment i of a trace; skipped when either end is not a finite number.
void DrawSegment(const TraceGeometry& g, const std::vector<float>& samples, std::size_t i) {
    const float a = samples[i], b = samples[i + 1];
    if (!std::isfinite(a) || !std::isfinite(b)) return;
    const float xa = static_cast<float>(i) * g.xStep + g.offsetX;
    const float xb = static_cast<float>(i + 1) * g.xStep + g.offsetX;
    const float ya = g.centerY - a * g.yScale;
    const float yb = g.centerY - b * g.yScale;
    g.canvas->DrawLine(SaturateToPixel(xa), SaturateToPixel(ya), SaturateToPixel(xb), SaturateToPixel(yb));
}
}  // namespace

TraceRenderer::TraceRenderer(ChannelPlot* left, ChannelPlot* right) : leftPlot(left), rightPlot(right) {}

void TraceRenderer::Render(std::vector<float> left, std::vector<float> right) {
    const int height = leftPlot->height.load();
    leftPlot->workDC->Blit(0, 0, leftPlot->bitmapWidth, height, leftPlot->gridDC, 0, 0);

    const bool leftOn = leftPlot->enabled.load();
    const bool rightOn = rightPlot->enabled.load();
    if (left.size() == right.size() && leftOn && rightOn) {
        DrawBothTraces(std::move(left), std::move(right));
    } else {
        if (leftOn) DrawTrace(leftPlot, std::move(left));
        if (rightOn) DrawTrace(rightPlot, std::move(right));
    }

    {
        std::lock_guard<std::mutex> lock(leftPlot->canvasLock);
        leftPlot->viewDC.Blit(0, 0, leftPlot->width.load(), height, *leftPlot->workDC, 0, 0);
        ++leftPlot->frameNumber;
    }
    if (leftPlot->requestRepaint) leftPlot->requestRepaint();
}

void TraceRenderer::DrawTrace(ChannelPlot* plot, std::vector<float> samples) {
    const std::size_t n = samples.size();
    if (n < 2) return;  // fewer than two samples draw nothing
    const TraceGeometry g = Geometry(plot, plot->width.load(), n);
    for (std::size_t i = 0; i + 1 < n; ++i) DrawSegment(g, samples, i);
}

void TraceRenderer::DrawBothTraces(std::vector<float> left, std::vector<float> right) {
    const std::size_t n = left.size();
    if (n < 2 || right.size() != n) return;
    // Both traces step across the left plot's width.
    const int width = leftPlot->width.load();
    const TraceGeometry gl = Geometry(leftPlot, width, n);
    const TraceGeometry gr = Geometry(rightPlot, width, n);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        DrawSegment(gl, left, i);
        DrawSegment(gr, right, i);
    }
}
