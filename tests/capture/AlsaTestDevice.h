// Test-only ALSA set-ups that make the default capture device something known,
// without sound hardware. ALSA reads ~/.asoundrc, so a process points HOME at a
// directory prepared here BEFORE its first PortAudio/ALSA call (or is started
// with HOME set to it). ALSA keeps its configuration per process: one set-up
// per process.
//
// The tone device (WriteToneDevice): "default" is ALSA's `file` plugin over
// its `null` device (which accepts any format, rate and channel count). The
// captured samples come from HOME/capture.raw: raw interleaved stereo, 32-bit
// float little-endian, left sample first, 96000 frames per second; exactly the
// engine's stream format, so they arrive unconverted. (A `plug` converting
// 16-bit data on top of the file plugin loses data: the file plugin reads its
// input for every frame that the plug maps, and the plug does not commit all
// of them.)
//
// Pacing: the null device is not paced. Left alone the capture runs a few
// hundred times faster than real time, and at the end of the file the plugin
// stops overwriting its ring buffer, which then repeats stale data. The file
// plugin also writes every captured frame to its output file; with
// `paced` (the default) that output is the named pipe HOME/capture.out, and a
// RealTimeDrain reading it at 96000 frames per second holds the capture to
// real time. Without `paced` the output goes to /dev/null and the capture
// floods the program; the file's data then lasts only a fraction of a second.
//
// With `paced`, a RealTimeDrain must be running before the program under test
// opens the device (its first Initialize()), and until the program has shut
// the capture down or exited: ALSA opens the pipe when the stream starts and
// waits for a reader.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace alsatest {

constexpr int kRate = 96000;
constexpr size_t kFrameBytes = 2 * sizeof(float);

// A sine of `amplitude` (full scale 1.0) with `framesPerCycle` frames per cycle
// (frequency 96000 / framesPerCycle Hz); frame k has phase 2*pi*k/framesPerCycle.
struct Tone {
    double amplitude;
    int framesPerCycle;
};

// The sample written, and captured, for frame `k`.
inline float ToneValue(const Tone& tone, int64_t k) {
    const double pi = std::acos(-1.0);
    int64_t m = k % tone.framesPerCycle;
    if (m < 0) m += tone.framesPerCycle;
    return static_cast<float>(tone.amplitude * std::sin(2.0 * pi * static_cast<double>(m) / tone.framesPerCycle));
}

// The frame of `tone` at which `block` starts: every value is the tone's
// frame phase + i, unchanged. -1 when there is none, as for a block that
// joined two stretches of the tone.
template <typename Block>
int PhaseOf(const Block& block, const Tone& tone) {
    for (int phase = 0; phase < tone.framesPerCycle; ++phase) {
        bool same = !block.empty();
        for (size_t i = 0; same && i < block.size(); ++i)
            same = block[i] == ToneValue(tone, phase + static_cast<int64_t>(i));
        if (same) return phase;
    }
    return -1;
}

// A new empty directory under TMPDIR (or /tmp).
inline std::string MakeTempHome(const char* tag = "alsa-home") {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + tag + "-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    return std::string(path.data());
}

// Removes a directory made by MakeTempHome with all in it (ALSA's plugins
// leave things there too, e.g. the pulse plugin's runtime link).
inline void RemoveTempHome(const std::string& home) {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

inline void WriteText(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) throw std::runtime_error("cannot write " + path);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

inline std::string DrainPipe(const std::string& home) { return home + "/capture.out"; }

inline std::string ToneFile(const std::string& home) { return home + "/capture.raw"; }

// Writes `path` with `seconds` of the two tones in the device's raw format.
inline void WriteToneFile(const std::string& path, Tone left, Tone right, double seconds) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write " + path);
    const int64_t frames = static_cast<int64_t>(seconds * kRate);
    std::vector<float> chunk;
    for (int64_t k0 = 0; k0 < frames; k0 += kRate) {
        const int64_t n = std::min<int64_t>(kRate, frames - k0);
        chunk.resize(static_cast<size_t>(2 * n));
        for (int64_t i = 0; i < n; ++i) {
            chunk[static_cast<size_t>(2 * i)] = ToneValue(left, k0 + i);
            chunk[static_cast<size_t>(2 * i + 1)] = ToneValue(right, k0 + i);
        }
        // The host is little-endian (x86-64, arm64), as the raw format wants.
        std::fwrite(chunk.data(), sizeof(float), chunk.size(), f);
    }
    std::fclose(f);
}

// Writes HOME/capture.raw with `seconds` of the two tones, and HOME/.asoundrc
// making it the default capture device; with `paced` also creates the pipe
// HOME/capture.out for a RealTimeDrain. While HOME/capture.raw is missing the
// device cannot be opened.
inline void WriteToneDevice(const std::string& home, Tone left, Tone right, double seconds = 30.0, bool paced = true) {
    const std::string raw = ToneFile(home);
    WriteToneFile(raw, left, right, seconds);

    std::string output = "/dev/null";
    if (paced) {
        output = DrainPipe(home);
        if (mkfifo(output.c_str(), 0600) != 0 && errno != EEXIST)
            throw std::runtime_error("mkfifo failed for " + output);
    }
    WriteText(home + "/.asoundrc",
              "pcm.!default {\n"
              "    type file\n"
              "    slave.pcm \"null\"\n"
              "    file \"" +
                  output +
                  "\"\n"
                  "    infile \"" +
                  raw +
                  "\"\n"
                  "    format \"raw\"\n"
                  "}\n");
}

// Writes HOME/.asoundrc whose default capture device cannot be opened.
inline void WriteMissingDevice(const std::string& home) {
    WriteText(home + "/.asoundrc",
              "pcm.!default {\n"
              "    type plug\n"
              "    slave.pcm \"oscilloscope_test_no_such_device\"\n"
              "}\n");
}

// Makes ALSA in this process read HOME/.asoundrc and nothing user-specific
// besides it. Call before the first PortAudio or ALSA call.
inline void UseHome(const std::string& home) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    unsetenv("ALSA_CONFIG_PATH");
}

// Reads HOME/capture.out at 96000 frames per second from a thread of its own,
// for each stream that opens it in turn, until destroyed. Blocking the file
// plugin's writes this way paces the whole capture to real time.
class RealTimeDrain {
public:
    explicit RealTimeDrain(const std::string& home) : pipe(DrainPipe(home)), worker([this] { Run(); }) {}
    RealTimeDrain(const RealTimeDrain&) = delete;
    RealTimeDrain& operator=(const RealTimeDrain&) = delete;

    // While held nothing is read: once the pipe is full the capture stalls
    // without an error, as a device that stops delivering frames. Released,
    // reading goes on in real time from then (no catching up).
    void Hold(bool hold) { held.store(hold); }

    ~RealTimeDrain() {
        stop.store(true);
        // The worker may wait in open() for a writer: be one until it ends.
        while (!done.load()) {
            const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.join();
    }

private:
    void Run() {
        std::vector<char> buffer(1 << 16);
        while (!stop.load()) {
            const int fd = open(pipe.c_str(), O_RDONLY);
            if (fd < 0) {
                if (errno == EINTR) continue;
                break;
            }
            auto start = std::chrono::steady_clock::now();
            int64_t taken = 0;  // bytes
            bool open = true;
            bool wasHeld = false;
            while (open && !stop.load()) {
                if (held.load()) {
                    wasHeld = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                if (wasHeld) {
                    wasHeld = false;
                    start = std::chrono::steady_clock::now();
                    taken = 0;
                }
                const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const int64_t due = static_cast<int64_t>(elapsed * kRate) * static_cast<int64_t>(kFrameBytes) - taken;
                if (due <= 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                pollfd ready{fd, POLLIN, 0};
                if (poll(&ready, 1, 10) <= 0) continue;
                const ssize_t n = read(fd, buffer.data(), static_cast<size_t>(std::min<int64_t>(due, buffer.size())));
                if (n > 0)
                    taken += n;
                else if (n == 0 || errno != EINTR)
                    open = false;  // the stream closed the pipe
            }
            close(fd);
        }
        done.store(true);
    }

    std::string pipe;
    std::atomic<bool> stop{false};
    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    std::thread worker;
};

// A paced tone device in a temporary HOME that this process uses from now on:
// the tones' file, the file plugin's configuration and the real-time drain.
// Create it before anything in the process touches PortAudio or ALSA; stop
// capture before destroying it.
class PacedToneDevice {
public:
    PacedToneDevice(const char* tag, Tone left, Tone right, double seconds)
        : home(WrittenHome(tag, left, right, seconds)), drain(std::make_unique<RealTimeDrain>(home)) {
        UseHome(home);
    }
    ~PacedToneDevice() {
        drain.reset();  // its thread reads a pipe in the home
        RemoveTempHome(home);
    }
    PacedToneDevice(const PacedToneDevice&) = delete;
    PacedToneDevice& operator=(const PacedToneDevice&) = delete;

    const std::string home;
    std::unique_ptr<RealTimeDrain> drain;  // started once the device is written

private:
    static std::string WrittenHome(const char* tag, Tone left, Tone right, double seconds) {
        std::string made = MakeTempHome(tag);
        WriteToneDevice(made, left, right, seconds);
        return made;
    }
};

}  // namespace alsatest
