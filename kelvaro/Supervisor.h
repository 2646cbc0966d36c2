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
};

class StreamSupervisor {
public:
    // How often the stream is looked at.
    static constexpr std::chrono::milliseconds kLookInterval{100};
    // A running stream whose published position stands still this long is lost.
    static constexpr std::chrono::milliseconds kStallLimit{500};
    // A new stream may take this long for its first frames: a sound server
    // can hold back the first fragment of a capture for up to its current
    // latency (a PulseAudio null sink idles in blocks of 2 s), and a stream
    // killed before it could deliver would be reopened into the same wait.
    static constexpr std::chrono::milliseconds kFirstFramesLimit{3000};
    // Between two tries to reopen a lost stream.
    static constexpr std::chrono::milliseconds kRetryInterval{1000};

    explicit StreamSupervisor(StreamControl control) : control(control) {}
    StreamSupervisor(const StreamSupervisor&) = delete;
    StreamSupervisor& operator=(const StreamSupervisor&) = delete;
    ~StreamSupervisor() { Stop(); }

    // Starts the watching thread unless it runs. Not thread-safe against
    // Stop(): the engine calls both under one lock.
    void Start();
    // Stops and joins the thread; waits for a try in progress to end.
    void Stop();

private:
    void Run();
    // Waits until `until` or Stop(); false when stopped.
    bool SleepUntil(std::chrono::steady_clock::time_point until);

    const StreamControl control;
    std::thread thread;
    std::mutex mutex;  // guards `stopping`
    std::condition_variable wake;
    bool stopping = false;
};

}  // namespace kelvaro
