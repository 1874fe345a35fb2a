/*
 * Lets portable code use the Win32 bitmap header on either platform; the assertion checks both
 * branches, 3*4 + 2*2 + 6*4 = 40 bytes.
 */
#pragma once
// BITMAPINFOHEADER: the real one on Windows, a layout-identical one natively.
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
#ifndef BI_RGB
#define BI_RGB 0
#endif
#endif
static_assert(sizeof(BITMAPINFOHEADER) == 40, "bitmap header is 40 bytes");
