#include "kelvaro/QuietLibraries.h"

#if defined(__linux__)

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <mutex>

namespace {

// ALSA's reports pass through here instead of its default, which prints them.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// JACK's messages, already formatted.
void IgnoreJackMessage(const char*) {}

using JackMessageSetter = void (*)(void (*)(const char*));

// Installs `function` through the JACK setter `name` if libjack is in the
// process (PortAudio's JACK host API brings it in); true when it was.
bool SetJackHandler(const char* name) {
    auto setter = reinterpret_cast<JackMessageSetter>(dlsym(RTLD_DEFAULT, name));
    if (setter == nullptr) return false;
    setter(IgnoreJackMessage);
    return true;
}

std::mutex installMutex;
bool alsaSilenced = false;
bool jackSilenced = false;

}  // namespace

namespace kelvaro {

void SilenceAudioLibraries() {
    std::lock_guard<std::mutex> lock(installMutex);
    if (!alsaSilenced) {
        snd_lib_error_set_handler(IgnoreAlsaError);
        alsaSilenced = true;
    }
    // Looked up at run time, so the engine needs no libjack of its own and a
    // PortAudio built without JACK is fine. Tried again on later calls in case
    // libjack arrives after the first.
    if (!jackSilenced) {
        const bool errors = SetJackHandler("jack_set_error_function");
        const bool infos = SetJackHandler("jack_set_info_function");
        jackSilenced = errors && infos;
    }
}

}  // namespace kelvaro

#else

namespace kelvaro {

void SilenceAudioLibraries() {}

}  // namespace kelvaro

#endif
