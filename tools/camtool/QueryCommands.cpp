/*
 * Prints which video input devices there are, or what one device's capture pin can deliver.
 * ShowFormats goes from the device to its filter, the capture pin and that pin's IAMStreamConfig,
 * and lists the capabilities. It then applies the size if one was asked for and reads the format
 * back afterwards, so that its last lines describe the pin as it now stands.
 */
#include "camtool/Commands.h"

#include "camtool/Devices.h"
#include "camtool/Pins.h"
#include "camtool/ReadableText.h"
#include "camtool/StreamFormat.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace camtool {
namespace {

// A capability in the words of DescribeType, with the rates the pin accepts for it and,
// when the pin can scale, the sizes it allows.
void PrintCapability(size_t index, const Capability& c) {
    const VIDEO_STREAM_CONFIG_CAPS& caps = c.caps;
    std::printf("  %2u  %s; accepts %s", static_cast<unsigned>(index), DescribeType(*c.type).c_str(),
                FpsRangeText(caps.MinFrameInterval, caps.MaxFrameInterval).c_str());
    const SIZE& lo = caps.MinOutputSize;
    const SIZE& hi = caps.MaxOutputSize;
    // Equal bounds mean a single size, which the type's description already gives. Steps are
    // printed only when one of them is above 1, as in sizes 160x120 to 640x480 in steps of 8x8.
    if (lo.cx != hi.cx || lo.cy != hi.cy) {
        std::printf("; sizes %ldx%ld to %ldx%ld", static_cast<long>(lo.cx), static_cast<long>(lo.cy),
                    static_cast<long>(hi.cx), static_cast<long>(hi.cy));
        if (caps.OutputGranularityX > 1 || caps.OutputGranularityY > 1)
            std::printf(" in steps of %ldx%ld", static_cast<long>(caps.OutputGranularityX),
                        static_cast<long>(caps.OutputGranularityY));
    }
    std::printf("\n");
}

// Compares subtype, width and height but neither rate nor bit depth. The sign of biHeight only
// states the row order, so 480 and -480 are the same size. A type without a VideoInfo block
// matches nothing, not even itself.
bool SameSize(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
    const BITMAPINFOHEADER* x = VideoBitmapHeader(a);
    const BITMAPINFOHEADER* y = VideoBitmapHeader(b);
    return x && y && a.subtype == b.subtype && x->biWidth == y->biWidth &&
           std::labs(x->biHeight) == std::labs(y->biHeight);
}

} // namespace

void ListDevices() {
    const std::vector<Device> devices = ListVideoInputs();
    if (devices.empty()) {
        std::printf("no video input devices\n");
        return;
    }
    for (const Device& d : devices)
        std::printf("%s\t%s\n", d.name.c_str(), d.clsid.empty() ? "(no CLSID)" : d.clsid.c_str());
}

void ShowFormats(const Options& options) {
    const Device device = FindVideoInput(options.device);
    ComPtr<IBaseFilter> filter = BindFilter(device);
    ComPtr<IPin> pin = RequireOutputPin(filter.Get(), PIN_CATEGORY_CAPTURE, "capture");
    const ComPtr<IAMStreamConfig> config = StreamConfig(pin.Get(), "capture");

    const std::vector<Capability> caps = ReadCapabilities(config.Get());
    std::printf("device: %s\ncapture pin \"%s\": %u capabilities, each as its type's size, bits per pixel\n"
                "  and frame rate, then the frame rates the pin accepts for it\n",
                device.name.c_str(), PinName(pin.Get()).c_str(), static_cast<unsigned>(caps.size()));
    for (size_t i = 0; i < caps.size(); ++i)
        PrintCapability(i, caps[i]);
    if (options.size) {
        const ChosenFormat chosen = SetPinSize(pin.Get(), *options.size, "capture");
        std::printf("set to capability %u for --size %s: %s\n", static_cast<unsigned>(chosen.capability),
                    SizeText(*options.size).c_str(), DescribeType(*chosen.type).c_str());
    }

    AM_MEDIA_TYPE* raw = nullptr;
    Check(config->GetFormat(&raw), "IAMStreamConfig::GetFormat on the capture pin");
    if (!raw)
        throw ToolError("IAMStreamConfig::GetFormat on the capture pin returned no media type");
    // GetFormat allocates the media type for its caller. MediaTypePtr takes it over right after
    // the null check, so it is also freed when something below throws.
    MediaTypePtr current(raw);
    std::printf("current: %s\n", DescribeType(*current).c_str());
    size_t match = 0;
    // Stops at the first capability that fits, so of several that differ only in rate the lowest
    // index is named. Reaching caps.size() means that none fits.
    while (match < caps.size() && !SameSize(*caps[match].type, *current))
        ++match;
    const std::string which = options.size ? "a recording with --size " + SizeText(*options.size)
                                           : std::string("a recording without --size");
    if (match < caps.size())
        std::printf("%s uses the current format, that of capability %u\n", which.c_str(),
                    static_cast<unsigned>(match));
    else
        std::printf("%s uses the current format, which is none of the capabilities\n", which.c_str());
}

} // namespace camtool
