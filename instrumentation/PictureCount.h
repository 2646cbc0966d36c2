// Counts of the pictures the program makes, and how many workers stand idle
// because nobody sees their window, for the end-to-end tests: when
// the environment variable OSC_PICTURE_COUNTS names a file, every count
// rewrites it whole, one "name number" line per kind (written to a
// neighbouring file and renamed over it, so a reader never sees half of
// it). Without the variable a count is one test of a flag.
//
// Threads: any thread but PortAudio's callback (a count may take a lock and
// write a file).
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace picturecount {

enum Kind {
    kScopeFrame,       // a frame the oscilloscope drew
    kTransform,        // an "FFT" step that transformed a block
    kHistoryRecord,    // a "time/Freq" estimate recorded
    kSpectrumPicture,  // a spectrum picture drawn (either mode)
    // Not counts but levels (Enter/Leave): workers that draw nothing, with
    // any frame or step under way when their window went unseen ended.
    kScopeUnseen,     // the scope's worker (0 or 1)
    kSpectrumUnseen,  // spectrum workers (0 to 2)
    kKinds
};

namespace detail {
struct Counts {
    Counts() {
        const char* path = std::getenv("OSC_PICTURE_COUNTS");
        if (path != nullptr && *path != '\0') file = path;
    }
    void Add(Kind kind, long delta) {
        static constexpr const char* kNames[kKinds] = {"scope_frames",      "transforms",   "history_records",
                                                      "spectrum_pictures", "scope_unseen", "spectrum_unseen"};
        std::lock_guard<std::mutex> lock(mutex);
        value[kind] += delta;
        const std::string part = file + ".part";
        std::FILE* out = std::fopen(part.c_str(), "w");
        if (out == nullptr) return;
        for (int k = 0; k < kKinds; ++k) std::fprintf(out, "%s %ld\n", kNames[k], value[k]);
        std::fclose(out);
        std::rename(part.c_str(), file.c_str());
    }
    std::string file;  // empty: counting is off
    std::mutex mutex;
    std::array<long, kKinds> value{};
};
inline Counts& Instance() {
    static Counts counts;
    return counts;
}
}  // namespace detail

inline void Count(Kind kind, long delta = 1) {
    detail::Counts& counts = detail::Instance();
    if (!counts.file.empty()) counts.Add(kind, delta);
}
// A level's worker starts or stops standing idle.
inline void Enter(Kind level) { Count(level, 1); }
inline void Leave(Kind level) { Count(level, -1); }

}  // namespace picturecount
