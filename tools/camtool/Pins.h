#pragma once
#include "camtool/ComSupport.h"

#include <string>

namespace camtool {

// The filter's output pin of the given category (PIN_CATEGORY_CAPTURE, PIN_CATEGORY_PREVIEW),
// or null if it has none. Asked of each pin directly, so it works outside a graph.
ComPtr<IPin> FindOutputPin(IBaseFilter* filter, const GUID& category);
ComPtr<IPin> RequireOutputPin(IBaseFilter* filter, const GUID& category, const char* label);

ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction);
std::string PinName(IPin* pin);

// "RGB24", a FourCC such as "YUY2", or the GUID in braces.
std::string SubtypeName(const GUID& subtype);

// "RGB24 640x480, 24 bits per pixel, 30.0 fps", as formats prints it.
std::string DescribeType(const AM_MEDIA_TYPE& mt);

} // namespace camtool
