#pragma once
// Where the pixels of a frame the library handed back lie, judged against the buffer
// the library allocated: a library that reports a larger frame or header than that
// buffer holds must not make the drawing thread read past it.
#include <cstddef>
#include <cstdint>

#include "backend_praxo/praxo_api.h"

struct FramePixels {
    // The allocation hands back the buffer's address and nothing about its size, and
    // each frame brings its own header length. The buffer is taken to hold the largest
    // frame the camera lists behind a header of at most this many bytes, which is the
    // header the library writes; a frame that claims more is dropped, never read.
    static constexpr uint64_t kHeaderRoom = 64;

    const unsigned char* data = nullptr;  // null: nothing of this frame may be copied
    std::size_t bytes = 0;

    // The library's buffer of one capture run: the header room and `largestFrameBytes`
    // (the largest resolution listed).
    static uint64_t BufferBytes(uint64_t largestFrameBytes);

    // The frame's header length, then width × height × 3 bytes, all within bufferBytes
    // from the buffer pointer; no pixels (a null buffer, a width or height of 0) or more
    // than that give none.
    static FramePixels Of(const PRAXO_FRAME& frame, uint64_t bufferBytes);
};
