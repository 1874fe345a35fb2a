#include "mediasource/OfferedTypes.h"

#include "filter/engine/FrameHeader.h"
#include "filter/formats/VideoTypeRules.h"

namespace mediasource {

std::vector<OfferedType> OfferedTypes(CameraDeviceAccess& device) {
    std::vector<OfferedType> types;
    const int count = device.GetResolutionCount();
    for (int i = 0; i < count; ++i) {
        const int width = device.GetResWidth(i);
        const int height = device.GetResHeight(i);
        if (width <= 0 || height <= 0 || !FrameFitsAnInt(width, height)) continue;
        for (convert::PixelFormat format : kFormats) {
            OfferedType type;
            type.resolution = i;
            type.width = width;
            type.height = height;
            type.format = format;
            const convert::FrameLayout layout = convert::LayoutOf(format, width, height);
            type.stride = layout.stride;
            type.bytes = layout.bytes;
            type.rateNumerator = 10000000;
            type.rateDenominator = static_cast<uint32_t>(VideoTypeRules::OfferedFrameInterval(i));
            type.minRateNumerator = 10000000;
            type.minRateDenominator = static_cast<uint32_t>(VideoTypeRules::kMaxFrameInterval);
            type.maxRateNumerator = 10000000;
            type.maxRateDenominator = static_cast<uint32_t>(VideoTypeRules::kMinFrameInterval);
            types.push_back(type);
        }
    }
    return types;
}

int FindOffered(const std::vector<OfferedType>& types, int width, int height, convert::PixelFormat format) {
    for (size_t i = 0; i < types.size(); ++i) {
        const OfferedType& t = types[i];
        if (t.width == width && t.height == height && t.format == format) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace mediasource
