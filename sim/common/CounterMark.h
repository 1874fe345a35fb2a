// Frame-counter marks: a row of 44 black or white pixels that carries a frame's
// counter, drawn on a grid over the picture so that a reader can tell a whole frame
// from a torn, stale or shifted one.
#ifndef SIM_COMMON_COUNTERMARK_H
#define SIM_COMMON_COUNTERMARK_H

#include <cstdint>

namespace simcommon {

// A mark starts on every kMarkRowStep-th row at every column that is a multiple of
// kMarkColumnStep and leaves room for the whole mark.
constexpr int kMarkRowStep = 16;
constexpr int kMarkColumnStep = 256;
constexpr int kMarkPixels = 44;

// The mark's pixel levels: 255 for a one bit, 0 for a zero bit, first pixel first.
void MarkLevels(uint32_t counter, uint8_t levels[kMarkPixels]);

// The counter that the mark's bits (true = white) carry, or -1 when they are no whole
// mark or the counter does not fit an int.
int MarkCounter(const bool bits[kMarkPixels]);

// Calls f(x, y) for the start of every mark of a picture of this size; which way the
// rows run is the caller's.
template <class F>
void ForEachMark(int width, int height, F f) {
    for (int y = 0; y < height; y += kMarkRowStep) {
        for (int x = 0; x + kMarkPixels <= width; x += kMarkColumnStep) f(x, y);
    }
}

} // namespace simcommon

#endif
