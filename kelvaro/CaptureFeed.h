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

}  // namespace testing
}  // namespace kelvaro
