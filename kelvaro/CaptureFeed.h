// Engine-internal: the capture history without a device, for tests that need
// exact control over what was "captured". Not for use while a real capture
// stream runs.
#pragma once

namespace kelvaro {
namespace testing {

// Appends `frames` interleaved stereo frames exactly as the device callback
// does; null `interleaved` appends silence.
void AppendFrames(const float* interleaved, unsigned long frames);

// Starts a simulated capture session (what was held before is forgotten and
// each channel's spectrum pacing starts afresh) or ends it.
void SetRunning(bool running);

// How the open capture stream delivers: frames per callback as requested and
// the input latency, in seconds, that PortAudio reports for the stream (its
// buffer). Zeros when no stream is open.
struct StreamDelivery {
    unsigned long framesPerCallback = 0;
    double inputLatency = 0.0;
};
StreamDelivery CurrentDelivery();

// Capture streams the engine has tried to open since the process started,
// successful or not: a stream open now whose number is above an earlier
// count was opened after it.
unsigned long StreamsOpened();

}  // namespace testing
}  // namespace kelvaro
