// Stereo capture through PortAudio into a lock-free history, and the blocks
// cut from it for the oscilloscope and the spectrum windows.
//
// Threads: PortAudio's callback thread is the only writer of the history. The
// acquisition worker, both spectrum workers and the GUI thread read it at the
// same time without locks. Initialize(), Shutdown() and the stream supervisor
// (Supervisor.h), which reopens a lost stream, serialise their PortAudio calls
// with a mutex that neither the callback nor a reader ever takes.
//
// Sessions: each opened stream is a session. Frames of earlier sessions stay
// in the rings but are never handed out again; a block is cut from one
// session only, and none is handed out once its session has ended.

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "kelvaro/AlsaProbe.h"
#include "kelvaro/BlockFactory.h"
#include "kelvaro/CaptureFeed.h"
#include "kelvaro/Kelvaro.h"
#include "kelvaro/Supervisor.h"
#include "kelvaro/QuietLibraries.h"
#include "kelvaro/Trigger.h"

namespace {

using kelvaro::kSampleRate;

// 2^18 frames per channel, about 2.7 s at 96000 Hz.
constexpr uint64_t kRingFrames = uint64_t(1) << 18;
constexpr uint64_t kRingMask = kRingFrames - 1;
// Largest block handed out. With the trigger search on top, a reader's window
// stays well inside the ring, so about a second of real time may pass during
// a copy before the callback can overwrite it.
constexpr int kMaxBlock = int(kRingFrames / 2);
// New samples a channel needs between two spectrum blocks: 1/60 s.
constexpr uint64_t kSpectrumSpacing = kSampleRate / 60;
// Delivery: callbacks of 240 frames (2.5 ms) over a buffer of 0.05 s. The
// screen can show a sample only once it has arrived, and the sound server
// sends a capture stream its samples in chunks that follow the buffer: on
// ALSA's pulse plugin the source's latency came to about 0.3 of the buffer
// (15 ms here, 30 ms at 0.1 s, 67 ms at 1600-frame callbacks over 0.2 s).
// Smaller buffers cost the sound libraries' threads more CPU (at 0.03 s about
// 0.5 % of a core more than here, in the program on a paced device), and
// periods of 240 frames over 0.05 s cost less than 480 over the same buffer;
// against 1600 frames over 0.2 s this costs about 0.3 % of a core.
constexpr unsigned long kFramesPerCallback = 240;
constexpr double kSuggestedLatency = 0.05;  // seconds
// Copies retried when the callback overtook the reader (it can only when the
// device delivers much faster than real time).
constexpr int kCopyAttempts = 8;

enum Channel { kLeft = 0, kRight = 1 };

// Static storage for the whole process: a reader racing Shutdown() still
// reads valid memory; it only sees that capture stopped.
struct History {
    // Per-channel rings; element (position & kRingMask) holds frame `position`.
    std::atomic<float> samples[kelvaro::kChannels][kRingFrames];
    // Frames the callback has claimed (raised before it writes them) and
    // frames it has published (raised after). Positions count every frame
    // since the process started and never go back.
    std::atomic<uint64_t> claimed{0};
    std::atomic<uint64_t> published{0};
    // `published` when the current stream was opened: older frames are stale.
    std::atomic<uint64_t> sessionStart{0};
    std::atomic<bool> running{false};
    std::atomic<bool> negativeSlope[kelvaro::kChannels]{};
    // Publish position at each channel's previous spectrum block, 0 for none.
    std::atomic<uint64_t> lastSpectrum[kelvaro::kChannels]{};
};

History history;

// Lifecycle state, only under lifecycleMutex.
std::mutex lifecycleMutex;
PaStream* stream = nullptr;
bool portAudioReady = false;
uint64_t streamsOpened = 0;

// The callback's work: copy the frames into the rings and publish them.
// No locks, allocation, logging or system calls in here.
void AppendFrames(const float* in, unsigned long frames)
{
    const uint64_t base = history.published.load(std::memory_order_relaxed);
    const uint64_t end = base + frames;
    // A callback longer than the ring keeps only its last kRingFrames frames.
    const unsigned long first = frames > kRingFrames ? static_cast<unsigned long>(frames - kRingFrames) : 0;

    history.claimed.store(end, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (unsigned long i = first; i < frames; ++i) {
        const uint64_t at = (base + i) & kRingMask;
        const float left = in ? in[2 * i] : 0.0f;
        const float right = in ? in[2 * i + 1] : 0.0f;
        history.samples[kLeft][at].store(left, std::memory_order_relaxed);
        history.samples[kRight][at].store(right, std::memory_order_relaxed);
    }
    history.published.store(end, std::memory_order_release);
}

// PortAudio's thread, in real time.
int OnFrames(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
             PaStreamCallbackFlags, void*)
{
    AppendFrames(static_cast<const float*>(input), frames);
    return paContinue;
}

// A new session: older frames are stale and the spectrum pacing restarts.
void BeginSession()
{
    history.sessionStart.store(history.published.load(std::memory_order_relaxed), std::memory_order_relaxed);
    for (auto& last : history.lastSpectrum)
        last.store(0, std::memory_order_relaxed);
}

void OnStreamFinished(void*) { history.running.store(false, std::memory_order_release); }

// Copies frames [end - n, end) of `channel` to `out`. False when the callback
// may have overwritten any of them during the copy (seqlock-style check: the
// acquire fence orders the sample loads before the reload of `claimed`).
bool CopyRecent(int channel, uint64_t end, int n, float* out)
{
    const uint64_t from = end - static_cast<uint64_t>(n);
    const std::atomic<float>* ring = history.samples[channel];
    // At most two stretches of the ring, each read without masking its index.
    const uint64_t first = from & kRingMask;
    const int head = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(n), kRingFrames - first));
    for (int i = 0; i < head; ++i)
        out[i] = ring[first + static_cast<uint64_t>(i)].load(std::memory_order_relaxed);
    for (int i = head; i < n; ++i)
        out[i] = ring[i - head].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    return history.claimed.load(std::memory_order_relaxed) - from <= kRingFrames;
}

// One reading thread's copy of a channel's latest frames: frames
// [end - count, end) of the session that began at `session`, oldest first.
struct RecentFrames {
    std::vector<float> samples;
    uint64_t end = 0;
    uint64_t session = 0;
    int count = 0;
};

// Brings `recent` to frames [end - n, end) of the session that began at
// `session`. Successive frames of the scope overlap by most of their trigger
// search window, so what `recent` already holds of it is moved down and only
// the frames that arrived since are read from the ring. False when the
// callback may have overwritten frames during the read (`recent` is then
// empty).
bool ReadRecent(int channel, uint64_t end, uint64_t session, int n, RecentFrames& recent)
{
    int fresh = n;  // frames to read from the ring, the newest ones
    if (recent.count > 0 && recent.session == session && recent.end <= end && end - recent.end < uint64_t(n)) {
        const int older = n - static_cast<int>(end - recent.end);  // needed frames before recent.end
        if (older <= recent.count) {
            float* data = recent.samples.data();
            std::memmove(data, data + (recent.count - older), sizeof(float) * static_cast<size_t>(older));
            fresh = n - older;
        }
    }
    if (recent.samples.size() < static_cast<size_t>(n))
        recent.samples.resize(static_cast<size_t>(n));  // keeps what was moved down
    recent.count = 0;
    if (!CopyRecent(channel, end, fresh, recent.samples.data() + (n - fresh)))
        return false;
    recent.end = end;
    recent.session = session;
    recent.count = n;
    return true;
}

// Frames of the session that began at `start` that are safe to read at publish
// position `end`. The caller loads `end` (acquire) before `start`: frames of a
// newer session in [.., end) then imply that `start` is that session's.
int HeldAt(uint64_t end, uint64_t start)
{
    const uint64_t held = end > start ? end - start : 0;
    return static_cast<int>(std::min<uint64_t>(held, kMaxBlock + kelvaro::kTriggerSearchSpan));
}

// After a copy: true when the session that began at `start` still runs, so
// the block holds frames of a live session only.
bool SessionStill(uint64_t start)
{
    std::atomic_thread_fence(std::memory_order_acquire);
    return history.running.load(std::memory_order_relaxed) &&
           history.sessionStart.load(std::memory_order_relaxed) == start;
}

int BlockLength(double timeBase)
{
    const double frames = timeBase * kSampleRate;
    if (!(frames >= 1.0))  // also NaN
        return 0;
    if (frames >= kMaxBlock)
        return kMaxBlock;
    return static_cast<int>(frames);
}

float ToLevel(double threshold)
{
    if (std::isnan(threshold))
        return 0.0f;
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(threshold, -kMax, kMax));
}

IDataResponse* SignalBlock(int channel, IDataRequest* request)
{
    if (request == nullptr || !history.running.load(std::memory_order_acquire))
        return nullptr;
    const int wanted = BlockLength(request->GetTimeBase());
    const float level = ToLevel(request->GetThreshold());
    const bool positive = !history.negativeSlope[channel].load(std::memory_order_relaxed);

    // Each reading thread keeps its own search windows between calls.
    thread_local RecentFrames recent[kelvaro::kChannels];
    RecentFrames& window = recent[channel];
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        const uint64_t end = history.published.load(std::memory_order_acquire);
        const uint64_t session = history.sessionStart.load(std::memory_order_relaxed);
        const int held = HeldAt(end, session);
        // Nothing of this session yet (a stream just opened or reopened):
        // no block, so the trace holds its last picture.
        if (held == 0)
            return nullptr;
        const int length = std::min(wanted, held);
        const int searched = kelvaro::TriggerWindow(held, length);
        if (!ReadRecent(channel, end, session, searched, window))
            continue;
        if (!SessionStill(session))
            return nullptr;
        float* out = nullptr;
        ResponseBuffer* block = kelvaro::BlockFactory::New(length, &out);
        kelvaro::BlockFactory::SetLead(
            block, kelvaro::CutTriggered(window.samples.data(), searched, length, level, positive, out));
        return block;
    }
    return nullptr;
}

IDataResponse* SpectrumBlock(int channel, int count)
{
    if (count < 0 || count > kMaxBlock || !history.running.load(std::memory_order_acquire))
        return nullptr;
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        const uint64_t end = history.published.load(std::memory_order_acquire);
        const uint64_t session = history.sessionStart.load(std::memory_order_relaxed);
        if (HeldAt(end, session) < count)
            return nullptr;
        uint64_t previous = history.lastSpectrum[channel].load(std::memory_order_relaxed);
        if (previous != 0 && end - previous < kSpectrumSpacing)
            return nullptr;
        float* out = nullptr;
        ResponseBuffer* block = kelvaro::BlockFactory::New(count, &out);
        if (!CopyRecent(channel, end, count, out)) {
            block->Destroy();
            continue;
        }
        if (!SessionStill(session)) {
            block->Destroy();
            return nullptr;
        }
        // Another reader of the same channel got in first: this one waits
        // for the next 1/60 s like any early caller.
        if (!history.lastSpectrum[channel].compare_exchange_strong(previous, end, std::memory_order_relaxed)) {
            block->Destroy();
            return nullptr;
        }
        return block;
    }
    return nullptr;
}

// Under lifecycleMutex.
void CloseLocked()
{
    history.running.store(false, std::memory_order_release);
    if (stream != nullptr) {
        Pa_AbortStream(stream);
        Pa_CloseStream(stream);
        stream = nullptr;
    }
    if (portAudioReady) {
        Pa_Terminate();
        portAudioReady = false;
    }
}

// Under lifecycleMutex.
bool OpenLocked()
{
    kelvaro::SkipPlaybackOnlyEncoders();
    if (Pa_Initialize() != paNoError)
        return false;
    portAudioReady = true;

    const PaDeviceIndex device = Pa_GetDefaultInputDevice();
    if (device == paNoDevice)
        return false;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (info == nullptr || info->maxInputChannels < kelvaro::kChannels)
        return false;

    PaStreamParameters input{};
    input.device = device;
    input.channelCount = kelvaro::kChannels;
    input.sampleFormat = paFloat32;
    // Not the device's default latency (about 0.035 s on ALSA's pulse
    // plugin), which would leave PortAudio to pick larger, later deliveries.
    input.suggestedLatency = kSuggestedLatency;
    input.hostApiSpecificStreamInfo = nullptr;

    BeginSession();
    ++streamsOpened;
    PaStream* opened = nullptr;
    if (Pa_OpenStream(&opened, &input, nullptr, kSampleRate, kFramesPerCallback, paNoFlag, OnFrames,
                      nullptr) != paNoError)
        return false;
    stream = opened;
    Pa_SetStreamFinishedCallback(stream, OnStreamFinished);
    // Set before the stream starts so that a failing start, which reports
    // through OnStreamFinished, is not overwritten afterwards.
    history.running.store(true, std::memory_order_release);
    if (Pa_StartStream(stream) != paNoError) {
        history.running.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

// Under lifecycleMutex.
bool StreamRunsLocked()
{
    return stream != nullptr && Pa_IsStreamActive(stream) == 1 && history.running.load(std::memory_order_acquire);
}

// The supervisor's operations (see StreamControl).
kelvaro::StreamProbe ProbeStream()
{
    std::lock_guard<std::mutex> lock(lifecycleMutex);
    kelvaro::StreamProbe probe;
    probe.failed = !StreamRunsLocked();
    probe.session = streamsOpened;
    probe.published = history.published.load(std::memory_order_relaxed);
    probe.delivered = probe.published > history.sessionStart.load(std::memory_order_relaxed);
    return probe;
}

void DropStream()
{
    std::lock_guard<std::mutex> lock(lifecycleMutex);
    CloseLocked();
}

bool ReopenStream()
{
    std::lock_guard<std::mutex> lock(lifecycleMutex);
    if (StreamRunsLocked())
        return true;
    CloseLocked();
    if (OpenLocked())
        return true;
    CloseLocked();
    return false;
}

// Serialises Initialize() and Shutdown(), which start and stop the supervisor.
// Taken before lifecycleMutex, never by the supervisor.
std::mutex apiMutex;
// Declared after everything it uses, so that at exit it is stopped first.
kelvaro::StreamSupervisor supervisor({&ProbeStream, &DropStream, &ReopenStream});

}  // namespace

bool Initialize()
{
    try {
        kelvaro::SilenceAudioLibraries();
        std::lock_guard<std::mutex> api(apiMutex);
        // The device counts as up from the first success to Shutdown(): a
        // lost stream is the supervisor's to bring back, so the call neither
        // reports the loss nor waits for the lifecycle lock, which a stream
        // stuck in its driver can hold for as long as it hangs.
        if (supervisor.Running())
            return true;
        if (!ReopenStream())
            return false;  // PortAudio is released again
        try {
            supervisor.Start();
        } catch (...) {
            DropStream();  // a failure leaves nothing running
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

void Shutdown()
{
    try {
        std::lock_guard<std::mutex> api(apiMutex);
        supervisor.Stop();
        std::lock_guard<std::mutex> lock(lifecycleMutex);
        CloseLocked();
    } catch (...) {
    }
}

IDataResponse* GetSignalLeftSamples(IDataRequest* request) { return SignalBlock(kLeft, request); }
IDataResponse* GetSignalRightSamples(IDataRequest* request) { return SignalBlock(kRight, request); }

IDataResponse* GetSpectrumLeftSamples(int count) { return SpectrumBlock(kLeft, count); }
IDataResponse* GetSpectrumRightSamples(int count) { return SpectrumBlock(kRight, count); }

void SetLeftSignalSlope(bool positive) { history.negativeSlope[kLeft].store(!positive, std::memory_order_relaxed); }
void SetRightSignalSlope(bool positive) { history.negativeSlope[kRight].store(!positive, std::memory_order_relaxed); }

namespace kelvaro {
namespace testing {

StreamDelivery CurrentDelivery()
{
    std::lock_guard<std::mutex> lock(lifecycleMutex);
    StreamDelivery delivery;
    const PaStreamInfo* info = stream != nullptr ? Pa_GetStreamInfo(stream) : nullptr;
    if (info == nullptr)
        return delivery;
    delivery.framesPerCallback = kFramesPerCallback;
    delivery.inputLatency = info->inputLatency;
    return delivery;
}

void AppendFrames(const float* interleaved, unsigned long frames) { ::AppendFrames(interleaved, frames); }

void SetRunning(bool running)
{
    if (running)
        BeginSession();
    history.running.store(running, std::memory_order_release);
}

}  // namespace testing
}  // namespace kelvaro
