/*
 * Holds the flag that gates the dual-channel audio provider's fetches.
 */
#include "acquisition/EngineReady.h"

// Starts false, so until it is set that provider returns its pair untouched.
std::atomic<bool> engineReady{false};
