/*
 * Prints the video input devices, or the capabilities and current format of one device's capture
 * pin, to stdout. ShowFormats goes from device to filter to capture pin to IAMStreamConfig, then
 * fetches the capabilities by index and hands each to PrintType and PrintCaps. The pin's format is
 * only read, not changed.
 */
#include "camtool/Commands.h"

#include "camtool/Devices.h"
#include "camtool/Pins.h"

#include <cstdio>
#include <vector>

namespace camtool {
namespace {

void PrintSize(const char* label, const SIZE& s) {
    std::printf(" %s %ldx%ld", label, static_cast<long>(s.cx), static_cast<long>(s.cy));
}

// REFERENCE_TIME counts units of 100 ns, so 1e7 / interval is frames per second: 333333 prints as
// 30.00 fps. Testing for a positive value first also keeps zero out of the division.
void PrintInterval(REFERENCE_TIME interval) {
    if (interval > 0)
        std::printf("%lld (%.2f fps)", static_cast<long long>(interval), 1e7 / interval);
    else
        std::printf("unset");
}

void PrintType(const AM_MEDIA_TYPE& mt) {
    std::printf("%s", SubtypeName(mt.subtype).c_str());
    // pbFormat is read as a VIDEOINFOHEADER only when VideoBitmapHeader returned a header;
    // otherwise the subtype and a note are all that is printed.
    if (const BITMAPINFOHEADER* bih = VideoBitmapHeader(mt)) {
        const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        std::printf(" %ldx%ld %u bit, interval ", static_cast<long>(bih->biWidth),
                    static_cast<long>(bih->biHeight), bih->biBitCount);
        PrintInterval(vih->AvgTimePerFrame);
        std::printf(", %lu bit/s", static_cast<unsigned long>(vih->dwBitRate));
    } else {
        std::printf(" (format block is not VideoInfo)");
    }
}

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
    ComPtr<IAMStreamConfig> config;
    Check(pin.As(&config), "querying IAMStreamConfig on the capture pin");

    int count = 0, size = 0;
    Check(config->GetNumberOfCapabilities(&count, &size), "IAMStreamConfig::GetNumberOfCapabilities");
    std::printf("device: %s\ncapture pin: \"%s\", %d capabilities\n", device.name.c_str(),
                PinName(pin.Get()).c_str(), count);
    // Each record is read below as a VIDEO_STREAM_CONFIG_CAPS from a buffer of the pin's own
    // record size, so a shorter record would be read past its end. With a count of zero no record
    // is read.
    if (size < static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)) && count > 0)
        throw ToolError("the capture pin's capability records are too small for video");

    // One buffer serves all capabilities: GetStreamCaps overwrites it, so each record is printed
    // before the next call.
    std::vector<BYTE> caps(size);
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* raw = nullptr;
        Check(config->GetStreamCaps(i, &raw, caps.data()), "IAMStreamConfig::GetStreamCaps");
        // GetStreamCaps allocates the media type and leaves freeing it to the caller.
        MediaTypePtr mt(raw);
        std::printf("  %2d ", i);
        PrintType(*mt);
        PrintCaps(*reinterpret_cast<const VIDEO_STREAM_CONFIG_CAPS*>(caps.data()));
        std::printf("\n");
    }

    AM_MEDIA_TYPE* raw = nullptr;
    // The current format is an extra: if the pin does not report one, the line is left out and the
    // command still succeeds.
    if (SUCCEEDED(config->GetFormat(&raw)) && raw) {
        MediaTypePtr current(raw);
        std::printf("current: ");
        PrintType(*current);
        std::printf("\n");
    }
}

} // namespace camtool
