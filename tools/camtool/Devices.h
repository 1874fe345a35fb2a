#pragma once
// Video input devices as the system device enumerator lists them.
#include "camtool/ComSupport.h"

#include <string>
#include <vector>

namespace camtool {

struct Device {
    std::string name;    // friendly name, UTF-8
    std::string clsid;   // as the property bag spells it; empty if the entry has none
    ComPtr<IMoniker> moniker;
};

std::vector<Device> ListVideoInputs();

// The device with exactly this friendly name, or the first one when name is empty.
// Throws ToolError naming what is available when nothing matches.
Device FindVideoInput(const std::string& name);

ComPtr<IBaseFilter> BindFilter(const Device& device);

} // namespace camtool
