// Prepares a directory as HOME for a program under test whose default capture
// device then plays two known tones, and keeps that device paced to real time
// until terminated (SIGTERM or SIGINT).
//
//   alsa_test_source DIR [SECONDS [LEFT_AMPLITUDE LEFT_FRAMES_PER_CYCLE RIGHT_AMPLITUDE RIGHT_FRAMES_PER_CYCLE]]
//
// Defaults: 60 s; left 0.5 at 64 frames per cycle (1500 Hz), right 0.25 at
// 160 frames per cycle (600 Hz). Prints "ready" once the program under test
// may be started with HOME=DIR. Stop the program under test first.
//
// SIGUSR1 holds the drain: the device's frames stop without an error and,
// once the pipe is full, its writes (in the capture callback of the program
// under test) block until SIGUSR2 lets the drain read again.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "AlsaTestDevice.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t holdRequested = 0;
void OnSignal(int) { stopRequested = 1; }
void OnHold(int) { holdRequested = 1; }
void OnRelease(int) { holdRequested = 0; }
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3 && argc != 7) {
        std::fprintf(stderr,
                     "usage: %s DIR [SECONDS [LEFT_AMPLITUDE LEFT_FRAMES_PER_CYCLE RIGHT_AMPLITUDE "
                     "RIGHT_FRAMES_PER_CYCLE]]\n",
                     argv[0]);
        return 2;
    }
    const std::string home = argv[1];
    const double seconds = argc >= 3 ? std::atof(argv[2]) : 60.0;
    alsatest::Tone left{0.5, 64}, right{0.25, 160};
    if (argc == 7) {
        left = {std::atof(argv[3]), std::atoi(argv[4])};
        right = {std::atof(argv[5]), std::atoi(argv[6])};
    }
    if (seconds <= 0 || left.framesPerCycle <= 0 || right.framesPerCycle <= 0) {
        std::fprintf(stderr, "%s: bad arguments\n", argv[0]);
        return 2;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGUSR1, OnHold);
    std::signal(SIGUSR2, OnRelease);
    alsatest::WriteToneDevice(home, left, right, seconds);
    alsatest::RealTimeDrain drain(home);
    std::printf("ready\n");
    std::fflush(stdout);
    while (!stopRequested) {
        drain.Hold(holdRequested != 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    drain.Hold(false);
    return 0;
}
