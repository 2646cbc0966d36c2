// Writes a test tone for the sound server: raw s16le, 48000 Hz, stereo, both
// channels the same sine plus Gaussian noise.
//   tone_file OUT FREQUENCY AMPLITUDE NOISE SECONDS [uniform]
// AMPLITUDE is a fraction of full scale; NOISE is the noise's standard
// deviation as a fraction of AMPLITUDE, or with "uniform" the peak of
// uniformly distributed noise (what sox's whitenoise at that volume gives). The noise comes from a fixed seed, so
// every run plays the same samples. For a seamless loop, FREQUENCY * SECONDS
// should be a whole number of cycles.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv) {
    if (argc != 6 && !(argc == 7 && std::string(argv[6]) == "uniform")) {
        std::fprintf(stderr, "usage: tone_file OUT FREQUENCY AMPLITUDE NOISE SECONDS [uniform]\n");
        return 2;
    }
    const double frequency = std::atof(argv[2]);
    const double amplitude = std::atof(argv[3]);
    const double noise = std::atof(argv[4]);
    const double seconds = std::atof(argv[5]);
    constexpr double kRate = 48000.0;
    constexpr double kPi = 3.14159265358979323846;
    const long frames = std::lround(seconds * kRate);
    if (!(frames > 0) || !(amplitude >= 0) || !(noise >= 0)) return 2;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 1;
    std::mt19937 random(1234u);
    const bool uniform = argc == 7;
    std::normal_distribution<double> gauss(0.0, noise * amplitude);
    std::uniform_real_distribution<double> flat(-noise * amplitude, noise * amplitude);
    for (long k = 0; k < frames; ++k) {
        const double v = amplitude * std::sin(2 * kPi * frequency * static_cast<double>(k) / kRate) +
                         (uniform ? flat(random) : gauss(random));
        const long s = std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32767.0);
        // Little-endian regardless of the host.
        unsigned char bytes[4] = {static_cast<unsigned char>(s & 0xff), static_cast<unsigned char>((s >> 8) & 0xff),
                                  static_cast<unsigned char>(s & 0xff), static_cast<unsigned char>((s >> 8) & 0xff)};
        if (std::fwrite(bytes, 1, 4, out) != 4) {
            std::fclose(out);
            return 1;
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
