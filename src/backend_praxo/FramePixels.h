#pragma once
// Where the pixels of a frame the library handed back lie, judged against the buffer
// the library allocated: a library that reports a larger frame or header than that
// buffer holds must not make the drawing thread read past it.
#include <cstddef>
#include <cstdint>

#include "backend_praxo/praxo_api.h"

struct FramePixels {
    const unsigned char* data = nullptr;  // null: nothing of this frame may be copied
    std::size_t bytes = 0;

    // The library's buffer holds its header and the largest frame the camera makes: the
    // header and frame of the allocation record, or the header with `largestFrameBytes`
    // (the largest resolution listed), whichever is more.
    static uint64_t BufferBytes(const PRAXO_FRAME& allocated, uint64_t largestFrameBytes);

    // The frame's header length, then width × height × 3 bytes, all within bufferBytes
    // from the buffer pointer; no pixels (a null buffer, a width or height of 0) or more
    // than that give none.
    static FramePixels Of(const PRAXO_FRAME& frame, uint64_t bufferBytes);
};
