#pragma once
// The module-wide sharpening switch and strength: written by the pin-hosted dialog of a
// deliverable that sharpens, read by every pin's FillBuffer without a lock. Each is one
// value read and written whole, so a frame gets either the old or the new strength.
#include <atomic>

extern std::atomic<int> g_SharpenFrames;        // 1: FillBuffer sharpens frames
extern std::atomic<float> g_SharpenStrength;    // sigma and amount of the sharpening
