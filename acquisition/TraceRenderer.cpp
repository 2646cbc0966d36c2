#include "acquisition/TraceRenderer.h"

#include <algorithm>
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

// Draws a trace's segments on one canvas. A long trace has many samples per
// pixel column, so most segments are vertical and continue each other in the
// same column: such a chain is drawn as one span. The span is exactly the
// union of the chain's segments: each covers its start up to, not including,
// its end, and consecutive ones meet, so together they fill one interval.
class SegmentPainter {
public:
    explicit SegmentPainter(PixelSurface* canvas) : canvas(canvas) {}
    ~SegmentPainter() { Flush(); }

    // Segment i of `samples`; skipped when either end is not a finite number.
    void Draw(const TraceGeometry& g, const std::vector<float>& samples, std::size_t i) {
        const float a = samples[i], b = samples[i + 1];
        if (!std::isfinite(a) || !std::isfinite(b)) {
            Flush();  // the chain is broken
            return;
        }
        // Segment i starts where segment i - 1 ended: that point's pixel is
        // reused (the same expression gives the same value).
        int xa, ya;
        if (havePoint && pointIndex == i) {
            xa = pointX;
            ya = pointY;
        } else {
            xa = SaturateToPixel(static_cast<float>(i) * g.xStep + g.offsetX);
            ya = SaturateToPixel(g.centerY - a * g.yScale);
        }
        const int xb = SaturateToPixel(static_cast<float>(i + 1) * g.xStep + g.offsetX);
        const int yb = SaturateToPixel(g.centerY - b * g.yScale);
        havePoint = true;
        pointIndex = i + 1;
        pointX = xb;
        pointY = yb;
        if (xa != xb) {
            Flush();
            canvas->DrawLine(xa, ya, xb, yb);
            return;
        }
        if (ya == yb) return;  // zero length: draws nothing, keeps the chain
        // Pixels this vertical segment covers: from ya towards yb, not yb.
        const long long lo = ya < yb ? ya : static_cast<long long>(yb) + 1;
        const long long hi = ya < yb ? static_cast<long long>(yb) - 1 : ya;
        if (pending && column == xa && chainEnd == ya) {
            spanLo = std::min(spanLo, lo);
            spanHi = std::max(spanHi, hi);
        } else {
            Flush();
            pending = true;
            column = xa;
            spanLo = lo;
            spanHi = hi;
        }
        chainEnd = yb;
    }

private:
    void Flush() {
        if (!pending) return;
        pending = false;
        // lo and hi stay within the saturated pixel range, so hi + 1 fits.
        canvas->DrawLine(column, static_cast<int>(spanLo), column, static_cast<int>(spanHi + 1));
    }

    PixelSurface* canvas;
    bool havePoint = false;  // pointX, pointY: the pixel of sample pointIndex
    std::size_t pointIndex = 0;
    int pointX = 0, pointY = 0;
    bool pending = false;
    int column = 0;
    int chainEnd = 0;
    long long spanLo = 0, spanHi = 0;
};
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
        // The finished frame becomes the view by exchanging the two canvases'
        // pixels instead of copying them: the view then holds the whole work
        // canvas, which within the panel's width x height is exactly the copy
        // (the paint shows no more than that), and the work canvas gets the
        // previous view, which the next frame overwrites with the graticule.
        std::lock_guard<std::mutex> lock(leftPlot->canvasLock);
        leftPlot->viewDC.SwapPixels(*leftPlot->workDC);
        ++leftPlot->frameNumber;
    }
    if (leftPlot->requestRepaint) leftPlot->requestRepaint();
}

void TraceRenderer::DrawTrace(ChannelPlot* plot, std::vector<float> samples) {
    const std::size_t n = samples.size();
    if (n < 2) return;  // fewer than two samples draw nothing
    const TraceGeometry g = Geometry(plot, plot->width.load(), n);
    SegmentPainter painter(g.canvas);
    for (std::size_t i = 0; i + 1 < n; ++i) painter.Draw(g, samples, i);
}

void TraceRenderer::DrawBothTraces(std::vector<float> left, std::vector<float> right) {
    const std::size_t n = left.size();
    if (n < 2 || right.size() != n) return;
    // Both traces step across the left plot's width.
    const int width = leftPlot->width.load();
    const TraceGeometry gl = Geometry(leftPlot, width, n);
    const TraceGeometry gr = Geometry(rightPlot, width, n);
    // The channels' segments alternate; each keeps its own chain.
    SegmentPainter leftPainter(gl.canvas), rightPainter(gr.canvas);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        leftPainter.Draw(gl, left, i);
        rightPainter.Draw(gr, right, i);
    }
}
