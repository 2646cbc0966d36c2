#include "kelvaro/Supervisor.h"

#include "instrumentation/ThreadName.h"

namespace kelvaro {

void StreamSupervisor::Start() {
    if (thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = false;
    }
    lost = false;
    resting = false;  // a new stream runs; the first look applies a rest asked for
    seen = Unseen();
    thread = std::thread([this] { Run(); });
}

void StreamSupervisor::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The rest was the stopped run's: the next one starts running.
        restWanted = false;
        if (!thread.joinable()) return;
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void StreamSupervisor::SetResting(bool rest) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        restWanted = rest;
    }
    wake.notify_all();
}

bool StreamSupervisor::SleepUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> lock(mutex);
    // `resting` is this thread's own; a change of the rest asked for wakes it.
    const auto woken = [this] { return stopping || restWanted != resting; };
    if (resting) {
        wake.wait(lock, woken);
    } else {
        wake.wait_until(lock, until, woken);
    }
    return !stopping;
}

StreamSupervisor::Clock::time_point StreamSupervisor::Look() {
    bool rest;
    {
        std::lock_guard<std::mutex> lock(mutex);
        rest = restWanted;
    }
    if (rest != resting) {
        resting = rest;
        if (rest) {
            if (!lost) control.rest();
        } else if (!lost) {
            // A stream that will not start again is lost: tried below.
            if (control.resume()) {
                seen = Unseen();
            } else {
                control.drop();
                lost = true;
            }
        }
    }
    const Clock::time_point at = now();
    if (resting) return at + kLookInterval;  // the thread sleeps until the rest ends
    if (!lost) {
        const StreamProbe probe = control.probe();
        if (probe.session != seen.session || probe.published != seen.published) {
            seen = probe;
            advanced = at;
        }
        if (probe.failed || at - advanced >= (probe.delivered ? kStallLimit : kFirstFramesLimit)) {
            control.drop();
            lost = true;
        }
    }
    if (lost) {
        // Timed from the try's start: a drop that waited long for the stream
        // does not count, a try that took long does.
        const Clock::time_point tried = now();
        if (!control.reopen()) return tried + kRetryInterval;
        lost = false;
        seen = Unseen();
    }
    return at + kLookInterval;
}

// The supervisor's thread. Between looks it sleeps on `wake`; a look takes
// the engine's lifecycle lock for a few PortAudio queries, a try for one
// PortAudio start-up and stream open.
void StreamSupervisor::Run() {
    // scripts/measure-supervisor finds the thread by this name.
    instrumentation::NameThisThread("kelvaro-watch");
    Clock::time_point next = now() + kLookInterval;
    while (SleepUntil(next)) next = Look();
}

}  // namespace kelvaro
