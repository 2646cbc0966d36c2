#include "kelvaro/AlsaProbe.h"

#if defined(__linux__)

#include <alsa/asoundlib.h>

#include <cstring>

namespace kelvaro {

void SkipPlaybackOnlyEncoders() {
    // Loads the global tree if it is not loaded yet; PortAudio's own update a
    // moment later then finds the files unchanged and keeps this copy.
    if (snd_config_update() < 0 || snd_config == nullptr) return;
    snd_config_t* pcms = nullptr;
    if (snd_config_search(snd_config, "pcm", &pcms) < 0) return;
    snd_config_iterator_t next;
    snd_config_iterator_t entry;
    snd_config_for_each(entry, next, pcms) {
        snd_config_t* pcm = snd_config_iterator_entry(entry);
        snd_config_t* type = nullptr;
        const char* name = nullptr;
        if (snd_config_search(pcm, "type", &type) >= 0 && snd_config_get_string(type, &name) >= 0 &&
            std::strcmp(name, "a52") == 0)
            snd_config_delete(pcm);  // the iterator already holds the next entry
    }
}

}  // namespace kelvaro

#else

namespace kelvaro {

void SkipPlaybackOnlyEncoders() {}

}  // namespace kelvaro

#endif
