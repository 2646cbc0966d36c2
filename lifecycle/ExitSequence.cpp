/*
 * Runs the stop on its own thread and uses a promise's future to report its end to a wait measured
 * from the request.
 */
#include "lifecycle/ExitSequence.h"

#include <utility>

ExitSequence::ExitSequence(std::function<void()> stopAll, std::chrono::milliseconds deadline)
    : stopAll(std::move(stopAll)), deadline(deadline) {}

ExitSequence::~ExitSequence() {
    if (stopper.joinable()) stopper.join();
}

bool ExitSequence::Begin() {
    if (stopper.joinable()) return false;
    requested = Clock::now();
    std::promise<void> done;
    stopped = done.get_future();
    stopper = std::thread([this, done = std::move(done)]() mutable {
        stopAll();
        done.set_value();
    });
    return true;
}

ExitSequence::Outcome ExitSequence::Finish() {
    if (stopped.wait_until(requested + deadline) != std::future_status::ready) return Outcome::kAbandoned;
    // Joining here makes Begun() false again and leaves the destructor nothing to wait for.
    stopper.join();
    return Outcome::kStopped;
}
