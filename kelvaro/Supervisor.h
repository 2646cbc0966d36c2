// Engine-internal: the thread that watches the capture stream and reopens it
// when the device went away (unplugged, sound server restarted or crashed, a
// host API that simply stops calling back).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kelvaro {

// One look at the capture stream.
struct StreamProbe {
    // No stream, or it finished, aborted or reports an error.
    bool failed = true;
    // Changes whenever a stream is opened, so that a stream opened by
    // Initialize() between two looks gets its own stall clock.
    uint64_t session = 0;
    // Frames published since the process started.
    uint64_t published = 0;
    // The stream has published frames since it was opened.
    bool delivered = false;
};

// What the supervisor does to the stream; each operation takes the engine's
// lifecycle lock itself (never held by the audio callback or a reader).
struct StreamControl {
    StreamProbe (*probe)();
    // Readers get null from now on; closes the stream and terminates PortAudio.
    void (*drop)();
    // One try: keeps a stream that runs, otherwise initialises PortAudio
    // afresh (so a device that appeared since is found) and opens and starts
    // the stream; on failure PortAudio is terminated again.
    bool (*reopen)();
    // A rest: closes the stream (readers get null) but keeps the host
    // library ready for the rest's end.
    void (*rest)();
    // The rest's end: opens and starts a stream on the same device as a new
    // session; false when it would not (it is then dropped and reopened as a
    // lost one).
    bool (*resume)();
};

// The supervisor's time. The watching thread sleeps on the steady clock, so a
// time source other than SteadyNow() is only for stepping Look() by hand.
using SupervisorClock = std::chrono::steady_clock;
inline SupervisorClock::time_point SteadyNow() { return SupervisorClock::now(); }

class StreamSupervisor {
public:
    using Clock = SupervisorClock;
    // How often the stream is looked at.
    static constexpr std::chrono::milliseconds kLookInterval{100};
    // A running stream whose published position stands still this long is lost.
    static constexpr std::chrono::milliseconds kStallLimit{500};
    // A new stream may take this long for its first frames: a sound server
    // can hold back the first fragment of a capture for up to its current
    // latency (a PulseAudio null sink idles in blocks of 2 s), and a stream
    // killed before it could deliver would be reopened into the same wait.
    static constexpr std::chrono::milliseconds kFirstFramesLimit{3000};
    // Between the starts of two tries to reopen a lost stream.
    static constexpr std::chrono::milliseconds kRetryInterval{1000};

    explicit StreamSupervisor(StreamControl control, Clock::time_point (*now)() = &SteadyNow)
        : control(control), now(now) {}
    StreamSupervisor(const StreamSupervisor&) = delete;
    StreamSupervisor& operator=(const StreamSupervisor&) = delete;
    ~StreamSupervisor() { Stop(); }

    // Starts the watching thread unless it runs; its first look comes one
    // look interval later and starts every clock afresh. Start(), Stop() and
    // Running() are not thread-safe against each other: the engine calls
    // them under one lock.
    void Start();
    // Stops and joins the thread; waits for a try in progress to end.
    // Forgets a rest asked for: the next Start() watches a running stream.
    void Stop();
    // From Start() to Stop().
    bool Running() const { return thread.joinable(); }

    // Asks for a rest (true) or its end; any thread, returns at once. The
    // watching thread (or the next Look()) applies it. While resting the
    // stream is neither looked at nor reopened, so the rest is never taken
    // for a stall or a loss, and the thread sleeps until the rest ends; a
    // stream lost before or during a rest is tried again when it ends.
    void SetResting(bool rest);

    // One look: probes the stream, drops it when it is lost and, while it is
    // lost, makes one try to reopen it. Returns when the next look is due:
    // one look interval after this one began, or one retry interval after
    // the start of a try that failed. The watching thread's step; tests call
    // it directly, without Start().
    Clock::time_point Look();

private:
    void Run();
    // Waits until `until` or Stop(); false when stopped.
    bool SleepUntil(Clock::time_point until);

    const StreamControl control;
    Clock::time_point (*const now)();

    // What Look() knows, only used by Look() (by the thread while it runs).
    bool lost = false;
    bool resting = false;  // the rest applied (restWanted is the one asked for)
    StreamProbe seen = Unseen();
    Clock::time_point advanced{};  // when `seen.published` last moved
    // A probe no stream matches, so that the next look starts the clock.
    static StreamProbe Unseen() {
        StreamProbe probe;
        probe.session = ~uint64_t(0);
        return probe;
    }

    std::thread thread;
    std::mutex mutex;  // guards `stopping` and `restWanted`
    std::condition_variable wake;
    bool stopping = false;
    bool restWanted = false;
};

}  // namespace kelvaro
