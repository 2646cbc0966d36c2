// The exit after a close request: everything is stopped on a thread of its
// own from the request on; after kDelay the caller asks how it ended and
// waits for it until kDeadline after the request at most. A stop still
// running then (a capture callback stuck in its driver) is left behind.
//
// Threads: Begin() and Finish() run on one thread (the GUI thread); the stop
// runs on the sequence's own. The caller leaves the process as Finish()
// says; the destructor waits for a stop under way.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <thread>

class ExitSequence {
public:
    using Clock = std::chrono::steady_clock;
    // From the close request to the exit, when everything stopped by then.
    static constexpr std::chrono::milliseconds kDelay{500};
    // From the close request to the latest exit, whatever still runs.
    static constexpr std::chrono::milliseconds kDeadline{1200};

    enum class Outcome {
        kStopped,    // everything stopped: leave normally
        kAbandoned,  // the stop did not end by the deadline: leave without it
    };

    // `stopAll` stops every worker and the engine; it may block for as long
    // as a device hangs. `deadline` is kDeadline but in tests.
    explicit ExitSequence(std::function<void()> stopAll, std::chrono::milliseconds deadline = kDeadline);
    ~ExitSequence();
    ExitSequence(const ExitSequence&) = delete;
    ExitSequence& operator=(const ExitSequence&) = delete;

    // The close request: starts the stop. False (and nothing done) when it
    // had begun already.
    bool Begin();
    bool Begun() const { return stopper.joinable(); }
    // Waits for the stop until the deadline at most. Only after Begin().
    Outcome Finish();

private:
    const std::function<void()> stopAll;
    const std::chrono::milliseconds deadline;
    Clock::time_point requested;
    std::thread stopper;        // runs stopAll from Begin() on
    std::future<void> stopped;  // ready when stopAll returned
};
