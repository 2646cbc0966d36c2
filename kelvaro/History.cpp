// The capture history's writer and readers; the protocol is in History.h.

#include "kelvaro/History.h"

#include <algorithm>
#include <cstring>

namespace kelvaro {

void History::Append(const float* in, unsigned long frames) {
    const uint64_t base = published.load(std::memory_order_relaxed);
    const uint64_t end = base + frames;
    // Skipped frames still count in `end`, so positions stay continuous: 262154 frames give first
    // = 10, and the rest fill the ring exactly once.
    const unsigned long first = frames > kRingFrames ? static_cast<unsigned long>(frames - kRingFrames) : 0;

    claimed.store(end, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (unsigned long i = first; i < frames; ++i) {
        const uint64_t at = (base + i) & kRingMask;
        const float left = in ? in[2 * i] : 0.0f;
        const float right = in ? in[2 * i + 1] : 0.0f;
        samples[0][at].store(left, std::memory_order_relaxed);
        samples[1][at].store(right, std::memory_order_relaxed);
    }
    published.store(end, std::memory_order_release);
}

void History::BeginSession() {
    sessionStart.store(published.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void History::SetRunning(bool run) { running.store(run, std::memory_order_release); }

History::Mark History::Latest() const {
    Mark mark;
    mark.end = published.load(std::memory_order_acquire);
    mark.session = sessionStart.load(std::memory_order_relaxed);
    return mark;
}

bool History::Copy(int channel, uint64_t end, int n, float* out) const {
    // Unsigned, so `n` must not exceed `end`, or `from` wraps round.
    const uint64_t from = end - static_cast<uint64_t>(n);
    const std::atomic<float>* ring = samples[channel];
    // At most two stretches of the ring, each read without masking its index.
    const uint64_t first = from & kRingMask;
    // With first = 262140 and n = 10, head is 4 and the other 6 frames come from index 0 on.
    const int head = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(n), kRingFrames - first));
    for (int i = 0; i < head; ++i) out[i] = ring[first + static_cast<uint64_t>(i)].load(std::memory_order_relaxed);
    for (int i = head; i < n; ++i) out[i] = ring[i - head].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    // For end = 300000 and n = 1000 this holds until claimed passes 561144; a shorter copy leaves
    // the writer more room.
    return claimed.load(std::memory_order_relaxed) - from <= kRingFrames;
}

bool History::SessionStill(uint64_t session) const {
    std::atomic_thread_fence(std::memory_order_acquire);
    return running.load(std::memory_order_acquire) && sessionStart.load(std::memory_order_relaxed) == session;
}

// `recent` does not record its channel, so each channel needs a RecentFrames of its own.
bool ReadRecent(const History& history, int channel, uint64_t end, uint64_t session, int n, RecentFrames& recent) {
    int fresh = n;  // frames to copy from the ring, the newest ones
    // `recent.end <= end` must come before the unsigned subtraction, which would wrap for an older
    // `end`.
    if (recent.count > 0 && recent.session == session && recent.end <= end && end - recent.end < uint64_t(n)) {
        // With n = 1000, 1000 frames held up to 5000 and end = 5300, older is 700: those move down
        // by 300 and fresh becomes 300.
        const int older = n - static_cast<int>(end - recent.end);  // needed frames before recent.end
        if (older <= recent.count) {
            float* data = recent.samples.data();
            std::memmove(data, data + (recent.count - older), sizeof(float) * static_cast<size_t>(older));
            fresh = n - older;
        }
    }
    if (recent.samples.size() < static_cast<size_t>(n))
        recent.samples.resize(static_cast<size_t>(n));  // keeps what was moved down
    // The move has already shifted the samples, so the old count must not survive a failed copy.
    recent.count = 0;
    // For an unchanged `end` with enough frames held, fresh is 0: Copy() loads no samples but
    // still checks `claimed`, and can fail.
    if (!history.Copy(channel, end, fresh, recent.samples.data() + (n - fresh))) return false;
    recent.end = end;
    recent.session = session;
    recent.count = n;
    return true;
}

}  // namespace kelvaro
