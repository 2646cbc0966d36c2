// Engine-internal: the capture history, a per-channel ring of the latest
// frames, written by one thread and read by any number of threads without
// locks.
//
// Positions count every frame appended since the History was made and never
// go back; frame `p` lives at ring index `p & kRingMask`.
//
// The protocol (every step is an atomic operation; nothing here locks,
// allocates or makes a system call):
//
//   Writer (one thread at a time, e.g. the device callback), Append():
//     W1. claimed   := published + frames        (relaxed, then release fence)
//     W2. store the frames' samples into the ring (relaxed)
//     W3. published := published + frames        (release)
//   Reader (any thread, any number), Copy():
//     R1. end := published                       (acquire; Latest())
//     R2. load the samples [end - n, end)        (relaxed)
//     R3. acquire fence, then load claimed       (relaxed)
//     R4. the copy is good when claimed - (end - n) <= kRingFrames: no frame
//         the reader loaded can have been overwritten while it loaded it.
//   A failed copy is retried with a new `end`, or given up.
//
//   Why each load has its order:
//     R1 acquire pairs with W3: the samples up to `end` are in the ring.
//     R2 relaxed: whether they are still those samples is decided by R3-R4.
//     R3: when any sample R2 loaded was stored by a later append (W2), the
//         fence pairs with that append's W1 fence, so `claimed` is at least
//         that append's and R4 fails. The fence orders the load: relaxed.
//     The writer loads `published` relaxed: only it stores it.
//
//   Sessions: BeginSession() marks the frames published so far as stale (a
//   stream was reopened), SetRunning() says whether a stream delivers. They
//   are called by the thread that opens and closes streams, never
//   concurrently with each other, and BeginSession() never while the writer
//   appends:
//     L1. running := false                       (release; SetRunning(false))
//     L2. sessionStart := published              (relaxed, both; BeginSession())
//     L3. running := true                        (release; SetRunning(true)),
//         then the stream starts, so its first W1 comes after L2.
//   A reader takes a mark, copies, and asks whether the session still runs:
//   a copy whose session ended or was replaced meanwhile is not handed out.
//     S1. end := published (acquire), then session := sessionStart (relaxed)
//         (Latest(); R1)
//     S2. the copy, R2-R4
//     S3. acquire fence, then load running       (acquire; SessionStill())
//     S4. load sessionStart                      (relaxed)
//     S5. the copy is handed out when running and sessionStart == session.
//
//   Why each load has its order:
//     S1: frames of a newer session up to `end` were published after its
//         L2, so the acquire that brings them also brings its start: a mark
//         never pairs newer frames with an older session. The acquire keeps
//         the sessionStart load after it: relaxed.
//     S3 fence: a sample of a newer session loaded in S2 pairs with that
//         session's W1 fence (as in R3), so S4 sees its start and S5 fails.
//     S3 load, acquire: pairs with L3, so a reader that sees a newer session
//         running sees that session's start in S4 too. Relaxed, a weakly
//         ordered processor (arm64) may take S4 before S3 (the branch on
//         `running` does not order a load) and pair the new session's
//         `running` with the old start: the replaced session would pass.
//         (x86 keeps loads in order, which hides the difference.)
//     S4 relaxed: the S3 acquire keeps it after S3.
//     L2 relaxed: the writer has stopped (closing the stream waited for its
//         callback to end), and L3's release publishes the new start.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "kelvaro/Kelvaro.h"

namespace kelvaro {

class History {
public:
    // 2^18 frames per channel, about 2.7 s at 96000 Hz.
    static constexpr uint64_t kRingFrames = uint64_t(1) << 18;
    static constexpr uint64_t kRingMask = kRingFrames - 1;

    // What a reader starts from: the publish position and the session's
    // first position, loaded in that order.
    struct Mark {
        uint64_t end = 0;
        uint64_t session = 0;
        // Frames of the session that are held at `end`.
        uint64_t Held() const { return end > session ? end - session : 0; }
    };

    // Writer. `frames` interleaved stereo frames, left first; null appends
    // silence. A call longer than the ring keeps only its last kRingFrames.
    void Append(const float* interleaved, unsigned long frames);

    // Lifecycle (see above).
    void BeginSession();
    void SetRunning(bool running);

    // Readers. Acquire, as S3 and R1: a stream seen running brings its
    // session's start, a publish position its frames.
    bool Running() const { return running.load(std::memory_order_acquire); }
    uint64_t Published() const { return published.load(std::memory_order_acquire); }
    Mark Latest() const;
    // Copies frames [end - n, end) of `channel` (0 left, 1 right) to `out`,
    // oldest first, 0 < n <= kRingFrames. False when the writer may have
    // overwritten any of them during the copy (`out` is then garbage).
    bool Copy(int channel, uint64_t end, int n, float* out) const;
    // After a copy: true when the session that began at `session` still runs.
    bool SessionStill(uint64_t session) const;

private:
    std::atomic<float> samples[kChannels][kRingFrames]{};
    // Frames the writer has claimed (raised before it writes them) and
    // frames it has published (raised after).
    std::atomic<uint64_t> claimed{0};
    std::atomic<uint64_t> published{0};
    // `published` when the current session began: older frames are stale.
    std::atomic<uint64_t> sessionStart{0};
    std::atomic<bool> running{false};
};

// One reading thread's copy of a channel's latest frames: frames
// [end - count, end) of the session that began at `session`, oldest first.
struct RecentFrames {
    std::vector<float> samples;
    uint64_t end = 0;
    uint64_t session = 0;
    int count = 0;
};

// Brings `recent` to frames [end - n, end) of `channel` in the session that
// began at `session`. Successive reads mostly overlap (a scope frame's trigger
// search window moves by a few thousand frames), so what `recent` already
// holds is moved down and only the frames that arrived since are copied from
// the ring. False when the copy failed (`recent` is then empty). May allocate:
// readers only, never the writer.
bool ReadRecent(const History& history, int channel, uint64_t end, uint64_t session, int n, RecentFrames& recent);

}  // namespace kelvaro
