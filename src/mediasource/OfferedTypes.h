#pragma once
// The media types the media source offers, apart from Media Foundation's attribute
// objects: every resolution the camera lists (the DirectShow pin's list), each in the four
// pixel formats, at the frame rate the pin states for it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/FrameConvert.h"
#include "filter/engine/CameraEngine.h"

namespace mediasource {

struct OfferedType {
    int resolution = 0;  // index into the camera's resolution list
    int width = 0;
    int height = 0;
    convert::PixelFormat format = convert::PixelFormat::Nv12;
    int stride = 0;      // bytes of a top-down row (of the luma plane for NV12)
    size_t bytes = 0;    // one whole frame
    // The stated rate as a fraction (frames per second = numerator / denominator), and
    // the range a host may ask for: the DirectShow pin's frame interval and its bounds.
    uint32_t rateNumerator = 0;
    uint32_t rateDenominator = 1;
    uint32_t minRateNumerator = 0, minRateDenominator = 1;
    uint32_t maxRateNumerator = 0, maxRateDenominator = 1;
};

constexpr convert::PixelFormat kFormats[] = {convert::PixelFormat::Nv12, convert::PixelFormat::Yuy2,
                                             convert::PixelFormat::Rgb32, convert::PixelFormat::Rgb24};
constexpr int kFormatCount = sizeof kFormats / sizeof kFormats[0];

// Resolution by resolution, each in kFormats' order. Sizes that cannot be streamed (none,
// negative, beyond FrameFitsAnInt) are left out.
std::vector<OfferedType> OfferedTypes(CameraDeviceAccess& device);

// The entry of `types` with this size and format; -1 when there is none.
int FindOffered(const std::vector<OfferedType>& types, int width, int height, convert::PixelFormat format);

}  // namespace mediasource
