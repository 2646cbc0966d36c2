// Test-only ALSA set-ups that make the default capture device something known,
// without sound hardware. ALSA reads ~/.asoundrc, so a process points HOME at a
// directory prepared here BEFORE its first PortAudio/ALSA call (or is started
// with HOME set to it). ALSA keeps its configuration per process: one set-up
// per process.
//
// The tone device (WriteToneDevice + ToneFeeder): "default" is a `file`
// plugin whose slave is ALSA's `null` device (which accepts any format, rate
// and channel count) and whose input comes from the named pipe
// HOME/capture.fifo. The pipe carries raw interleaved stereo, 32-bit float
// little-endian, left sample first: exactly the engine's stream format
// (2 channels, float32, 96000 Hz), so the samples arrive unconverted. (A
// `plug` converting from 16-bit on top of the file plugin looks natural but
// loses data: the file plugin reads its input for every frame that the plug
// maps, and the plug does not commit all of them.)
//
// Why a pipe fed without pause rather than a plain file: the null device is not
// paced, so the capture runs as fast as it can read (a few hundred times real
// time), and at the end of a plain file the plugin just stops overwriting its
// ring buffer, which then repeats stale data. It also reads with a single
// read(): a short read leaves stale data in the rest of the period. A feeder
// that keeps a large pipe full never lets a read come up short, so the capture
// is the endless, seamless pair of tones, only faster than real time.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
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

// The sample sent, and captured, for frame `k`.
inline float ToneValue(const Tone& tone, int64_t k)
{
    const double pi = std::acos(-1.0);
    int64_t m = k % tone.framesPerCycle;
    if (m < 0)
        m += tone.framesPerCycle;
    return static_cast<float>(tone.amplitude * std::sin(2.0 * pi * static_cast<double>(m) / tone.framesPerCycle));
}

// A new empty directory under TMPDIR (or /tmp).
inline std::string MakeTempHome(const char* tag = "alsa-home")
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + tag + "-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (mkdtemp(path.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    return std::string(path.data());
}

inline void WriteText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        throw std::runtime_error("cannot write " + path);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

inline std::string TonePipe(const std::string& home) { return home + "/capture.fifo"; }

// Creates HOME/capture.fifo and HOME/.asoundrc that makes it the default
// capture device. Start a ToneFeeder on the pipe before the first PortAudio
// call: ALSA opens the pipe already while PortAudio lists the devices, and
// that open waits for a writer.
inline void WriteToneDevice(const std::string& home)
{
    const std::string fifo = TonePipe(home);
    if (mkfifo(fifo.c_str(), 0600) != 0 && errno != EEXIST)
        throw std::runtime_error("mkfifo failed for " + fifo);
    WriteText(home + "/.asoundrc",
              "pcm.!default {\n"
              "    type file\n"
              "    slave.pcm \"null\"\n"
              "    file \"/dev/null\"\n"
              "    infile \"" + fifo + "\"\n"
              "    format \"raw\"\n"
              "}\n");
}

// Writes HOME/.asoundrc whose default capture device cannot be opened.
inline void WriteMissingDevice(const std::string& home)
{
    WriteText(home + "/.asoundrc",
              "pcm.!default {\n"
              "    type plug\n"
              "    slave.pcm \"oscilloscope_test_no_such_device\"\n"
              "}\n");
}

// Makes ALSA in this process read HOME/.asoundrc and nothing user-specific
// besides it. Call before the first PortAudio or ALSA call.
inline void UseHome(const std::string& home)
{
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    unsetenv("ALSA_CONFIG_PATH");
}

// Keeps the pipe of a tone device full of the two tones from a thread of its
// own, for every reader that opens it in turn (device listing, then the
// stream; a reader that closes makes the next one start a new pipe), until
// destroyed. Ignores SIGPIPE for the whole process (a closing reader would
// otherwise kill it).
class ToneFeeder {
public:
    ToneFeeder(const std::string& fifo, Tone left, Tone right) : fifo(fifo)
    {
        signal(SIGPIPE, SIG_IGN);
        // One stretch of whole common cycles of both tones, twice, so that a
        // write may start anywhere within the first cycle.
        const int64_t cycle = std::lcm<int64_t>(left.framesPerCycle, right.framesPerCycle);
        cycleBytes = static_cast<size_t>(cycle) * kFrameBytes;
        const int64_t cycles = std::max<int64_t>(1, (256 * 1024) / static_cast<int64_t>(cycleBytes));
        chunkBytes = static_cast<size_t>(cycles) * cycleBytes;
        const int64_t frames = 2 * cycles * cycle;
        data.resize(static_cast<size_t>(frames) * 2);
        for (int64_t k = 0; k < frames; ++k) {
            data[static_cast<size_t>(2 * k)] = ToneValue(left, k);
            data[static_cast<size_t>(2 * k + 1)] = ToneValue(right, k);
        }
        worker = std::thread([this] { Run(); });
    }
    ToneFeeder(const ToneFeeder&) = delete;
    ToneFeeder& operator=(const ToneFeeder&) = delete;

    ~ToneFeeder()
    {
        stop.store(true);
        // The worker may wait in open() for a reader: be one until it ends.
        while (!done.load()) {
            const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.join();
    }

private:
    void Run()
    {
        const char* bytes = reinterpret_cast<const char*>(data.data());
        size_t offset = 0;  // into the first cycle; always a whole frame
        while (!stop.load()) {
            const int fd = open(fifo.c_str(), O_WRONLY);
            if (fd < 0) {
                if (errno != EINTR)
                    break;
                continue;
            }
            fcntl(fd, F_SETPIPE_SZ, 1 << 20);  // as large as allowed; best effort
            // Non-blocking, so that a reader that keeps the pipe open without
            // reading cannot hold up the destructor.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            while (!stop.load()) {
                const ssize_t n = write(fd, bytes + offset, chunkBytes);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    if (errno == EAGAIN) {
                        pollfd wait{fd, POLLOUT, 0};
                        poll(&wait, 1, 10);
                        continue;
                    }
                    break;  // EPIPE: the reader went away
                }
                offset = (offset + static_cast<size_t>(n)) % cycleBytes;
            }
            // A new pipe must begin on a frame.
            offset = (offset + kFrameBytes - 1) / kFrameBytes * kFrameBytes % cycleBytes;
            close(fd);
        }
        done.store(true);
    }

    std::string fifo;
    std::vector<float> data;  // the host is little-endian, as the raw format wants
    size_t cycleBytes = 0;
    size_t chunkBytes = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::thread worker;
};

}  // namespace alsatest
