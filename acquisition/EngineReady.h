#pragma once
#include <atomic>

// Result of the second engine initialisation at start-up: true while capture
// runs. Written once on the GUI thread before any worker that reads it starts.
extern std::atomic<bool> engineReady;
