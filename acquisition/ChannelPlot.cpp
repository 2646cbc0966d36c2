#include "acquisition/ChannelPlot.h"

#include <algorithm>

ChannelPlot::ChannelPlot(int panelWidth, int panelHeight, int maxWidth, int maxHeight, PixelScale initialScale)
    : width(panelWidth),
      height(panelHeight),
      bitmapWidth(maxWidth),
      centerY(static_cast<int>(panelHeight * 0.5)),
      offsetX(0),
      timeBase(0.001),
      threshold(0.001),
      verticalSize(0.05),
      enabled(false),
      wantedScale(PixelScale::Of(initialScale.factor).factor),
      scale(PixelScale::Of(initialScale.factor)),
      bitmapHeight(std::max(panelHeight, maxHeight)),
      workDC(&ownWork),
      drawnRows(static_cast<std::size_t>(std::max(maxWidth, 0)), kNoTrace),
      traceRows(drawnRows) {
    for (PixelSurface* canvas : {&ownWork, &gridDC, &viewDC}) {
        canvas->SetPen(PixelSurface::kGreen);
        canvas->SetBackground(PixelSurface::kBlack);
    }
    BuildCanvases();
    ownWork.Blit(0, 0, scale.ToDevice(panelWidth), scale.ToDevice(panelHeight), gridDC, 0, 0);
    // The view shows the graticule until the first frame arrives.
    viewDC.Blit(0, 0, gridDC.Width(), gridDC.Height(), gridDC, 0, 0);
}

void ChannelPlot::BuildCanvases() {
    const int deviceWidth = scale.ToDevice(bitmapWidth), deviceHeight = scale.ToDevice(bitmapHeight);
    for (PixelSurface* canvas : {&ownWork, &gridDC, &viewDC}) {
        if (canvas == &ownWork && workDC != &ownWork) continue;  // given up for the shared one
        canvas->SetPenWidth(scale.Weight());
        canvas->Resize(deviceWidth, deviceHeight);
    }
    DrawGrid();
}

void ChannelPlot::DrawGrid() {
    gridDC.Clear();
    // A dot every 5 pixels along lines every 50 pixels, both directions. Both
    // loops run up to the bitmap width; dots below the height are clipped.
    // Logical pixels: a dot is the block of device pixels of one logical
    // pixel, as wide as the grid canvas's pen.
    const int dot = gridDC.PenWidth();
    for (int x = 0; x < bitmapWidth; x += 5)
        for (int y = 0; y < bitmapWidth; y += 50)
            gridDC.DrawLine(scale.ToDevice(x), scale.ToDevice(y), scale.ToDevice(x), scale.ToDevice(y) + dot);
    for (int y = 0; y < bitmapWidth; y += 5)
        for (int x = 0; x < bitmapWidth; x += 50)
            gridDC.DrawLine(scale.ToDevice(x), scale.ToDevice(y), scale.ToDevice(x), scale.ToDevice(y) + dot);
}

bool ChannelPlot::ApplyWantedScale() {
    const PixelScale wanted = PixelScale::Of(wantedScale.load());
    if (wanted == scale) return false;
    // The grid and work canvases are the worker's own; the view is shared
    // with the paint handler, which reads `scale` with it.
    std::lock_guard<std::mutex> lock(canvasLock);
    scale = wanted;
    BuildCanvases();
    workDC->Blit(0, 0, gridDC.Width(), gridDC.Height(), gridDC, 0, 0);
    viewDC.Blit(0, 0, gridDC.Width(), gridDC.Height(), gridDC, 0, 0);
    const PixelBox whole{0, 0, viewDC.Width(), viewDC.Height()};
    refreshBox = whole;
    copyBox = whole;
    ++frameNumber;
    return true;
}

void ChannelPlot::ShareWorkCanvas(ChannelPlot& source) {
    ownWork.Resize(0, 0);  // released; this plot draws on the source's canvas now
    workDC = source.workDC;
}

void ChannelPlot::SetVerticalPosition(int pixelsUp) {
    verticalPosition = pixelsUp;
    centerY = height.load() / 2 - pixelsUp;
}

void ChannelPlot::SetSize(int panelWidth, int panelHeight) {
    width = panelWidth;
    height = panelHeight;
    centerY = panelHeight / 2 - verticalPosition.load();
}

void ChannelPlot::ClearDrawnRows() { std::fill(drawnRows.begin(), drawnRows.end(), kNoTrace); }

void ChannelPlot::PublishTraceRows() {
    std::lock_guard<std::mutex> lock(canvasLock);
    traceRows.swap(drawnRows);
}

int ChannelPlot::TraceRowAt(int x) {
    std::lock_guard<std::mutex> lock(canvasLock);
    if (x < 0 || static_cast<std::size_t>(x) >= traceRows.size()) return kNoTrace;
    return traceRows[static_cast<std::size_t>(x)];
}
