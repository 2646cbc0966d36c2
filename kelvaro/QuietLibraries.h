// Keeps the audio libraries under PortAudio from writing to the terminal.
#pragma once

namespace kelvaro {

// On Linux, PortAudio probes every ALSA device and the JACK server whenever it
// initialises, and ALSA and JACK report each failed probe on stderr (well over
// a hundred lines on a machine without a sound card). This sends ALSA's error
// reports and JACK's error and info messages nowhere, for the whole process;
// the failures themselves still reach the engine through PortAudio's results.
// Call before PortAudio initialises; later calls do nothing more (the handlers
// stay installed across PortAudio's terminate and re-initialise). Any thread.
// Elsewhere it does nothing.
void SilenceAudioLibraries();

}  // namespace kelvaro
