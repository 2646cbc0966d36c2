// The exit sequence without a window: the stop runs on a thread of its own
// from the request on, once; the exit is normal when it ended by the
// deadline and abandons it otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "lifecycle/ExitSequence.h"

namespace {

// A stop that blocks until the test releases it, as one stuck in a driver.
struct HeldStop {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int runs = 0;
    std::thread::id ranOn;
    void operator()() {
        std::unique_lock<std::mutex> lock(mutex);
        ++runs;
        ranOn = std::this_thread::get_id();
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
    bool WaitForRun() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [this] { return runs > 0; });
    }
};

TEST(ExitSequence, TheStopBeginsAtTheRequestOnAThreadOfItsOwnAndOnlyOnce) {
    HeldStop stop;
    ExitSequence exit([&stop] { stop(); });
    EXPECT_FALSE(exit.Begun());
    EXPECT_TRUE(exit.Begin());
    ASSERT_TRUE(stop.WaitForRun()) << "the stop did not begin";
    EXPECT_NE(stop.ranOn, std::this_thread::get_id());
    EXPECT_FALSE(exit.Begin()) << "a second request began another stop";
    stop.Release();
    EXPECT_EQ(exit.Finish(), ExitSequence::Outcome::kStopped);
    EXPECT_EQ(stop.runs, 1);
}

TEST(ExitSequence, AStopStillRunningAtTheDeadlineIsLeftBehind) {
    HeldStop stop;
    {
        ExitSequence exit([&stop] { stop(); }, std::chrono::milliseconds(0));
        exit.Begin();
        ASSERT_TRUE(stop.WaitForRun());
        EXPECT_EQ(exit.Finish(), ExitSequence::Outcome::kAbandoned);
        stop.Release();  // the destructor waits for it (a process would have left)
    }
    EXPECT_EQ(stop.runs, 1);
}

TEST(ExitSequence, AStopThatEndsBeforeTheDeadlineIsANormalExit) {
    ExitSequence exit([] {}, std::chrono::hours(1));
    exit.Begin();
    EXPECT_EQ(exit.Finish(), ExitSequence::Outcome::kStopped);
}

}  // namespace
