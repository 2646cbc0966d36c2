#include "acquisition/ChannelPlot.h"

#include <algorithm>

ChannelPlot::ChannelPlot(int panelWidth, int panelHeight, int maxWidth, int maxHeight)
    : width(panelWidth),
      height(panelHeight),
      bitmapWidth(maxWidth),
      centerY(static_cast<int>(panelHeight * 0.5)),
      offsetX(0),
      timeBase(0.001),
      threshold(0.001),
      verticalSize(0.05),
      enabled(false),
      workDC(&ownWork) {
    const int canvasHeight = std::max(panelHeight, maxHeight);
    for (PixelSurface* canvas : {&ownWork, &gridDC, &viewDC}) {
        canvas->SetPen(PixelSurface::kGreen);
        canvas->SetBackground(PixelSurface::kBlack);
        canvas->Resize(bitmapWidth, canvasHeight);
    }
    DrawGrid();
    ownWork.Blit(0, 0, panelWidth, panelHeight, gridDC, 0, 0);
    // The view shows the graticule until the first frame arrives.
    viewDC.Blit(0, 0, bitmapWidth, canvasHeight, gridDC, 0, 0);
}

void ChannelPlot::DrawGrid() {
    gridDC.Clear();
    // A dot every 5 pixels along lines every 50 pixels, both directions. Both
    // loops run up to the bitmap width; dots below the height are clipped.
    for (int x = 0; x < bitmapWidth; x += 5)
        for (int y = 0; y < bitmapWidth; y += 50) gridDC.DrawLine(x, y, x, y + 1);
    for (int y = 0; y < bitmapWidth; y += 5)
        for (int x = 0; x < bitmapWidth; x += 50) gridDC.DrawLine(x, y, x, y + 1);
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
