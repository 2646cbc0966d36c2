// Small helpers of the capture tests: reading blocks, waiting with a bound,
// and what a process holds (threads, descriptors) for leak checks.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "contracts/DataContracts.h"
#include "kelvaro/CaptureFeed.h"

namespace capturecheck {

using Clock = std::chrono::steady_clock;

// Frames between successive rising crossings of a block (with hysteresis, so
// that silence and noise count none).
inline std::vector<int> CycleLengths(const std::vector<float>& block) {
    std::vector<int> lengths;
    bool low = false;
    int last = -1;
    for (size_t i = 0; i < block.size(); ++i) {
        if (block[i] < -0.1f) {
            low = true;
        } else if (low && block[i] > 0.1f) {
            low = false;
            if (last >= 0) lengths.push_back(static_cast<int>(i) - last);
            last = static_cast<int>(i);
        }
    }
    return lengths;
}

// Every cycle of the block is one of `frequency` Hz at 96000 frames a second
// (and there is at least one).
inline bool OnlyCyclesOf(const std::vector<float>& block, int frequency) {
    const std::vector<int> lengths = CycleLengths(block);
    const double frames = 96000.0 / frequency;
    if (lengths.empty()) return false;
    for (int n : lengths)
        if (std::fabs(n - frames) > 2.0) return false;
    return true;
}

// The block's samples (empty for null); releases the block.
inline std::vector<float> Read(IDataResponse* block) {
    std::vector<float> out;
    if (block == nullptr) return out;
    out.resize(static_cast<size_t>(block->size()));
    for (int i = 0; i < block->size(); ++i) out[static_cast<size_t>(i)] = static_cast<float>((*block)[i]);
    block->Destroy();
    return out;
}

// Calls `look` every 5 ms until it returns true or `limit` passed; the seconds
// it took, or -1.
inline double Until(std::chrono::milliseconds limit, const std::function<bool()>& look) {
    const auto start = Clock::now();
    while (!look()) {
        if (Clock::now() - start > limit) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits up to `limit` for the engine to have a capture stream open that it
// opened after `count` (StreamsOpened() taken once the old stream was lost):
// its next try and PortAudio's probing of the devices, which on a busy
// machine takes what it takes, so recovery budgets start from here. The
// seconds it took, or -1.
inline double UntilReopened(unsigned long count, std::chrono::milliseconds limit) {
    return Until(limit, [&] {
        return kelvaro::testing::StreamsOpened() > count && kelvaro::testing::CurrentDelivery().framesPerCallback != 0;
    });
}

inline int CountEntries(const char* dir) {
    int n = 0;
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// Threads and open descriptors of this process (the descriptor count includes
// the one that reads the directory, in both counts alike).
inline int Threads() { return CountEntries("/proc/self/task"); }
inline int Descriptors() { return CountEntries("/proc/self/fd"); }

// A thread that was joined can still be listed for a moment after the join
// returns: under qemu-user (the arm64 tests) the emulator wakes the joining
// thread before the joined one's host thread has ended. So leak checks count
// threads once the count holds still, and wait for it to come back.

// The thread count once it has not changed for 100 ms (at most 3 s).
inline int SettledThreads() {
    int count = Threads();
    auto since = Clock::now();
    const auto start = since;
    while (Clock::now() - since < std::chrono::milliseconds(100) && Clock::now() - start < std::chrono::seconds(3)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int now = Threads();
        if (now != count) {
            count = now;
            since = Clock::now();
        }
    }
    return count;
}

// True when the thread count is `before` again within 3 s.
inline bool ThreadsBackTo(int before) {
    return Until(std::chrono::seconds(3), [&] { return Threads() == before; }) >= 0;
}

// A test's thread-leak bracket: made at the start, it counts the process's
// threads once settled; NoneLeft() at the end checks that the count is back
// to that within 3 s.
class ThreadLeakCheck {
public:
    ThreadLeakCheck() {
        // A sanitizer's runtime starts a helper thread of its own with the
        // process's first thread: let that happen before counting.
        std::thread([] {}).join();
        before = SettledThreads();
    }
    ::testing::AssertionResult NoneLeft() const {
        if (ThreadsBackTo(before)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << Threads() << " threads, " << before << " before";
    }

private:
    int before = 0;
};

}  // namespace capturecheck
