// The capture supervisor's rules, through its StreamControl seam with a stream
// of the test's own and, for the rules in time, a clock of the test's own
// (Look() stepped by hand): no sound device, no waiting for the limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kelvaro/Supervisor.h"

namespace {

using kelvaro::StreamControl;
using kelvaro::StreamProbe;
using kelvaro::StreamSupervisor;
using Clock = StreamSupervisor::Clock;
using std::chrono::milliseconds;

// A stream as the supervisor sees it, and a clock that moves only when told.
// StreamControl takes plain functions, hence one process-wide fake.
struct FakeStream {
    StreamProbe state;            // what a probe reports
    bool reopenSucceeds = false;  // a successful try opens a new, silent stream
    bool resumeSucceeds = true;   // a rest's end starts the stream as a new, silent session
    milliseconds dropTakes{0};    // time that passes inside a drop
    milliseconds reopenTakes{0};
    Clock::time_point now{};
    // Each call with its time from the test's start: "probe@0", "drop@500".
    std::vector<std::string> calls;

    long Elapsed() const {
        return static_cast<long>(std::chrono::duration_cast<milliseconds>(now - Clock::time_point{}).count());
    }
    void Log(const char* what) { calls.push_back(std::string(what) + "@" + std::to_string(Elapsed())); }
};

FakeStream fake;

Clock::time_point FakeNow() { return fake.now; }

const StreamControl kFakeControl{
    [] {
        fake.Log("probe");
        return fake.state;
    },
    [] {
        fake.Log("drop");
        fake.now += fake.dropTakes;
        fake.state.failed = true;
    },
    [] {
        fake.Log("reopen");
        fake.now += fake.reopenTakes;
        if (!fake.reopenSucceeds) return false;
        fake.state.failed = false;
        ++fake.state.session;
        fake.state.delivered = false;
        return true;
    },
    [] {
        fake.Log("rest");
        fake.state.failed = true;  // a stopped stream is not active
    },
    [] {
        fake.Log("resume");
        if (!fake.resumeSucceeds) return false;
        fake.state.failed = false;
        ++fake.state.session;
        fake.state.delivered = false;
        return true;
    },
};

class SupervisorRules : public testing::Test {
protected:
    void SetUp() override {
        fake = FakeStream{};
        fake.state.failed = false;
        fake.state.session = 1;
        fake.state.published = 1000;
        next = Clock::time_point{};
    }

    // Looks as the watching thread would, up to time `until` (ms): each look
    // when the previous one asked for it, or at once when a call took longer.
    // `each` runs before every look (to move the stream's frames, say).
    template <typename Each>
    void LookUntil(StreamSupervisor& supervisor, long until, Each each) {
        while (std::max(next, fake.now) - Clock::time_point{} <= milliseconds(until)) {
            fake.now = std::max(next, fake.now);
            each();
            next = supervisor.Look();
        }
    }
    void LookUntil(StreamSupervisor& supervisor, long until) {
        LookUntil(supervisor, until, [] {});
    }

    Clock::time_point next;  // when the supervisor wants its next look

    // Calls of one kind ("drop"), with their times.
    static std::vector<std::string> Calls(const std::string& kind) {
        std::vector<std::string> found;
        for (const std::string& call : fake.calls)
            if (call.compare(0, kind.size() + 1, kind + "@") == 0) found.push_back(call);
        return found;
    }
};

// A running stream whose frames stand still is lost after 500 ms; one that
// has not delivered its first frames yet has 3 s. Either time counts from the
// look that last saw the frames move (for a new stream: that first saw it).
TEST_F(SupervisorRules, StandstillLimitIsHalfASecondOrThreeForTheFirstFrames) {
    const struct {
        long firstFramesAt;  // ms; -1: none
        long movingUntil;    // frames move at every look from the first ones to this time (ms)
        const char* dropAt;
    } cases[] = {
        {0, -1, "drop@500"},        // delivered, standing still from the first look
        {0, 1200, "drop@1700"},     // moved last at 1200
        {-1, -1, "drop@3000"},      // a new stream that stays silent
        {2000, 2000, "drop@2500"},  // first frames late, then none
    };
    for (const auto& c : cases) {
        SetUp();
        StreamSupervisor supervisor(kFakeControl, &FakeNow);
        LookUntil(supervisor, 6000, [&] {
            const long t = fake.Elapsed();
            if (c.firstFramesAt < 0 || t < c.firstFramesAt) return;
            fake.state.delivered = true;
            if (t <= c.movingUntil) fake.state.published += 1600;
        });
        ASSERT_FALSE(Calls("drop").empty()) << "never dropped; first frames at " << c.firstFramesAt;
        EXPECT_EQ(Calls("drop").front(), c.dropAt)
            << "first frames at " << c.firstFramesAt << ", moving until " << c.movingUntil;
    }
}

TEST_F(SupervisorRules, AStreamThatKeepsDeliveringIsLookedAtTenTimesASecondAndKept) {
    fake.state.delivered = true;
    StreamSupervisor supervisor(kFakeControl, &FakeNow);
    LookUntil(supervisor, 10000, [] { fake.state.published += 9600; });
    EXPECT_EQ(Calls("probe").size(), 101u);  // 0, 100, ..., 10000
    EXPECT_TRUE(Calls("drop").empty());
    EXPECT_TRUE(Calls("reopen").empty());
}

// Initialize() may open a stream between two looks: the new session gets the
// first-frames limit from the look that first sees it, whatever the old
// stream's frames did.
TEST_F(SupervisorRules, ANewSessionStartsItsOwnClock) {
    fake.state.delivered = true;
    StreamSupervisor supervisor(kFakeControl, &FakeNow);
    LookUntil(supervisor, 400);  // standing still for 400 ms
    fake.state.session = 2;      // opened anew, no frames yet
    fake.state.delivered = false;
    LookUntil(supervisor, 3600);
    EXPECT_EQ(Calls("drop"), std::vector<std::string>{"drop@3500"});
}

// A failed stream is dropped at once and tried again in the same look; a try
// that fails is repeated a second after it began, never sooner, and nothing
// is probed while the stream is lost. A drop that hangs does not count
// towards the second; a try that takes long does.
TEST_F(SupervisorRules, ALostStreamIsTriedAgainOnceASecond) {
    fake.state.failed = true;
    fake.dropTakes = milliseconds(2500);
    fake.reopenTakes = milliseconds(300);
    StreamSupervisor supervisor(kFakeControl, &FakeNow);
    LookUntil(supervisor, 5000);
    const std::vector<std::string> expected{"probe@0", "drop@0", "reopen@2500", "reopen@3500", "reopen@4500"};
    EXPECT_EQ(fake.calls, expected);

    SetUp();
    fake.state.failed = true;
    fake.reopenTakes = milliseconds(1400);  // longer than the interval: the next try follows at once
    StreamSupervisor slow(kFakeControl, &FakeNow);
    LookUntil(slow, 3000);
    EXPECT_EQ(Calls("reopen"), (std::vector<std::string>{"reopen@0", "reopen@1400", "reopen@2800"}));
}

// Once a try succeeds, looks resume every 100 ms and the new stream has 3 s
// for its first frames before it counts as lost again.
TEST_F(SupervisorRules, AReopenedStreamIsWatchedAgainAsANewOne) {
    fake.state.failed = true;
    StreamSupervisor supervisor(kFakeControl, &FakeNow);
    LookUntil(supervisor, 999);  // drop and a failed try at 0
    ASSERT_EQ(fake.calls, (std::vector<std::string>{"probe@0", "drop@0", "reopen@0"}));
    fake.calls.clear();
    fake.reopenSucceeds = true;
    LookUntil(supervisor, 4200);  // the new stream stays silent
    EXPECT_EQ(Calls("reopen"), (std::vector<std::string>{"reopen@1000", "reopen@4100"}));
    EXPECT_EQ(Calls("probe").front(), "probe@1100");
    EXPECT_EQ(Calls("drop"), std::vector<std::string>{"drop@4100"});
}

// A rest stops the stream and is never taken for a loss: nothing is probed,
// dropped or reopened while it lasts, however long. At its end the stream
// starts again as a new session; one that will not start is lost and tried
// at once, and one lost before the rest is tried only when the rest ends.
TEST_F(SupervisorRules, ARestIsNeitherAStallNorALoss) {
    const struct {
        const char* name;
        bool failedBefore;  // the stream is lost (and its tries fail) from the start
        bool resumes;       // the stream starts again at the rest's end
        std::vector<std::string> calls;  // from 250 ms, when the rest is asked for
    } cases[] = {
        {"a rest of 5 s", false, true, {"rest@300", "resume@5300", "probe@5300", "probe@5400", "probe@5500"}},
        {"a stream that will not start again", false, false,
         {"rest@300", "resume@5300", "drop@5300", "reopen@5300"}},
        {"a stream lost before the rest", true, true, {"reopen@5300"}},
    };
    for (const auto& c : cases) {
        SetUp();
        fake.state.failed = c.failedBefore;
        fake.state.delivered = true;
        fake.resumeSucceeds = c.resumes;
        StreamSupervisor supervisor(kFakeControl, &FakeNow);
        const auto moving = [] {
            if (!fake.state.failed) fake.state.published += 9600;
        };
        LookUntil(supervisor, 250, moving);
        fake.calls.clear();
        supervisor.SetResting(true);
        LookUntil(supervisor, 5250);  // no frame moves while it rests
        supervisor.SetResting(false);
        fake.now = next = Clock::time_point{} + milliseconds(5300);
        LookUntil(supervisor, 5500, [&] {
            // The new session delivers from its second look on.
            if (!fake.state.failed && fake.Elapsed() > 5300) {
                fake.state.delivered = true;
                fake.state.published += 9600;
            }
        });
        EXPECT_EQ(fake.calls, c.calls) << c.name;
    }
}

// The thread: Stop() during a try that blocks (a PortAudio start that hangs)
// waits for the try to end, and then nothing more is called. Real time here;
// the supervisor's first look comes 100 ms after Start().
struct BlockingStream {
    std::mutex mutex;
    std::condition_variable changed;
    bool inReopen = false;
    bool release = false;
    std::vector<std::string> calls;
};
BlockingStream blocking;

TEST(SupervisorThread, StopDuringATryThatBlocksWaitsForItAndEndsTheWatch) {
    const StreamControl control{
        [] {
            std::lock_guard<std::mutex> lock(blocking.mutex);
            blocking.calls.push_back("probe");
            StreamProbe failed;
            failed.failed = true;
            return failed;
        },
        [] {
            std::lock_guard<std::mutex> lock(blocking.mutex);
            blocking.calls.push_back("drop");
        },
        [] {
            std::unique_lock<std::mutex> lock(blocking.mutex);
            blocking.calls.push_back("reopen");
            blocking.inReopen = true;
            blocking.changed.notify_all();
            blocking.changed.wait(lock, [] { return blocking.release; });
            blocking.inReopen = false;
            return false;
        },
    };
    StreamSupervisor supervisor(control);
    supervisor.Start();
    EXPECT_TRUE(supervisor.Running());
    {
        std::unique_lock<std::mutex> lock(blocking.mutex);
        ASSERT_TRUE(blocking.changed.wait_for(lock, std::chrono::seconds(5), [] { return blocking.inReopen; }))
            << "no try within 5 s";
    }
    std::promise<void> stopReturned;
    std::future<void> stopDone = stopReturned.get_future();
    std::thread stopper([&] {
        supervisor.Stop();
        stopReturned.set_value();
    });
    // Shorter than any of the supervisor's intervals.
    EXPECT_EQ(stopDone.wait_for(milliseconds(50)), std::future_status::timeout) << "Stop() left a try running";
    {
        std::lock_guard<std::mutex> lock(blocking.mutex);
        blocking.release = true;
    }
    blocking.changed.notify_all();
    EXPECT_EQ(stopDone.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    stopper.join();
    EXPECT_FALSE(supervisor.Running());
    // Stopped right after the try: no second try a second later, no look.
    std::lock_guard<std::mutex> lock(blocking.mutex);
    EXPECT_EQ(blocking.calls, (std::vector<std::string>{"probe", "drop", "reopen"}));
}

// A rest belongs to the run that asked for it: after Stop() the next Start()
// watches a running stream, whoever asked for the rest before (a second main
// window in one process starts seen, and would never end a rest it did not
// ask for). Real time: each first look comes 100 ms after Start().
struct RecordingStream {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls;
    void Log(const char* what) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(what);
        }
        changed.notify_all();
    }
    // Waits (10 s at most) for the first call and returns it.
    std::string First() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [this] { return !calls.empty(); });
        return calls.empty() ? std::string("nothing") : calls.front();
    }
};
RecordingStream recording;

TEST(SupervisorThread, ARestAskedForBeforeStopIsNotAppliedAfterTheNextStart) {
    const StreamControl control{
        [] {
            recording.Log("probe");
            StreamProbe running;
            running.failed = false;
            return running;
        },
        [] { recording.Log("drop"); },
        [] {
            recording.Log("reopen");
            return true;
        },
        [] { recording.Log("rest"); },
        [] {
            recording.Log("resume");
            return true;
        },
    };
    StreamSupervisor supervisor(control);
    supervisor.SetResting(true);
    supervisor.Start();
    EXPECT_EQ(recording.First(), "rest");
    supervisor.Stop();
    {
        std::lock_guard<std::mutex> lock(recording.mutex);
        recording.calls.clear();
    }
    supervisor.Start();
    EXPECT_EQ(recording.First(), "probe");
    supervisor.Stop();
}

}  // namespace
