// Engine-internal, for measurements only: with the environment variable
// OSC_CAPTURE_LOG naming a file, how the capture stream is delivered is
// appended to it once a second, so that runs that cost differently can be
// told apart by what the sound server granted them:
//
//   capture latency=0.0500 callbacks=400 frames=96000 min=240 max=240
//           wakes=67 largest_wake=1440 longest_gap_ms=16.2
//
// latency: the stream's input latency as PortAudio reports it (seconds);
// callbacks and frames: in the last second; min/max: frames per callback;
// wakes: runs of callbacks less than 1 ms apart (one wake of PortAudio's
// thread hands on everything the host had, callback after callback), with
// the frames of the largest run; longest_gap_ms: the longest time between
// two callbacks.
//
// Threads: Record() runs in PortAudio's callback (relaxed atomics and the
// steady clock, no lock, allocation or system call beyond the clock's);
// Start() and Stop() on the thread that opens and closes streams; a thread
// of its own writes the file. Without the variable Record() tests one flag.
#pragma once

#include <chrono>

namespace kelvaro {
namespace capturelog {

// Whether OSC_CAPTURE_LOG names a file (read once).
bool Enabled();
// A stream was opened with this input latency (seconds): starts the writer.
void StreamOpened(double inputLatency);
// PortAudio's callback: `frames` frames arrived.
void Record(unsigned long frames);
// Ends the writer (process end).
void Stop();

}  // namespace capturelog
}  // namespace kelvaro
