// When the capture may rest: while nobody can see the scope and no spectrum
// window needs samples (none can be seen, none records a "time/Freq"
// history). Decides only; the caller passes the engine's RestCapture() each
// change it returns.
//
// Plain value type; the GUI thread owns one per main window. A new one takes
// the engine as running, as the engine starts (Initialize() after a
// Shutdown() forgets any earlier rest).
#pragma once

#include <optional>

class CaptureRest {
public:
    // The rest to ask of the engine after a change of what the windows need,
    // or nothing when that is what was last asked.
    std::optional<bool> Next(bool scopeSeen, bool spectrumNeedsCapture) {
        const bool rest = !scopeSeen && !spectrumNeedsCapture;
        if (rest == resting) return std::nullopt;
        resting = rest;
        return rest;
    }
    bool Resting() const { return resting; }

private:
    bool resting = false;  // the rest last asked for
};
