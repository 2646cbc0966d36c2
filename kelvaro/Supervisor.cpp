#include "kelvaro/Supervisor.h"

#include "contracts/ThreadName.h"

namespace kelvaro {

void StreamSupervisor::Start() {
    if (thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = false;
    }
    lost = false;
    seen = Unseen();
    thread = std::thread([this] { Run(); });
}

void StreamSupervisor::Stop() {
    if (!thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

bool StreamSupervisor::SleepUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> lock(mutex);
    return !wake.wait_until(lock, until, [this] { return stopping; });
}

StreamSupervisor::Clock::time_point StreamSupervisor::Look() {
    const Clock::time_point at = now();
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
    contracts::NameThisThread("kelvaro-watch");
    Clock::time_point next = now() + kLookInterval;
    while (SleepUntil(next)) next = Look();
}

}  // namespace kelvaro
