// Any bytes as the camera description of the legacy simulator: parsed, and when it
// describes cameras, each asked for what the engine asks, and (for small frames) one
// raw frame fetched and decoded into buffers sized as the engine sizes them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quillon/quillon_sim.h"

namespace {

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "quillon_description: %s\n", what);
    std::abort();
}

// Frames are fetched only up to this many raw bytes, so that each run stays quick.
constexpr int kLargestFetched = 16 + 256 * 256;

void Explore(const char* name) {
    Check(GetResolutionCount(name) >= 1, "an empty resolution list");
    const int count = GetResolutionCount(name);
    const int current = GetResolution(name);
    Check(current >= 0 && current < count, "current resolution outside the list");
    for (int i = 0; i < count && i < 64; ++i) {
        const char* label = GetResItemName(i, name);
        Check(label && label[0], "no label");
        GetResWidth(i, name);
        GetResHeight(i, name);
    }
    DeviceProduct(name);
    int minimum = 0, maximum = 0, third = 0;
    GetAETargetRange(&minimum, &maximum, &third, name);
    GetAnaloggainRange(&minimum, &maximum, &third, name);
    SetAnaloggain(maximum, name);
    GetGammaRange(&minimum, &maximum, &third, name);
    SetGamma(minimum, name);
    GetContrastRange(&minimum, &maximum, &third, name);
    GetSaturationRange(&minimum, &maximum, &third, name);
    GetBlacklevelRange(&minimum, &maximum, &third, name);
    GetChannelGainRange(&minimum, &maximum, &third, name);
    SetChannelGain(minimum, third, maximum, name);
    float low = 0, high = 0, step = 0;
    GetExposureRange(&low, &high, &step, name);
    SetExposure(high, name);
    const int size = RecvMemSize(name);
    Check(size >= 0, "a negative raw size");
    if (size > kLargestFetched) return;
    std::vector<unsigned char> raw(static_cast<std::size_t>(size) + 1), image(static_cast<std::size_t>(size) * 3 + 1);
    const int fetched = GetRawData(raw.data(), size, name);
    Check(fetched == 0 || fetched == 2, "an unpaced fetch neither delivered nor refused the buffer");
    if (fetched != 0) return;
    Check(QuillonSim_RawFrameCounter(raw.data(), size) > 0, "a raw frame without its counter");
    Check(DecodeRaw2Image(raw.data(), image.data(), name) == 0, "a fetched frame did not decode");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (QuillonSim_Reset(text.c_str()) != 1) return 0;
    QuillonSim_SetUnpaced(1);
    const int cameras = DeviceCount();
    Check(cameras >= 0, "a negative camera count");
    for (int i = 0; i < cameras && i < 8; ++i) {
        const char* name = DeviceName(i);
        Check(name && name[0], "a described camera without a name");
        const std::string kept = name;
        Explore(kept.c_str());
    }
    return 0;
}
