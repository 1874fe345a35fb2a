// Any bytes as the camera description of the Praxo simulator: parsed, and when it
// describes cameras, each opened, asked for what the engine asks, and (for small
// frames) one frame drawn.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "praxo/praxo_sim.h"

namespace {

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "praxo_description: %s\n", what);
    std::abort();
}

// Frames are drawn only up to this many pixels, so that each run stays quick.
constexpr long kLargestDrawn = 256L * 256L;

long LabelPixels(const char* label) {
    int width = 0, height = 0;
    char x = 0;
    if (std::sscanf(label, "%d%c%d", &width, &x, &height) != 3) return -1;
    return long(width) * height;
}

void Explore(PRAXO_HANDLE h) {
    PRAXO_CAPA_ATTR resolutions = {};
    resolutions.id = PRAXO_CAPA_RESOLUTION;
    Check(PRAXO_Capa_GetAttr(h, &resolutions) == 1, "no resolution capability");
    Check(resolutions.minimum == 0 && resolutions.maximum >= 0, "an empty resolution list");
    int32_t current = -1;
    Check(PRAXO_Capa_GetValue(h, PRAXO_CAPA_RESOLUTION, &current) == 1, "no current resolution");
    Check(current >= 0 && current <= resolutions.maximum, "current resolution outside the list");
    long largest = 0;
    for (int32_t i = 0; i <= resolutions.maximum && i < 64; ++i) {
        char text[64];
        std::memset(text, 'x', sizeof text);
        PRAXO_VALUE_TEXT request = {};
        request.id = PRAXO_CAPA_RESOLUTION;
        request.valueIndex = i;
        request.text = text;
        request.bufferSize = sizeof text;
        Check(PRAXO_Capa_GetValueText(h, &request) == 1, "no label");
        Check(std::memchr(text, '\0', sizeof text) != nullptr, "a label without terminator");
        // A label is display text, cut to the buffer: one that no longer reads as a
        // size (a long one) leaves the frame size unknown, and no frame is drawn.
        const long pixels = LabelPixels(text);
        largest = pixels > 0 && largest >= 0 ? std::max(largest, pixels) : -1;
        for (int32_t id : {PRAXO_INFO_WIDTH, PRAXO_INFO_HEIGHT}) {
            PRAXO_INFO info = {id, 0, nullptr, i};
            Check(PRAXO_Dev_GetInfo(h, &info) == 1, "no size of a listed resolution");
        }
    }
    // The name comes by the camera's index, as the adapter asks for it.
    PRAXO_INFO name = {PRAXO_INFO_NAME, 0, nullptr, 0};
    Check(PRAXO_Dev_GetInfoEx(0, &name) == 1 && name.text && name.text[0], "no name");
    for (int32_t id = 0; id < 14; ++id) {
        PRAXO_PROP_ATTR attr = {};
        attr.id = id;
        attr.channel = id == 12 ? 1 : 0;
        if (PRAXO_Prop_GetAttr(h, &attr) != 1) continue;
        double value = 0;
        PRAXO_Prop_GetValue(h, id, &value, attr.channel);
        PRAXO_Prop_SetValue(h, id, attr.maximum, attr.channel);
        PRAXO_Prop_SetValue(h, id, attr.minimum, attr.channel);
    }
    if (largest < 0 || largest > kLargestDrawn) return;
    PRAXO_FRAME frame = {};
    frame.requestedFormat = PRAXO_FORMAT_RGB24;
    frame.allocation = 1;
    Check(PRAXO_Buf_Alloc(h, &frame) == 1 && frame.buffer, "no frame buffer");
    Check(PRAXO_Cap_Start(h, 0) == 1, "capture did not start");
    Check(PRAXO_Buf_WaitForFrame(h, &frame) == 1 && frame.buffer, "no frame");
    PRAXO_Cap_Stop(h);
    Check(PRAXO_Buf_Release(h) == 1, "the buffer was not released");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (PraxoSim_Reset(text.c_str()) != 1) return 0;
    PraxoSim_SetUnpaced(1);
    PRAXO_INIT init = {0, nullptr};
    Check(PRAXO_Api_Init(&init) == 1, "init failed over a parsed description");
    for (uint32_t i = 0; i < init.cameraCount && i < 8; ++i) {
        PRAXO_OPEN open = {i, nullptr};
        Check(PRAXO_Dev_Open(&open) == 1 && open.handle, "a described camera did not open");
        Explore(open.handle);
        PRAXO_Dev_Close(open.handle);
    }
    PRAXO_Api_Uninit();
    return 0;
}
