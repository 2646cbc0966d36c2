#pragma once
#include <vector>

class ChannelPlot;

// Composes one oscilloscope frame on the left plot's work canvas (shared by
// the right plot) and publishes it to the view canvas. Acquisition worker only.
class TraceRenderer {
public:
    TraceRenderer(ChannelPlot* left, ChannelPlot* right);
    void Render(std::vector<float> left, std::vector<float> right);
    void DrawTrace(ChannelPlot* plot, std::vector<float> samples);
    void DrawBothTraces(std::vector<float> left, std::vector<float> right);

private:
    ChannelPlot* leftPlot;
    ChannelPlot* rightPlot;
};
