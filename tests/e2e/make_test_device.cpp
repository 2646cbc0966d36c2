// Prepares a home directory whose ALSA default capture device plays a known
// stereo tone: make_test_device HOME LEFT_AMPLITUDE LEFT_FRAMES_PER_CYCLE
// RIGHT_AMPLITUDE RIGHT_FRAMES_PER_CYCLE (amplitudes as fractions of full
// scale; frames per cycle a power of two up to 64).
#include <cstdio>
#include <cstdlib>

#include "tests/capture/AlsaTestDevice.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s HOME LEFT_AMP LEFT_FRAMES RIGHT_AMP RIGHT_FRAMES\n", argv[0]);
        return 2;
    }
    alsatest::Tone left{std::atof(argv[2]), std::atoi(argv[3])};
    alsatest::Tone right{std::atof(argv[4]), std::atoi(argv[5])};
    alsatest::WriteFileDevice(argv[1], left, right);
    return 0;
}
