#pragma once
#include <limits>
#include <vector>

class ChannelPlot;

// Where a channel's samples sit on the screen, besides their values.
struct TracePlacement {
    // Sample periods before the first sample, in [0, 1): sample k of n is
    // drawn at (k + lead) * width / n. Outside [0, 1) (or NaN) it counts as 0.
    float lead = 0.0f;
    // The samples one period before the first and after the last (NaN: none
    // held), drawn as the trace's ends beyond its first and last sample and
    // clipped by the screen's edges: with them the trace runs from edge to
    // edge whatever the lead.
    float before = std::numeric_limits<float>::quiet_NaN();
    float after = std::numeric_limits<float>::quiet_NaN();
};

// Composes one oscilloscope frame on the left plot's work canvas (shared by
// the right plot) and publishes it to the view canvas. Acquisition worker only.
class TraceRenderer {
public:
    TraceRenderer(ChannelPlot* left, ChannelPlot* right);
    // A channel's placement moves its whole trace right by the lead's
    // fraction of the sample spacing and adds the samples around the block
    // as the trace's clipped ends. The samples themselves are drawn as they
    // are.
    void Render(std::vector<float> left, std::vector<float> right, TracePlacement leftAt = {},
                TracePlacement rightAt = {});
    void DrawTrace(ChannelPlot* plot, std::vector<float> samples, TracePlacement at = {});
    void DrawBothTraces(std::vector<float> left, std::vector<float> right, TracePlacement leftAt = {},
                        TracePlacement rightAt = {});

private:
    ChannelPlot* leftPlot;
    ChannelPlot* rightPlot;
};
