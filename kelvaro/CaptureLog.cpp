/*
 * Measures how the sound system delivers captured frames and appends one summary line a second to
 * the file named by OSC_CAPTURE_LOG. The callback thread adds to atomic counters without taking a
 * lock, and a writer thread swaps them back to their start values and does the file work. That
 * thread starts with the first opened stream and ends at Stop() or at process exit.
 */
#include "kelvaro/CaptureLog.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace kelvaro {
namespace capturelog {
namespace {

using Clock = std::chrono::steady_clock;
// Callbacks less than this apart count as one wake: three of 240 frames, 0.1 ms apart, give one
// wake of 720 frames.
constexpr auto kSameWake = std::chrono::milliseconds(1);

struct Log {
    Log() {
        const char* path = std::getenv("OSC_CAPTURE_LOG");
        if (path != nullptr && *path != '\0') file = path;
    }
    // Destroying a thread that is still joinable would terminate the process.
    ~Log() { Finish(); }

    void Finish() {
        {
            // Set under the mutex, so the writer cannot miss the notify between testing the flag
            // and going to sleep.
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        // Not joinable when no stream was opened or an earlier call already joined it.
        if (writer.joinable()) writer.join();
    }

    // Writer thread: once a second, the counts since the last line.
    void Write() {
        std::unique_lock<std::mutex> lock(mutex);
        // False means a full second passed; a stop ends the loop without writing the part second.
        while (!wake.wait_for(lock, std::chrono::seconds(1), [this] { return stopping; })) {
            const uint64_t n = callbacks.exchange(0, std::memory_order_relaxed);
            const uint64_t f = frames.exchange(0, std::memory_order_relaxed);
            const uint64_t w = wakes.exchange(0, std::memory_order_relaxed);
            // Starts at the maximum so that any callback lowers it; a second without callbacks
            // prints 0 instead.
            const uint64_t lo = minFrames.exchange(UINT64_MAX, std::memory_order_relaxed);
            const uint64_t hi = maxFrames.exchange(0, std::memory_order_relaxed);
            const uint64_t run = largestRun.exchange(0, std::memory_order_relaxed);
            const int64_t gap = longestGap.exchange(0, std::memory_order_relaxed);
            std::FILE* out = std::fopen(file.c_str(), "a");
            if (out == nullptr) continue;
            std::fprintf(out,
                         "capture latency=%.4f callbacks=%llu frames=%llu min=%llu max=%llu wakes=%llu "
                         "largest_wake=%llu longest_gap_ms=%.1f\n",
                         latency.load(std::memory_order_relaxed), static_cast<unsigned long long>(n),
                         static_cast<unsigned long long>(f), static_cast<unsigned long long>(n ? lo : 0),
                         static_cast<unsigned long long>(hi), static_cast<unsigned long long>(w),
                         static_cast<unsigned long long>(run), static_cast<double>(gap) / 1e6);
            std::fclose(out);
        }
    }

    // PortAudio's callback thread only (one writer: plain loads and stores).
    void Record(unsigned long count) {
        const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        // Zero means no callback yet: the first one opens a wake and reports no gap.
        const bool first = last == 0;
        const int64_t gap = first ? 0 : now - last;
        last = now;
        if (!first && gap < std::chrono::nanoseconds(kSameWake).count()) {
            run += count;
        } else {
            wakes.fetch_add(1, std::memory_order_relaxed);
            run = count;
        }
        callbacks.fetch_add(1, std::memory_order_relaxed);
        frames.fetch_add(count, std::memory_order_relaxed);
        if (count < minFrames.load(std::memory_order_relaxed)) minFrames.store(count, std::memory_order_relaxed);
        if (count > maxFrames.load(std::memory_order_relaxed)) maxFrames.store(count, std::memory_order_relaxed);
        // The writer never resets run, so a burst that spans two lines counts whole in the second.
        if (run > largestRun.load(std::memory_order_relaxed)) largestRun.store(run, std::memory_order_relaxed);
        if (gap > longestGap.load(std::memory_order_relaxed)) longestGap.store(gap, std::memory_order_relaxed);
    }

    std::string file;  // empty: logging is off
    std::atomic<double> latency{0.0};
    std::atomic<uint64_t> callbacks{0}, frames{0}, wakes{0}, minFrames{UINT64_MAX}, maxFrames{0}, largestRun{0};
    std::atomic<int64_t> longestGap{0};
    int64_t last = 0;   // callback thread only
    uint64_t run = 0;   // callback thread only
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread writer;
    std::once_flag started;
};

Log& Instance() {
    static Log log;
    return log;
}

}  // namespace

bool Enabled() {
    // Evaluated once, so later callbacks only test a flag.
    static const bool enabled = !Instance().file.empty();
    return enabled;
}

void StreamOpened(double inputLatency) {
    if (!Enabled()) return;
    Log& log = Instance();
    log.latency.store(inputLatency, std::memory_order_relaxed);
    // A reopened stream updates the latency but starts no second writer.
    std::call_once(log.started, [&log] { log.writer = std::thread([&log] { log.Write(); }); });
}

void Record(unsigned long frames) {
    if (Enabled()) Instance().Record(frames);
}

void Stop() {
    if (Enabled()) Instance().Finish();
}

}  // namespace capturelog
}  // namespace kelvaro
