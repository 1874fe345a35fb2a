/*
 * Sharpening starts switched off, with a strength of 0.1.
 */
#include "filter/sharpen/SharpenSwitch.h"

std::atomic<int> g_SharpenFrames{0};
std::atomic<float> g_SharpenStrength{0.1f};
