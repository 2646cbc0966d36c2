#include "acquisition/TraceRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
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
    float lead;  // sample periods before the first sample, [0, 1)
    PixelSurface* canvas;
    float factor;              // device pixels per logical pixel
    std::vector<int>* rows;    // the plot's drawn rows, per logical column
};

// The settings are in logical pixels; the points come out in the canvas's
// device pixels, `scale` times as many (at scale 1 the products below are
// exact, so the pixels are the logical ones).
TraceGeometry Geometry(ChannelPlot* plot, int width, std::size_t n, float lead, PixelScale scale) {
    const int halfHeight = plot->height.load() / 2;
    const float factor = static_cast<float>(scale.factor);
    TraceGeometry g;
    g.xStep = static_cast<float>(width) / static_cast<float>(n) * factor;
    g.yScale = static_cast<float>(static_cast<double>(halfHeight) / plot->verticalSize.load()) * factor;
    g.centerY = static_cast<float>(plot->centerY.load()) * factor;
    g.offsetX = static_cast<float>(plot->offsetX.load()) * factor;
    // A lead outside [0, 1) (or NaN) would only come from a faulty block.
    g.lead = lead > 0.0f && lead < 1.0f ? lead : 0.0f;
    g.canvas = plot->workDC;
    g.factor = factor;
    g.rows = &plot->DrawnRows();
    return g;
}

// Samples are turned into pixels this many at a time, on the stack.
constexpr std::size_t kChunk = 512;
// The y of a sample that is not a finite number: no segment touches it.
constexpr int kGap = std::numeric_limits<int>::min();

// Pixels of samples [first, first + count) (first may be -1: the sample
// before the block): x from the index, y from the
// value, exactly as SaturateToPixel(float) gives them one at a time. No
// branches and 32-bit indices, so the compiler turns the loop into vector code.
void Project(const TraceGeometry& g, const float* samples, int first, std::size_t count, int* xs, int* ys) {
    const int base = first;  // blocks hold far fewer than 2^31 samples
    const int n = static_cast<int>(count);
    for (int k = 0; k < n; ++k) {
        const float v = samples[k];
        xs[k] = SaturateToPixel((static_cast<float>(base + k) + g.lead) * g.xStep + g.offsetX);
        const int y = SaturateToPixel(g.centerY - v * g.yScale);
        ys[k] = v - v == 0.0f ? y : kGap;  // false for infinities and NaN
    }
}

// Draws a trace's segments on one canvas, from its samples' pixels. A long
// trace has many samples per pixel column, so most segments are vertical and
// continue each other in the same column: such a chain is drawn as one span.
// The span is exactly the union of the chain's segments: each covers its start
// up to, not including, its end, and consecutive ones meet, so together they
// fill one interval.
class SegmentPainter {
public:
    explicit SegmentPainter(PixelSurface* canvas) : canvas(canvas) {}
    ~SegmentPainter() { Flush(); }

    // The segments from the previous point (if any) through `count` points.
    void Draw(const int* xs, const int* ys, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            const int xb = xs[k], yb = ys[k];
            if (havePoint) Segment(lastX, lastY, xb, yb);
            havePoint = true;
            lastX = xb;
            lastY = yb;
        }
    }

private:
    void Segment(int xa, int ya, int xb, int yb) {
        if (ya == kGap || yb == kGap) {
            Flush();  // skipped: the chain is broken
            return;
        }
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

    void Flush() {
        if (!pending) return;
        pending = false;
        // lo and hi stay within the saturated pixel range, so hi + 1 fits.
        canvas->DrawLine(column, static_cast<int>(spanLo), column, static_cast<int>(spanHi + 1));
    }

    PixelSurface* canvas;
    bool havePoint = false;  // lastX, lastY: the previous sample's pixel
    int lastX = 0, lastY = 0;
    bool pending = false;
    int column = 0;
    int chainEnd = 0;
    long long spanLo = 0, spanHi = 0;
};

// One channel's trace: the sample before the block, the block in chunks (so
// the pixels stay on the stack) and the sample after it. A missing edge is
// NaN, which no segment touches.
class TraceDrawing {
public:
    TraceDrawing(const TraceGeometry& g, const std::vector<float>& samples, const TracePlacement& at)
        : g(g), samples(samples), at(at), painter(g.canvas) {}

    // Draws the points up to and including the chunk at `first`; the edge
    // before the first chunk, the one after with the last.
    void Chunk(std::size_t first) {
        const std::size_t n = samples.size();
        if (first == 0) Point(-1, at.before);
        const std::size_t count = std::min(kChunk, n - first);
        Project(g, samples.data() + first, static_cast<int>(first), count, xs, ys);
        painter.Draw(xs, ys, count);
        NoteRows(xs, ys, count);
        if (first + count == n) Point(static_cast<int>(n), at.after);
    }

private:
    // The trace's row in each logical column it crosses first, between
    // two samples where it runs from one to the next (the segment drawn
    // there, interpolated at the column's left edge).
    void NoteRows(const int* pointXs, const int* pointYs, std::size_t count) {
        std::vector<int>& rows = *g.rows;
        const long long columns = static_cast<long long>(rows.size());
        for (std::size_t k = 0; k < count; ++k) {
            const int xb = pointXs[k], yb = pointYs[k];
            const bool had = haveRow;
            const int xa = rowX, ya = rowY;
            haveRow = yb != kGap;
            rowX = xb;
            rowY = yb;
            if (!haveRow) continue;
            const double factor = g.factor;
            const long long last = static_cast<long long>(std::floor(xb / factor));
            long long first = last;
            if (had && xa < xb) first = static_cast<long long>(std::floor(xa / factor));
            for (long long c = std::max(first, 0LL); c <= last && c < columns; ++c) {
                int& row = rows[static_cast<std::size_t>(c)];
                if (row != ChannelPlot::kNoTrace) continue;
                const double at = std::clamp(c * factor, static_cast<double>(xa), static_cast<double>(xb));
                const double y = had && xa < xb ? ya + (static_cast<double>(yb) - ya) * (at - xa) / (xb - xa) : yb;
                row = static_cast<int>(std::lround(y / factor));
            }
        }
    }

    void Point(int index, float value) {
        int x, y;
        Project(g, &value, index, 1, &x, &y);
        painter.Draw(&x, &y, 1);
        NoteRows(&x, &y, 1);
    }

    const TraceGeometry& g;
    const std::vector<float>& samples;
    const TracePlacement& at;
    SegmentPainter painter;
    int xs[kChunk], ys[kChunk];
    bool haveRow = false;  // rowX, rowY: the previous point's pixel, for the rows
    int rowX = 0, rowY = 0;
};
}  // namespace

TraceRenderer::TraceRenderer(ChannelPlot* left, ChannelPlot* right) : leftPlot(left), rightPlot(right) {}

void TraceRenderer::Render(std::vector<float> left, std::vector<float> right, TracePlacement leftAt,
                           TracePlacement rightAt) {
    // A new display scale rebuilds the canvases first (the left plot's are
    // the screen's).
    leftPlot->ApplyWantedScale();
    // The work canvas holds the frame before last: only its traces' pixels
    // need the graticule back.
    leftPlot->workDC->RestoreFrom(leftPlot->gridDC);

    const bool leftOn = leftPlot->enabled.load();
    const bool rightOn = rightPlot->enabled.load();
    leftPlot->ClearDrawnRows();
    rightPlot->ClearDrawnRows();
    if (left.size() == right.size() && leftOn && rightOn) {
        DrawBothTraces(std::move(left), std::move(right), leftAt, rightAt);
    } else {
        if (leftOn) DrawTrace(leftPlot, std::move(left), leftAt);
        if (rightOn) DrawTrace(rightPlot, std::move(right), rightAt);
    }

    {
        // The finished frame becomes the view by exchanging the two canvases'
        // pixels instead of copying them: the view then holds the whole work
        // canvas, which within the panel's width x height is exactly the copy
        // (the paint shows no more than that), and the work canvas gets the
        // previous view, whose traces the next frame restores to graticule.
        std::lock_guard<std::mutex> lock(leftPlot->canvasLock);
        // The new frame against the view: compared only where this frame's or
        // the last one's traces went, and only while those are a small part
        // of the screen (a dense trace of a long time base hardly ever
        // repeats, and would cost a full compare). A steady signal's picture
        // mostly repeats; when it changes, it usually changes in a small part
        // of the screen.
        PixelSurface& view = leftPlot->viewDC;
        const std::size_t budget =
            static_cast<std::size_t>(view.Width()) * static_cast<std::size_t>(view.Height()) / 16;
        PixelBox changed;
        if (!view.Differences(*leftPlot->workDC, budget, &changed))
            changed = PixelBox{0, 0, view.Width(), view.Height()};
        leftPlot->refreshBox.Add(changed);
        leftPlot->copyBox.Add(changed);
        view.SwapPixels(*leftPlot->workDC);
        ++leftPlot->frameNumber;
    }
    leftPlot->PublishTraceRows();
    rightPlot->PublishTraceRows();
    if (leftPlot->requestRepaint) leftPlot->requestRepaint();
}

void TraceRenderer::DrawTrace(ChannelPlot* plot, std::vector<float> samples, TracePlacement at) {
    const std::size_t n = samples.size();
    if (n < 2) return;  // fewer than two samples draw nothing
    const TraceGeometry g = Geometry(plot, plot->width.load(), n, at.lead, leftPlot->scale);
    TraceDrawing trace(g, samples, at);
    for (std::size_t first = 0; first < n; first += kChunk) trace.Chunk(first);
}

void TraceRenderer::DrawBothTraces(std::vector<float> left, std::vector<float> right, TracePlacement leftAt,
                                   TracePlacement rightAt) {
    const std::size_t n = left.size();
    if (n < 2 || right.size() != n) return;
    // Both traces step across the left plot's width.
    const int width = leftPlot->width.load();
    const TraceGeometry gl = Geometry(leftPlot, width, n, leftAt.lead, leftPlot->scale);
    const TraceGeometry gr = Geometry(rightPlot, width, n, rightAt.lead, leftPlot->scale);
    // Each channel keeps its own chain across the chunks. Both draw green,
    // so on the shared canvas their order makes no difference.
    TraceDrawing leftTrace(gl, left, leftAt), rightTrace(gr, right, rightAt);
    for (std::size_t first = 0; first < n; first += kChunk) {
        leftTrace.Chunk(first);
        rightTrace.Chunk(first);
    }
}
