// Test-only ALSA set-ups that make the default capture device something known,
// without sound hardware. ALSA reads ~/.asoundrc, so a test points HOME at a
// directory prepared here BEFORE the process makes its first PortAudio/ALSA
// call. ALSA keeps its configuration per process: one set-up per process.
//
// The file device: "default" is a `plug` (any format the program asks for,
// converted) over a `file` plugin whose slave is ALSA's `null` device and
// whose input comes from HOME/capture.raw: raw interleaved stereo, signed
// 16-bit little-endian, 96000 frames per second, left sample first.
//
// Such a device is not paced: it delivers as fast as it is read. At the end of
// the file the plugin stops overwriting its ring buffer, so the capture keeps
// repeating the last ring's worth of data. A tone whose cycle is a whole number
// of frames dividing that ring (any power of two up to 64 frames does with the
// ring sizes PortAudio chooses) therefore goes on without a seam after the end
// of the file: the capture is the same endless sine, at any speed and for as
// long as the test runs.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace alsatest {

constexpr int kRate = 96000;

// A sine of `amplitude` (full scale 1.0) starting at phase 0 on frame 0, with
// `framesPerCycle` frames per cycle (frequency 96000 / framesPerCycle Hz).
struct Tone {
    double amplitude;
    int framesPerCycle;
};

// The 16-bit value written for frame `k`.
inline int16_t ToneCode(const Tone& tone, int64_t k)
{
    const double pi = std::acos(-1.0);
    const double phase = 2.0 * pi * static_cast<double>(k % tone.framesPerCycle) / tone.framesPerCycle;
    return static_cast<int16_t>(std::lround(tone.amplitude * 32767.0 * std::sin(phase)));
}

// The float the capture delivers for frame `k` (ALSA converts 16-bit to float
// by dividing by 32768).
inline float ToneValue(const Tone& tone, int64_t k) { return ToneCode(tone, k) / 32768.0f; }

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

// Writes HOME/capture.raw (`seconds` of the two tones, rounded down to whole
// cycles of both) and HOME/.asoundrc making it the default capture device.
inline void WriteFileDevice(const std::string& home, Tone left, Tone right, double seconds = 2.0)
{
    const std::string raw = home + "/capture.raw";
    int64_t frames = static_cast<int64_t>(seconds * kRate);
    const int64_t cycle = static_cast<int64_t>(left.framesPerCycle) * right.framesPerCycle;
    frames -= frames % cycle;
    std::vector<int16_t> data(static_cast<size_t>(frames) * 2);
    for (int64_t k = 0; k < frames; ++k) {
        data[static_cast<size_t>(2 * k)] = ToneCode(left, k);
        data[static_cast<size_t>(2 * k + 1)] = ToneCode(right, k);
    }
    FILE* f = std::fopen(raw.c_str(), "wb");
    if (f == nullptr)
        throw std::runtime_error("cannot write " + raw);
    // The host is little-endian (x86-64, arm64), as the raw format wants.
    std::fwrite(data.data(), sizeof(int16_t), data.size(), f);
    std::fclose(f);

    WriteText(home + "/.asoundrc",
              "pcm.!default {\n"
              "    type plug\n"
              "    slave {\n"
              "        pcm \"oscilloscope_test_source\"\n"
              "        format S16_LE\n"
              "        rate 96000\n"
              "        channels 2\n"
              "    }\n"
              "}\n"
              "pcm.oscilloscope_test_source {\n"
              "    type file\n"
              "    slave.pcm \"null\"\n"
              "    file \"/dev/null\"\n"
              "    infile \"" + raw + "\"\n"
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

}  // namespace alsatest
