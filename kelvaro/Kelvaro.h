// The capture engine: stereo recording through PortAudio at 96000 samples per
// second, trigger-aligned signal blocks, spectrum blocks, and the sample block
// class ResponseBuffer that the generators use as their store as well.
//
// Every function here may be called from the acquisition worker, both spectrum
// workers and the GUI thread at the same time.
#pragma once

#include <atomic>
#include <cstdint>

#include "contracts/DataContracts.h"

namespace kelvaro {
constexpr int kSampleRate = 96000;
constexpr int kChannels = 2;
class BlockFactory;  // the engine's maker of blocks released by Destroy()
}  // namespace kelvaro

// Opens the default input device (2 channels, 32-bit float, 96000 Hz) and
// starts capture. Never throws. The engine is in one of two states:
//
// - Down (before the first success, after a failing call, after Shutdown()):
//   no stream, no supervisor, PortAudio released; every block request gets
//   null and nothing in the engine retries. A call tries to open the device
//   once: on success the engine is up and the call returns true; on failure
//   it stays down, with nothing left running, and the call returns false.
// - Up (from a successful call until Shutdown()): the engine's supervisor
//   thread watches the stream. A stream that finishes, fails or delivers no
//   frames for 500 ms (3 s for a new stream's first frames) is closed and
//   the device opened again in the background, once a second, until it is
//   back; meanwhile every block request gets null. The device counts as up
//   all that time: a call returns true at once, opening nothing and not
//   waiting for the stream.
//
// So true means "blocks come whenever the device delivers", false "no block
// comes until a later call returns true".
bool Initialize();

// Stops and joins the supervisor (waiting for a reopening in progress), stops
// and closes the capture stream and releases PortAudio. Safe to call when
// capture never started; Initialize() may be called again afterwards. A
// stream whose callback is stuck in its driver keeps this waiting for as
// long as it hangs: a caller that must finish in bounded time calls it from
// a thread it can leave behind.
void Shutdown();

// Lets the capture rest while nothing needs samples (true), or ends the rest.
// Any thread; returns at once: the supervisor applies it on its thread. A
// rest closes the stream but keeps PortAudio initialised, so PortAudio's and
// the sound server's threads stay idle, and every block request gets null; at
// the rest's end a stream on the same device starts as a new session (blocks
// come once its frames do). A rest is not a loss: nothing is reopened while it
// lasts, and a device lost before or during the rest is reopened at its end. While the
// engine is down the wish is kept for its next start; Shutdown() forgets it.
void RestCapture(bool rest);

// Trigger-aligned block of (int)(timeBase * 96000) samples of one channel, or
// null while capture does not run or its stream has delivered nothing yet.
// Blocks hold frames of the current stream only, as captured (a
// ResponseBuffer whose TriggerLead() places them, with SampleBefore() and
// SampleAfter() around them). The trigger is automatic (kelvaro/Trigger.h):
// without a crossing recent enough the block holds the latest frames but the
// newest, which is its SampleAfter(). The caller Destroy()s it.
IDataResponse* GetSignalLeftSamples(IDataRequest* request);
IDataResponse* GetSignalRightSamples(IDataRequest* request);

// The latest `count` consecutive samples of one channel, or null while capture
// does not run, fewer than `count` of the current stream are held, or less
// than 1/60 s of new samples arrived since this channel's previous spectrum
// block.
IDataResponse* GetSpectrumLeftSamples(int count);
IDataResponse* GetSpectrumRightSamples(int count);

// Trigger slope of later signal requests of that channel; true is rising.
void SetLeftSignalSlope(bool positive);
void SetRightSignalSlope(bool positive);

// A store of float samples read back as double. Generators create one with
// their block capacity and refill it; the engine returns new instances as
// blocks, which their receiver releases with Destroy().
class ResponseBuffer final : public IDataResponse {
public:
    explicit ResponseBuffer(int capacity = 64000);
    ResponseBuffer(const ResponseBuffer&) = delete;
    ResponseBuffer& operator=(const ResponseBuffer&) = delete;

    // Appends; beyond `capacity` the oldest values give way.
    void AddValue(float value);
    // Appends `count` values as AddValue would one by one.
    void AddValues(const float* values, int count);

    int size() override;
    double operator[](int index) override;
    // All size() values, oldest first, into `out` (as operator[] gives them,
    // without a call per value).
    void CopyValues(float* out) const;
    // The held values of [first, first + count), widened as operator[] does,
    // in one pass; a range beyond the held values is cut to them.
    void CopyRange(int first, int count, double* out) override;
    // Empties the buffer; the object stays usable. For a buffer its user
    // created and owns (a generator's store).
    void Clear();
    // On a block returned by the engine: releases the block. On a buffer
    // created by its user: the same as Clear().
    void Destroy() override;

    // New block of the latest `loopSize` values (all that is held when fewer;
    // empty when negative). The caller Destroy()s it.
    IDataResponse* GetBufferWithLoopSize(int loopSize);
    // New block of `loopSize` values aligned on the latest crossing of
    // `threshold` in the direction set by SetSlope, with the same trigger as
    // the capture path (including its automatic mode); the latest values but
    // the newest when there is no crossing recent enough. The values are the
    // held ones, unchanged; the crossing's fraction of a sample is the
    // block's TriggerLead(), the held values around the block its
    // SampleBefore() and SampleAfter().
    IDataResponse* GetBufferWithLoopSize(int loopSize, float threshold);

    // For a trigger-aligned block: how far its first sample lies after the
    // trigger crossing, in sample periods, in [0, 1). The screen draws sample
    // k at k + TriggerLead() sample spacings from its left edge, which keeps
    // a steady signal still without changing any value. 0 for every other
    // block and buffer.
    float TriggerLead() const;
    // For a trigger-aligned block: the samples one period before its first
    // and after its last, NaN where none was held. The screen draws them as
    // the trace's ends, clipped by its edges, so that the trace spans the
    // screen edge to edge whatever the lead. NaN for every other block and
    // buffer.
    float SampleBefore() const;
    float SampleAfter() const;

    // May be called from another thread while a block is being cut.
    void SetSlope(bool positive);
    bool GetSlope() const;

    ~ResponseBuffer();

private:
    friend class kelvaro::BlockFactory;
    // Internal representation is the engine's own (see ResponseBuffer.cpp).
    struct Impl;
    Impl* impl;
};
