#include "kelvaro/Supervisor.h"

#if defined(__linux__)
#include <pthread.h>
#endif

namespace kelvaro {

void StreamSupervisor::Start()
{
    if (thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = false;
    }
    thread = std::thread([this] { Run(); });
}

void StreamSupervisor::Stop()
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

bool StreamSupervisor::SleepUntil(std::chrono::steady_clock::time_point until)
{
    std::unique_lock<std::mutex> lock(mutex);
    return !wake.wait_until(lock, until, [this] { return stopping; });
}

// The supervisor's thread. Between looks it sleeps on `wake`; a look takes
// the engine's lifecycle lock for a few PortAudio queries, a try for one
// PortAudio start-up and stream open.
void StreamSupervisor::Run()
{
#if defined(__linux__)
    // Named for /proc/PID/task/*/comm (scripts/measure-supervisor).
    pthread_setname_np(pthread_self(), "kelvaro-watch");
#endif
    using Clock = std::chrono::steady_clock;
    bool lost = false;
    StreamProbe seen;
    seen.session = ~uint64_t(0);  // the first look starts the stall clock
    Clock::time_point advanced = Clock::now();  // when `seen.published` last moved
    Clock::time_point next = Clock::now() + kLookInterval;
    while (SleepUntil(next)) {
        const Clock::time_point now = Clock::now();
        next = now + kLookInterval;
        if (!lost) {
            const StreamProbe probe = control.probe();
            if (probe.session != seen.session || probe.published != seen.published) {
                seen = probe;
                advanced = now;
            }
            if (probe.failed || now - advanced >= (probe.delivered ? kStallLimit : kFirstFramesLimit)) {
                control.drop();
                lost = true;
            }
        }
        if (lost) {
            const Clock::time_point tried = Clock::now();
            if (control.reopen()) {
                lost = false;
                seen.session = ~uint64_t(0);
            } else {
                next = tried + kRetryInterval;
            }
        }
    }
}

}  // namespace kelvaro
