// Stereo capture through PortAudio into the lock-free history (History.h),
// and the blocks cut from it for the oscilloscope and the spectrum windows.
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
#include <limits>
#include <memory>
#include <mutex>

#include "contracts/BlockPtr.h"
#include "kelvaro/AlsaProbe.h"
#include "kelvaro/BlockFactory.h"
#include "kelvaro/CaptureLog.h"
#include "kelvaro/CaptureFeed.h"
#include "kelvaro/History.h"
#include "kelvaro/Kelvaro.h"
#include "kelvaro/Supervisor.h"
#include "kelvaro/QuietLibraries.h"
#include "kelvaro/Trigger.h"

namespace {

using kelvaro::History;
using kelvaro::kSampleRate;

// Largest block handed out. With the trigger search on top (two
// kTriggerSearchSpan), a reader's window stays well inside the ring, so about
// three quarters of a second of real time may pass during a copy before the
// callback can overwrite it.
constexpr int kMaxBlock = int(History::kRingFrames / 2);
// New samples a channel needs between two spectrum blocks: 1/60 s.
constexpr uint64_t kSpectrumSpacing = kSampleRate / 60;
// Delivery: callbacks of 240 frames (2.5 ms) over a buffer of 0.05 s. The
// screen can show a sample only once it has arrived, and the sound server
// sends a capture stream its samples in chunks that follow the buffer, so a
// shorter buffer brings the picture closer to the sound; a still shorter one
// costs the sound libraries' threads more CPU than it saves in time
// (docs/performance.md, "Sound to picture", has the figures).
constexpr unsigned long kFramesPerCallback = 240;
constexpr double kSuggestedLatency = 0.05;  // seconds
// Copies retried when the callback overtook the reader (it can only when the
// device delivers much faster than real time).
constexpr int kCopyAttempts = 8;

enum Channel { kLeft = 0, kRight = 1 };

// Static storage for the whole process: a reader racing Shutdown() still
// reads valid memory; it only sees that capture stopped.
History history;
// Each channel's trigger slope, set by any thread.
std::atomic<bool> negativeSlope[kelvaro::kChannels]{};
// Publish position at each channel's previous spectrum block, 0 for none.
std::atomic<uint64_t> lastSpectrum[kelvaro::kChannels]{};

// Lifecycle state, only under lifecycleMutex.
std::mutex lifecycleMutex;
PaStream* stream = nullptr;
bool portAudioReady = false;
uint64_t streamsOpened = 0;

// PortAudio's thread, in real time.
int OnFrames(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
             void*) {
    history.Append(static_cast<const float*>(input), frames);
    kelvaro::capturelog::Record(frames);
    return paContinue;
}

// A new session: older frames are stale and the spectrum pacing restarts.
void BeginSession() {
    history.BeginSession();
    for (auto& last : lastSpectrum) last.store(0, std::memory_order_relaxed);
}

void OnStreamFinished(void*) { history.SetRunning(false); }

// Frames of the mark's session that a block may be cut from.
int HeldAt(const History::Mark& mark) {
    return static_cast<int>(
        std::min<uint64_t>(mark.Held(), kelvaro::TriggerWindow(std::numeric_limits<int>::max(), kMaxBlock)));
}

int BlockLength(double timeBase) {
    const double frames = timeBase * kSampleRate;
    if (!(frames >= 1.0))  // also NaN
        return 0;
    if (frames >= kMaxBlock) return kMaxBlock;
    return static_cast<int>(frames);
}

float ToLevel(double threshold) {
    if (std::isnan(threshold)) return 0.0f;
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(threshold, -kMax, kMax));
}

IDataResponse* SignalBlock(int channel, IDataRequest* request) {
    if (request == nullptr || !history.Running()) return nullptr;
    const int wanted = BlockLength(request->GetTimeBase());
    const float level = ToLevel(request->GetThreshold());
    const bool positive = !negativeSlope[channel].load(std::memory_order_relaxed);

    // Each reading thread keeps its own search windows between calls.
    thread_local kelvaro::RecentFrames recent[kelvaro::kChannels];
    kelvaro::RecentFrames& window = recent[channel];
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        const History::Mark mark = history.Latest();
        const uint64_t end = mark.end;
        const uint64_t session = mark.session;
        const int held = HeldAt(mark);
        // Nothing of this session yet (a stream just opened or reopened):
        // no block, so the trace holds its last picture.
        if (held == 0) return nullptr;
        const int length = std::min(wanted, held);
        const int searched = kelvaro::TriggerWindow(held, length);
        if (!kelvaro::ReadRecent(history, channel, end, session, searched, window)) continue;
        if (!history.SessionStill(session)) return nullptr;
        float* out = nullptr;
        ResponseBuffer* block = kelvaro::BlockFactory::New(length, &out);
        kelvaro::BlockEdges edges;
        const float lead = kelvaro::CutTriggered(window.samples.data(), searched, length, level, positive, out, &edges);
        kelvaro::BlockFactory::SetPlacement(block, lead, edges);
        return block;
    }
    return nullptr;
}

IDataResponse* SpectrumBlock(int channel, int count) {
    if (count < 0 || count > kMaxBlock || !history.Running()) return nullptr;
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        const History::Mark mark = history.Latest();
        const uint64_t end = mark.end;
        const uint64_t session = mark.session;
        if (HeldAt(mark) < count) return nullptr;
        uint64_t previous = lastSpectrum[channel].load(std::memory_order_relaxed);
        if (previous != 0 && end - previous < kSpectrumSpacing) return nullptr;
        float* out = nullptr;
        // Released here unless it is handed out.
        std::unique_ptr<ResponseBuffer, BlockRelease> block(kelvaro::BlockFactory::New(count, &out));
        if (!history.Copy(channel, end, count, out)) continue;
        if (!history.SessionStill(session)) return nullptr;
        // Another reader of the same channel got in first: this one waits
        // for the next 1/60 s like any early caller.
        if (!lastSpectrum[channel].compare_exchange_strong(previous, end, std::memory_order_relaxed)) return nullptr;
        return block.release();
    }
    return nullptr;
}

// Under lifecycleMutex.
void CloseLocked() {
    history.SetRunning(false);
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

// Under lifecycleMutex, with PortAudio initialised and no stream open: opens
// and starts a stream on the default input device as a new session.
bool OpenStreamLocked() {
    const PaDeviceIndex device = Pa_GetDefaultInputDevice();
    if (device == paNoDevice) return false;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (info == nullptr || info->maxInputChannels < kelvaro::kChannels) return false;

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
    if (Pa_OpenStream(&opened, &input, nullptr, kSampleRate, kFramesPerCallback, paNoFlag, OnFrames, nullptr) !=
        paNoError)
        return false;
    stream = opened;
    if (kelvaro::capturelog::Enabled()) {
        const PaStreamInfo* info = Pa_GetStreamInfo(stream);
        kelvaro::capturelog::StreamOpened(info != nullptr ? info->inputLatency : 0.0);
    }
    Pa_SetStreamFinishedCallback(stream, OnStreamFinished);
    // Set before the stream starts so that a failing start, which reports
    // through OnStreamFinished, is not overwritten afterwards.
    history.SetRunning(true);
    if (Pa_StartStream(stream) != paNoError) {
        history.SetRunning(false);
        return false;
    }
    return true;
}

// Under lifecycleMutex.
bool OpenLocked() {
    kelvaro::SkipPlaybackOnlyEncoders();
    if (Pa_Initialize() != paNoError) return false;
    portAudioReady = true;
    return OpenStreamLocked();
}

// Under lifecycleMutex.
bool StreamRunsLocked() { return stream != nullptr && Pa_IsStreamActive(stream) == 1 && history.Running(); }

// The supervisor's operations (see StreamControl).
kelvaro::StreamProbe ProbeStream() {
    std::lock_guard<std::mutex> lock(lifecycleMutex);
    kelvaro::StreamProbe probe;
    probe.failed = !StreamRunsLocked();
    probe.session = streamsOpened;
    const History::Mark mark = history.Latest();
    probe.published = mark.end;
    probe.delivered = mark.Held() > 0;
    return probe;
}

void DropStream() {
    std::lock_guard<std::mutex> lock(lifecycleMutex);
    CloseLocked();
}

// A rest closes the stream and keeps PortAudio initialised: PortAudio's
// thread ends, the sound server's client has nothing to deliver, and the
// rest's end needs no device probing. Not a stream kept stopped: PortAudio's
// ALSA start of a stopped stream whose device went meanwhile (a sound server
// gone, a device unplugged) never returns, where an open fails at once.
void RestStream() {
    std::lock_guard<std::mutex> lock(lifecycleMutex);
    history.SetRunning(false);
    if (stream != nullptr) {
        Pa_AbortStream(stream);
        Pa_CloseStream(stream);
        stream = nullptr;
    }
}

// The rest's end: a stream on the same device again, as a new session.
bool ResumeStream() {
    std::lock_guard<std::mutex> lock(lifecycleMutex);
    if (!portAudioReady || stream != nullptr) return false;
    return OpenStreamLocked();
}

bool ReopenStream() {
    std::lock_guard<std::mutex> lock(lifecycleMutex);
    if (StreamRunsLocked()) return true;
    CloseLocked();
    if (OpenLocked()) return true;
    CloseLocked();
    return false;
}

// Serialises Initialize() and Shutdown(), which start and stop the supervisor.
// Taken before lifecycleMutex, never by the supervisor.
std::mutex apiMutex;
// Declared after everything it uses, so that at exit it is stopped first.
kelvaro::StreamSupervisor supervisor({&ProbeStream, &DropStream, &ReopenStream, &RestStream, &ResumeStream});

}  // namespace

bool Initialize() {
    try {
        kelvaro::SilenceAudioLibraries();
        std::lock_guard<std::mutex> api(apiMutex);
        // The device counts as up from the first success to Shutdown(): a
        // lost stream is the supervisor's to bring back, so the call neither
        // reports the loss nor waits for the lifecycle lock, which a stream
        // stuck in its driver can hold for as long as it hangs.
        if (supervisor.Running()) return true;
        if (!ReopenStream()) return false;  // PortAudio is released again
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

void Shutdown() {
    try {
        std::lock_guard<std::mutex> api(apiMutex);
        supervisor.Stop();
        std::lock_guard<std::mutex> lock(lifecycleMutex);
        CloseLocked();
        kelvaro::capturelog::Stop();
    } catch (...) {}
}

void RestCapture(bool rest) { supervisor.SetResting(rest); }

IDataResponse* GetSignalLeftSamples(IDataRequest* request) { return SignalBlock(kLeft, request); }
IDataResponse* GetSignalRightSamples(IDataRequest* request) { return SignalBlock(kRight, request); }

IDataResponse* GetSpectrumLeftSamples(int count) { return SpectrumBlock(kLeft, count); }
IDataResponse* GetSpectrumRightSamples(int count) { return SpectrumBlock(kRight, count); }

void SetLeftSignalSlope(bool positive) { negativeSlope[kLeft].store(!positive, std::memory_order_relaxed); }
void SetRightSignalSlope(bool positive) { negativeSlope[kRight].store(!positive, std::memory_order_relaxed); }

namespace kelvaro {
namespace testing {

StreamDelivery CurrentDelivery() {
    std::lock_guard<std::mutex> lock(lifecycleMutex);
    StreamDelivery delivery;
    const PaStreamInfo* info = stream != nullptr ? Pa_GetStreamInfo(stream) : nullptr;
    if (info == nullptr) return delivery;
    delivery.framesPerCallback = kFramesPerCallback;
    delivery.inputLatency = info->inputLatency;
    return delivery;
}

unsigned long StreamsOpened() {
    std::lock_guard<std::mutex> lock(lifecycleMutex);
    return static_cast<unsigned long>(streamsOpened);
}

void AppendFrames(const float* interleaved, unsigned long frames) { history.Append(interleaved, frames); }

void SetRunning(bool running) {
    if (running) BeginSession();
    history.SetRunning(running);
}

}  // namespace testing
}  // namespace kelvaro
