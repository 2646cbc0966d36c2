// Keeps PortAudio's device listing on Linux from loading what capture never uses.
#pragma once

namespace kelvaro {

// PortAudio's ALSA host API lists devices by opening every PCM defined in
// ALSA's configuration, for capture and for playback. Opening the AC-3 encoder
// (`type a52`, which the ALSA plugins define for S/PDIF output) maps its
// module with libavcodec and the codec libraries behind it: about 18 MiB
// resident for the rest of the process, for a device that can only play.
// This removes every PCM of that type from the process's loaded copy of the
// configuration (the files stay as they are), so the listing skips them; no
// capture path can go through an encoder, so capture is unchanged.
//
// Call right before each Pa_Initialize: PortAudio's terminate frees the loaded
// copy and its next initialise reads the files again. Not concurrently with
// other ALSA calls (the engine calls it under its lifecycle lock, the only
// place that starts PortAudio). Elsewhere it does nothing.
void SkipPlaybackOnlyEncoders();

}  // namespace kelvaro
