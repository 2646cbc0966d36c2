#pragma once
#include <vector>

class ChannelPlot;

// Composes one oscilloscope frame on the left plot's work canvas (shared by
// the right plot) and publishes it to the view canvas. Acquisition worker only.
class TraceRenderer {
public:
    TraceRenderer(ChannelPlot* left, ChannelPlot* right);
    // A channel's lead (in sample periods, [0, 1)) moves its whole trace right
    // by that fraction of the sample spacing: sample k is drawn at
    // (k + lead) * width / n. The samples themselves are drawn as they are.
    void Render(std::vector<float> left, std::vector<float> right, float leftLead = 0.0f, float rightLead = 0.0f);
    void DrawTrace(ChannelPlot* plot, std::vector<float> samples, float lead = 0.0f);
    void DrawBothTraces(std::vector<float> left, std::vector<float> right, float leftLead = 0.0f,
                        float rightLead = 0.0f);

private:
    ChannelPlot* leftPlot;
    ChannelPlot* rightPlot;
};
