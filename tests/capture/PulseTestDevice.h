// Test-only: a private PulseAudio server as the default capture device, driven
// from a test through tests/e2e/pulse.sh (see there): a null sink whose
// monitor is ALSA's default capture device through ALSA's pulse plugin. The
// server can be killed and started again while the program under test runs,
// as when a sound server crashes and comes back.
//
// A bash process sources pulse.sh and runs one of its commands per Run() call.
// Construct before the first PortAudio/ALSA call of the process: it points
// HOME, XDG_RUNTIME_DIR and PULSE_SERVER of this process at the server.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern char** environ;

namespace pulsetest {

class PulseDevice {
public:
    // `script` is pulse.sh, `dir` a new directory of this test's own.
    PulseDevice(const std::string& script, const std::string& dir) : dir(dir) {
        int toShell[2], fromShell[2];
        if (pipe(toShell) != 0 || pipe(fromShell) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toShell[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromShell[1], 1);
        posix_spawn_file_actions_addclose(&actions, toShell[1]);
        posix_spawn_file_actions_addclose(&actions, fromShell[0]);
        const std::string loop =
            "source \"$0\" && pulse_setup \"$1\" || exit 1\n"
            "echo ok 0\n"
            "while read -r line; do eval \"$line\"; echo ok $?; done\n"
            "pulse_cleanup\n";
        std::string args[] = {"bash", "-c", loop, script, dir};
        char* argv[] = {&args[0][0], &args[1][0], &args[2][0], &args[3][0], &args[4][0], nullptr};
        const int failed = posix_spawn(&shell, "/bin/bash", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toShell[0]);
        close(fromShell[1]);
        if (failed != 0) throw std::runtime_error("cannot start bash");
        commands = fdopen(toShell[1], "w");
        replies = fdopen(fromShell[0], "r");
        if (!Reply()) throw std::runtime_error("pulse_setup failed in " + dir);
        // What pulse_setup exported, for this process's own ALSA and libpulse.
        setenv("HOME", (dir + "/home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/home/.config").c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + dir + "/run/native").c_str(), 1);
        unsetenv("ALSA_CONFIG_PATH");
    }
    PulseDevice(const PulseDevice&) = delete;
    PulseDevice& operator=(const PulseDevice&) = delete;

    // Kills what the shell started, ends the shell.
    ~PulseDevice() {
        std::fclose(commands);  // the shell's read loop ends, pulse_cleanup runs
        int status = 0;
        waitpid(shell, &status, 0);
        std::fclose(replies);
    }

    // Runs one pulse.sh command line (e.g. "pulse_start", "pulse_play 1000 0.5",
    // "pulse_kill"); true when it succeeded.
    bool Run(const std::string& command) {
        std::fprintf(commands, "%s\n", command.c_str());
        std::fflush(commands);
        return Reply();
    }

private:
    bool Reply() {
        char line[256];
        while (std::fgets(line, sizeof line, replies) != nullptr) {
            int status = 0;
            if (std::sscanf(line, "ok %d", &status) == 1) return status == 0;
        }
        return false;
    }

    std::string dir;
    pid_t shell = -1;
    FILE* commands = nullptr;
    FILE* replies = nullptr;
};

}  // namespace pulsetest
