#pragma once
// A pin's stream capabilities (IAMStreamConfig) and choosing one of them by frame size.
#include "camtool/ComSupport.h"
#include "camtool/FormatChoice.h"

#include <string>
#include <vector>

namespace camtool {

struct Capability {
    MediaTypePtr type;
    VIDEO_STREAM_CONFIG_CAPS caps;
};

ComPtr<IAMStreamConfig> StreamConfig(IPin* pin, const char* label);
std::vector<Capability> ReadCapabilities(IAMStreamConfig* config);

struct ChosenFormat {
    size_t capability = 0;
    MediaTypePtr type;                   // as handed to SetFormat
};

// SetFormats the capability of that size, before the pin is connected, so the connection
// follows it. Throws ToolError naming the sizes the pin offers when none fits.
ChosenFormat SetPinSize(IPin* pin, const FrameSize& size, const char* label);

} // namespace camtool
