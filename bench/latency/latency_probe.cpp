// Latency probe for scripts/measure-latency: plays a tone that switches on
// and off into a PulseAudio sink and watches one X window's pixels, both on
// CLOCK_MONOTONIC, and reports how long after each switch the picture
// changed.
//
//   latency_probe --window ID [--edges N] [--half-period S] [--warmup S]
//                 [--device SINK] [--rate HZ] [--latency-ms MS]
//                 [--poll-ms MS] [--threshold PIXELS] [--label NAME]
//                 [--audio-check] [--pacat] [--verbose]
//
// The tone (1000 Hz, 0.3 of full scale, both channels, s16) is written in
// chunks of 2 ms, each at the moment its first sample is due (CLOCK_MONOTONIC),
// through libpulse-simple with a target latency of --latency-ms (10);
// between tones the chunks hold zeros, so the stream stays paced. After
// --warmup seconds (2) of silence the tone goes on, and then it switches
// every --half-period seconds (0.6): N on-edges and N off-edges (N = --edges,
// 10). A write waits while the server's buffer for the stream is full, so
// the server decides when it takes the samples: after a stall of the server
// (a loaded machine) it takes them later than scheduled, and never catches
// up. An edge's time is therefore the moment the write of its first chunk
// returned (the hand-over); the verbose lines give both times.
//
// --pacat writes into a pipe to `pacat --latency-msec=...` instead. Then the
// hand-over is the write into the pipe, and what the pipe holds (pacat reads
// only as fast as the server takes the samples, so every stall of the server
// adds to it) is counted as latency; the probe reports it per edge. This is
// the way a hand measurement with pacat errs.
//
// Meanwhile the window is read every --poll-ms (2) with XShmGetImage (or
// XGetImage when the server has no MIT-SHM) and compared with the previous
// reading. A poll counts as a change when more than --threshold (30) pixels
// differ; its time is the middle of the request. For an on-edge the latency
// is the first change after it, for an off-edge the last change before the
// next edge (the picture has settled).
//
// --audio-check also records the sink's monitor with a 5 ms fragment size and
// reports when the edges reach a recording client (the sound server's own
// share of the latency). It adds a second client that asks the sink for short
// blocks, so it is off by default.
//
// Output: with --verbose one line per edge, then
//   result label=L on_n=.. on_median=.. on_min=.. on_max=.. off_n=.. off_median=.. off_min=.. off_max=..
//   polls label=L count=.. interval_ms=.. duration_ms=.. duration_max_ms=..
//   writer label=L handover_late_n=.. handover_late_median=.. ... [piped_...] stream_latency_ms=..
//   audio on_n=.. on_median=.. ... (with --audio-check)
// Times in milliseconds. The exit status is 1 when a part failed to start.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kToneFrequency = 1000.0;  // Hz
constexpr double kToneLevel = 0.3;         // of full scale
constexpr double kChunkSeconds = 0.002;    // the writer's pacing step
constexpr double kRecordFragment = 0.005;  // --audio-check's fragment size, seconds

struct Options {
    unsigned long window = 0;
    int edges = 10;
    double halfPeriod = 0.6;
    double warmup = 2.0;
    std::string device = "scope_tone";
    int rate = 96000;
    double latencyMs = 10.0;
    double pollMs = 2.0;
    long threshold = 30;
    std::string label = "window";
    bool audioCheck = false;
    bool pacat = false;
    bool verbose = false;
};

double Now()  // CLOCK_MONOTONIC, seconds
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void SleepUntil(double when) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(std::floor(when));
    t.tv_nsec = static_cast<long>((when - std::floor(when)) * 1e9);
    if (t.tv_nsec >= 1000000000L) t.tv_nsec = 999999999L;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {}
}

// ---------------------------------------------------------------- the tone --

// The schedule, in samples from the stream's start; written by main before
// the threads start, read only afterwards.
struct Schedule {
    long warmupFrames = 0;
    long halfFrames = 0;
    long edgeCount = 0;  // on and off edges together
    long TotalFrames() const { return warmupFrames + (edgeCount + 1) * halfFrames; }
    // Whether frame n lies in a tone-on interval.
    bool On(long n) const {
        if (n < warmupFrames) return false;
        const long k = (n - warmupFrames) / halfFrames;
        return k < edgeCount && k % 2 == 0;
    }
};

struct WriterResult {
    bool ok = false;
    std::string error;
    double start = 0;              // CLOCK_MONOTONIC time of frame 0
    std::vector<double> handover;  // per edge: when its first chunk's write returned
    std::vector<double> piped;     // per edge (--pacat): seconds of sound still in the pipe then
    double latencySum = 0;         // the stream's reported latency, seconds
    int latencyCount = 0;
};

// Writer thread: owns its stream; the result is read after join.
void WriteTone(const Options& options, const Schedule& schedule, double start, WriterResult& result) {
    pa_sample_spec sampleFormat{};
    sampleFormat.format = PA_SAMPLE_S16LE;
    sampleFormat.rate = static_cast<uint32_t>(options.rate);
    sampleFormat.channels = 2;
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength =
        static_cast<uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(options.latencyMs * 1000), &sampleFormat));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    int error = 0;
    pa_simple* stream = nullptr;
    FILE* pipe = nullptr;
    if (options.pacat) {
        char command[512];
        std::snprintf(command, sizeof command,
                      "exec pacat --raw --format=s16le --rate=%d --channels=2 --latency-msec=%g -d '%s'", options.rate,
                      options.latencyMs, options.device.c_str());
        pipe = popen(command, "w");
        if (!pipe) {
            result.error = "cannot start pacat";
            return;
        }
    } else {
        stream = pa_simple_new(nullptr, "latency_probe", PA_STREAM_PLAYBACK, options.device.c_str(), "tone",
                               &sampleFormat, nullptr, &attr, &error);
        if (!stream) {
            result.error = std::string("playback stream: ") + pa_strerror(error);
            return;
        }
    }
    const long chunkFrames = std::lround(kChunkSeconds * options.rate);
    std::vector<int16_t> chunk(static_cast<size_t>(chunkFrames) * 2);
    const double amplitude = kToneLevel * 32767.0;
    const double step = 2.0 * M_PI * kToneFrequency / options.rate;
    result.start = start;
    result.handover.assign(static_cast<size_t>(schedule.edgeCount), 0.0);
    result.piped.assign(static_cast<size_t>(schedule.edgeCount), 0.0);
    long toneStart = 0;  // frame where the current tone began (phase 0)
    for (long first = 0; first < schedule.TotalFrames(); first += chunkFrames) {
        const double due = start + static_cast<double>(first) / options.rate;
        SleepUntil(due);
        for (long i = 0; i < chunkFrames; ++i) {
            const long n = first + i;
            int16_t value = 0;
            if (schedule.On(n)) {
                if (!schedule.On(n - 1)) toneStart = n;
                value =
                    static_cast<int16_t>(std::lround(amplitude * std::sin(step * static_cast<double>(n - toneStart))));
            }
            chunk[static_cast<size_t>(2 * i)] = value;
            chunk[static_cast<size_t>(2 * i + 1)] = value;
        }
        const size_t bytes = chunk.size() * sizeof(int16_t);
        if (pipe ? std::fwrite(chunk.data(), 1, bytes, pipe) != bytes || std::fflush(pipe) != 0
                 : pa_simple_write(stream, chunk.data(), bytes, &error) < 0) {
            result.error = pipe ? std::string("pacat ended") : std::string("write: ") + pa_strerror(error);
            if (pipe)
                pclose(pipe);
            else
                pa_simple_free(stream);
            return;
        }
        // The server takes the samples at its own pace: a write waits while
        // the stream's buffer is full, and the samples are the server's
        // once it returns.
        if (first >= schedule.warmupFrames && (first - schedule.warmupFrames) % schedule.halfFrames == 0) {
            const long edge = (first - schedule.warmupFrames) / schedule.halfFrames;
            if (edge < schedule.edgeCount) {
                result.handover[static_cast<size_t>(edge)] = Now();
                int queued = 0;
                if (pipe && ioctl(fileno(pipe), FIONREAD, &queued) == 0)
                    result.piped[static_cast<size_t>(edge)] = queued / 4.0 / options.rate;
            }
        }
        if (stream && (first / chunkFrames) % 50 == 0) {
            const pa_usec_t latency = pa_simple_get_latency(stream, &error);
            if (latency != static_cast<pa_usec_t>(-1) && first > schedule.warmupFrames / 2) {
                result.latencySum += static_cast<double>(latency) * 1e-6;
                ++result.latencyCount;
            }
        }
    }
    if (pipe) {
        pclose(pipe);
    } else {
        pa_simple_drain(stream, &error);
        pa_simple_free(stream);
    }
    result.ok = true;
}

// --------------------------------------------------- the recording check --

struct RecordChunk {
    double time;  // when the read returned
    int peak;     // largest |sample| in the chunk
};

// Recorder thread (--audio-check): owns its stream; stops when `stop` is set.
void RecordMonitor(const Options& options, const std::atomic<bool>& stop, std::vector<RecordChunk>& chunks,
                   std::string& failure) {
    pa_sample_spec sampleFormat{};
    sampleFormat.format = PA_SAMPLE_S16LE;
    sampleFormat.rate = static_cast<uint32_t>(options.rate);
    sampleFormat.channels = 2;
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize =
        static_cast<uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(kRecordFragment * 1e6), &sampleFormat));
    const std::string source = options.device + ".monitor";
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "latency_probe", PA_STREAM_RECORD, source.c_str(), "check",
                                      &sampleFormat, nullptr, &attr, &error);
    if (!stream) {
        failure = std::string("record stream: ") + pa_strerror(error);
        return;
    }
    std::vector<int16_t> buffer(static_cast<size_t>(std::lround(kRecordFragment * options.rate / 2)) * 2);
    while (!stop.load(std::memory_order_relaxed)) {
        if (pa_simple_read(stream, buffer.data(), buffer.size() * sizeof(int16_t), &error) < 0) {
            failure = std::string("read: ") + pa_strerror(error);
            break;
        }
        int peak = 0;
        for (int16_t v : buffer) peak = std::max(peak, std::abs(static_cast<int>(v)));
        chunks.push_back({Now(), peak});
    }
    pa_simple_free(stream);
}

// ------------------------------------------------------------- the window --

struct Poll {
    double time;  // middle of the request
    double duration;
    long changed;  // pixels that differ from the previous poll
};

int xErrors = 0;
int CountXError(Display*, XErrorEvent*) {
    ++xErrors;
    return 0;
}

// Reads one window's pixels, through shared memory where the server offers it.
class WindowReader {
public:
    bool Open(unsigned long window, std::string& failure) {
        display = XOpenDisplay(nullptr);
        if (!display) {
            failure = "cannot open the display";
            return false;
        }
        XSetErrorHandler(CountXError);
        this->window = window;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, window, &attributes) || xErrors) {
            failure = "no such window";
            return false;
        }
        width = attributes.width;
        height = attributes.height;
        if (XShmQueryExtension(display)) {
            image = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                    nullptr, &shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
            if (image) {
                shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
                shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
                shm.readOnly = False;
                XShmAttach(display, &shm);
                XSync(display, False);
                shmctl(shm.shmid, IPC_RMID, nullptr);  // freed when both sides detach
                if (xErrors) {
                    shmdt(shm.shmaddr);
                    image->data = nullptr;
                    XDestroyImage(image);
                    image = nullptr;
                    xErrors = 0;
                } else {
                    shared = true;
                }
            }
        }
        return true;
    }

    // Copies the window's pixels into `pixels` (0x00RRGGBB per pixel).
    bool Read(std::vector<uint32_t>& pixels) {
        pixels.resize(static_cast<size_t>(width) * height);
        XImage* got = nullptr;
        if (shared) {
            if (!XShmGetImage(display, window, image, 0, 0, AllPlanes)) return false;
            got = image;
        } else {
            got = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
            if (!got) return false;
        }
        if (got->bits_per_pixel == 32) {
            for (int y = 0; y < height; ++y) {
                const auto* row =
                    reinterpret_cast<const uint32_t*>(got->data + static_cast<long>(y) * got->bytes_per_line);
                std::memcpy(&pixels[static_cast<size_t>(y) * width], row, static_cast<size_t>(width) * 4);
            }
        } else {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(XGetPixel(got, x, y));
        }
        if (!shared) XDestroyImage(got);
        return xErrors == 0;
    }

    bool Shared() const { return shared; }
    int Width() const { return width; }
    int Height() const { return height; }

private:
    Display* display = nullptr;
    unsigned long window = 0;
    int width = 0;
    int height = 0;
    bool shared = false;
    XShmSegmentInfo shm{};
    XImage* image = nullptr;
};

// Poller thread: owns `reader`; stops when `stop` is set.
void PollWindow(const Options& options, WindowReader& reader, const std::atomic<bool>& stop, std::vector<Poll>& polls,
                std::string& failure) {
    std::vector<uint32_t> previous;
    std::vector<uint32_t> current;
    const double interval = options.pollMs * 1e-3;
    double due = Now();
    bool first = true;
    while (!stop.load(std::memory_order_relaxed)) {
        SleepUntil(due);
        const double begin = Now();
        if (!reader.Read(current)) {
            failure = "the window could not be read (closed, resized or off the screen?)";
            return;
        }
        const double end = Now();
        if (!first) {
            long changed = 0;
            for (size_t i = 0; i < current.size(); ++i) changed += ((current[i] ^ previous[i]) & 0xFFFFFFu) != 0;
            polls.push_back({(begin + end) / 2, end - begin, changed});
        }
        first = false;
        std::swap(previous, current);
        due += interval;
        const double now = Now();
        if (due < now)  // a slow read: the next poll at once, the schedule from here
            due = now;
    }
}

// --------------------------------------------------------------- analysis --

struct Stats {
    std::vector<double> values;  // milliseconds
    double Median() const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double Min() const { return *std::min_element(values.begin(), values.end()); }
    double Max() const { return *std::max_element(values.begin(), values.end()); }
    std::string Fields(const char* prefix) const {
        char text[256];
        if (values.empty())
            std::snprintf(text, sizeof text, "%s_n=0 %s_median=nan %s_min=nan %s_max=nan", prefix, prefix, prefix,
                          prefix);
        else
            std::snprintf(text, sizeof text, "%s_n=%zu %s_median=%.1f %s_min=%.1f %s_max=%.1f", prefix, values.size(),
                          prefix, Median(), prefix, Min(), prefix, Max());
        return text;
    }
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (name == "--verbose")
            options.verbose = true;
        else if (name == "--audio-check")
            options.audioCheck = true;
        else if (name == "--pacat")
            options.pacat = true;
        else if (!(v = value()))
            return false;
        else if (name == "--window")
            options.window = std::strtoul(v, nullptr, 0);
        else if (name == "--edges")
            options.edges = std::atoi(v);
        else if (name == "--half-period")
            options.halfPeriod = std::atof(v);
        else if (name == "--warmup")
            options.warmup = std::atof(v);
        else if (name == "--device")
            options.device = v;
        else if (name == "--rate")
            options.rate = std::atoi(v);
        else if (name == "--latency-ms")
            options.latencyMs = std::atof(v);
        else if (name == "--poll-ms")
            options.pollMs = std::atof(v);
        else if (name == "--threshold")
            options.threshold = std::atol(v);
        else if (name == "--label")
            options.label = v;
        else
            return false;
    }
    return options.window != 0 && options.edges > 0 && options.halfPeriod > 0.05 && options.warmup >= 0 &&
           options.rate >= 8000 && options.latencyMs > 0 && options.pollMs > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: latency_probe --window ID [--edges N] [--half-period S] [--warmup S] [--device SINK]\n"
                     "       [--rate HZ] [--latency-ms MS] [--poll-ms MS] [--threshold PIXELS] [--label NAME]\n"
                     "       [--audio-check] [--pacat] [--verbose]\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);  // a pacat that ends shows as a failed write
    WindowReader reader;
    std::string failure;
    if (!reader.Open(options.window, failure)) {
        std::fprintf(stderr, "latency_probe: %s\n", failure.c_str());
        return 1;
    }
    if (options.verbose)
        std::printf("window %dx%d, read through %s\n", reader.Width(), reader.Height(),
                    reader.Shared() ? "MIT-SHM" : "XGetImage");

    // Edges fall on the writer's chunk boundaries, so an edge's first sample
    // leaves at the edge's time.
    const long chunkFrames = std::lround(kChunkSeconds * options.rate);
    Schedule schedule;
    schedule.warmupFrames = std::lround(options.warmup / kChunkSeconds) * chunkFrames;
    schedule.halfFrames = std::max(1L, std::lround(options.halfPeriod / kChunkSeconds)) * chunkFrames;
    schedule.edgeCount = 2L * options.edges;

    std::atomic<bool> stop{false};
    std::vector<Poll> polls;
    std::string pollFailure;
    std::vector<RecordChunk> recorded;
    std::string recordFailure;
    std::thread poller(PollWindow, std::cref(options), std::ref(reader), std::cref(stop), std::ref(polls),
                       std::ref(pollFailure));
    std::thread recorder;
    if (options.audioCheck)
        recorder = std::thread(RecordMonitor, std::cref(options), std::cref(stop), std::ref(recorded),
                               std::ref(recordFailure));
    WriterResult written;
    const double start = Now() + 0.05;
    std::thread writer(WriteTone, std::cref(options), std::cref(schedule), start, std::ref(written));
    writer.join();
    stop = true;
    poller.join();
    if (recorder.joinable()) recorder.join();
    if (!written.ok) {
        std::fprintf(stderr, "latency_probe: %s\n", written.error.c_str());
        return 1;
    }
    if (!pollFailure.empty()) {
        std::fprintf(stderr, "latency_probe: %s\n", pollFailure.c_str());
        return 1;
    }

    // An edge counts from its hand-over to the server; until the next one.
    const double half = static_cast<double>(schedule.halfFrames) / options.rate;
    auto scheduled = [&](long k) {
        return written.start + static_cast<double>(schedule.warmupFrames + k * schedule.halfFrames) / options.rate;
    };
    auto edgeTime = [&](long k) { return written.handover[static_cast<size_t>(k)]; };
    auto edgeEnd = [&](long k) { return k + 1 < schedule.edgeCount ? edgeTime(k + 1) : edgeTime(k) + half; };
    Stats on;
    Stats off;
    Stats handoverLate;
    Stats piped;
    for (long k = 0; k < schedule.edgeCount; ++k) {
        const double from = edgeTime(k);
        const double to = edgeEnd(k);
        const bool isOn = k % 2 == 0;
        handoverLate.values.push_back((from - scheduled(k)) * 1e3);
        piped.values.push_back(written.piped[static_cast<size_t>(k)] * 1e3);
        double found = -1;
        int changes = 0;
        for (const Poll& poll : polls) {
            if (poll.time - poll.duration / 2 < from || poll.time >= to || poll.changed <= options.threshold) continue;
            ++changes;
            if (isOn && found < 0) found = poll.time;
            if (!isOn) found = poll.time;
        }
        const double ms = (found - from) * 1e3;
        if (found >= 0) (isOn ? on : off).values.push_back(ms);
        if (options.verbose) {
            std::printf("edge %2ld %-3s scheduled %8.3f s, handed over %5.1f ms later: ", k, isOn ? "on" : "off",
                        scheduled(k) - written.start, (from - scheduled(k)) * 1e3);
            if (options.pacat)
                std::printf("(%.1f ms of sound in the pipe) ", written.piped[static_cast<size_t>(k)] * 1e3);
            if (found >= 0)
                std::printf("%6.1f ms (%d changes)\n", ms, changes);
            else
                std::printf("no change of more than %ld pixels\n", options.threshold);
        }
    }
    std::printf("result label=%s %s %s\n", options.label.c_str(), on.Fields("on").c_str(), off.Fields("off").c_str());

    double intervalSum = 0;
    double durationSum = 0;
    double durationMax = 0;
    for (size_t i = 0; i < polls.size(); ++i) {
        if (i > 0) intervalSum += polls[i].time - polls[i - 1].time;
        durationSum += polls[i].duration;
        durationMax = std::max(durationMax, polls[i].duration);
    }
    const double count = static_cast<double>(polls.size());
    std::printf("polls label=%s count=%zu interval_ms=%.2f duration_ms=%.2f duration_max_ms=%.2f\n",
                options.label.c_str(), polls.size(), count > 1 ? intervalSum / (count - 1) * 1e3 : 0.0,
                count > 0 ? durationSum / count * 1e3 : 0.0, durationMax * 1e3);
    std::printf("writer label=%s %s %s stream_latency_ms=%.1f\n", options.label.c_str(),
                handoverLate.Fields("handover_late").c_str(), options.pacat ? piped.Fields("piped").c_str() : "",
                written.latencyCount ? written.latencySum / written.latencyCount * 1e3 : 0.0);

    if (options.audioCheck) {
        if (!recordFailure.empty()) {
            std::fprintf(stderr, "latency_probe: %s\n", recordFailure.c_str());
            return 1;
        }
        // On: the first chunk with tone in it; off: the first silent one.
        Stats audioOn;
        Stats audioOff;
        for (long k = 0; k < schedule.edgeCount; ++k) {
            const double from = edgeTime(k);
            const bool isOn = k % 2 == 0;
            for (const RecordChunk& chunk : recorded) {
                if (chunk.time < from || chunk.time >= edgeEnd(k)) continue;
                if (isOn ? chunk.peak > 300 : chunk.peak == 0) {
                    (isOn ? audioOn : audioOff).values.push_back((chunk.time - from) * 1e3);
                    break;
                }
            }
        }
        std::printf("audio label=%s %s %s\n", options.label.c_str(), audioOn.Fields("on").c_str(),
                    audioOff.Fields("off").c_str());
    }
    return 0;
}
