/*
 * Prints the video input devices, or one device's capture formats, to stdout. ShowFormats finds
 * the capture pin, reads its capabilities in one go and lists them; if a size was given it then
 * sets that size on the pin, and last it asks the pin for its current format.
 */
#include "camtool/Commands.h"

#include "camtool/Devices.h"
#include "camtool/Pins.h"
#include "camtool/StreamFormat.h"

#include <cstdio>
#include <vector>

namespace camtool {
namespace {

void PrintSize(const char* label, const SIZE& s) {
    std::printf(" %s %ldx%ld", label, static_cast<long>(s.cx), static_cast<long>(s.cy));
}

// Begins with a line break because ShowFormats leaves the type's line open, and leaves its own
// line open for the caller to end.
void PrintCaps(const VIDEO_STREAM_CONFIG_CAPS& caps) {
    std::printf("\n     caps:");
    PrintSize("min", caps.MinOutputSize);
    PrintSize("max", caps.MaxOutputSize);
    std::printf(", interval %lld..%lld, %ld..%ld bit/s", static_cast<long long>(caps.MinFrameInterval),
                static_cast<long long>(caps.MaxFrameInterval), static_cast<long>(caps.MinBitsPerSecond),
                static_cast<long>(caps.MaxBitsPerSecond));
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

    // The records are complete before anything is printed, so one that ReadCapabilities rejects
    // does not leave half a list.
    const std::vector<Capability> caps = ReadCapabilities(config.Get());
    std::printf("device: %s\ncapture pin: \"%s\", %u capabilities\n", device.name.c_str(),
                PinName(pin.Get()).c_str(), static_cast<unsigned>(caps.size()));
    for (size_t i = 0; i < caps.size(); ++i) {
        std::printf("  %2u %s", static_cast<unsigned>(i), DescribeType(*caps[i].type).c_str());
        PrintCaps(caps[i].caps);
        std::printf("\n");
    }
    // SetPinSize changes the pin's format, so the current line below reports the state after the
    // change. If no capability fits it throws, with the list already printed.
    if (options.size) {
        const ChosenFormat chosen = SetPinSize(pin.Get(), *options.size, "capture");
        std::printf("chosen: %u %s\n", static_cast<unsigned>(chosen.capability), DescribeType(*chosen.type).c_str());
    }

    AM_MEDIA_TYPE* raw = nullptr;
    // A pin that reports no current format only loses this line.
    if (SUCCEEDED(config->GetFormat(&raw)) && raw) {
        MediaTypePtr current(raw);
        std::printf("current: %s\n", DescribeType(*current).c_str());
    }
}

} // namespace camtool
