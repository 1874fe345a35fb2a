#pragma once
// The frame every engine hands out: 24-bit RGB rows, bottom-up, described by a bitmap
// header per resolution and for the current frame.
#include "platform/Bitmap.h"

// The 40-byte header of a width x height frame: 1 plane, 24 bits, BI_RGB, image size
// width x height x 3 (in 64 bits: a camera may report sizes whose product an int cannot
// hold), other fields 0.
BITMAPINFOHEADER FrameHeader(int width, int height);
// Twice a frame (the engines' buffer) must be countable by an int; a larger one is not
// streamed.
bool FrameFitsAnInt(int width, int height);
