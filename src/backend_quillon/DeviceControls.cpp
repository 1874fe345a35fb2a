#include "backend_quillon/DeviceControls.h"

#include <algorithm>

#include "backend_quillon/CameraDevice.h"
#include "platform/Lock.h"

using camera_controls::kAuto;
using camera_controls::kManual;
using camera_controls::Property;
using camera_controls::Range;
using camera_controls::Result;

namespace {

// Every filter's controls act on the one camera: a manual exposure (auto exposure off,
// then the value) must not interleave with another host thread's request.
platform::Lock& ControlsLock() {
    static platform::Lock lock;
    return lock;
}

// The library's integer ranges: minimum, maximum and the factory default; -4 when the
// camera lacks the setting.
template <typename Query>
Result IntegerRange(Query query, Range& range) {
    int minimum = 0, maximum = 0, third = 0;
    const int status = query(&minimum, &maximum, &third);
    if (status == kNoFeature) return Result::Unsupported;
    if (status != 1) return Result::Failed;
    range = camera_controls::WholeRange(minimum, maximum, 1, third, kManual);
    return Result::Ok;
}

// Setters answer 1, or the value the camera took; below 0 the camera is gone.
Result Done(int status) { return status >= 0 ? Result::Ok : Result::Failed; }

}  // namespace

DeviceControls::DeviceControls() : m_Device(CameraDevice::Instance()) {}

DeviceControls::DeviceControls(CameraDevice& device) : m_Device(device) {}

Result DeviceControls::RangeOf(Property property, Range& range) {
    CameraDevice& d = m_Device;
    switch (property) {
    case Property::Brightness:
        return IntegerRange([&d](int* a, int* b, int* c) { return d.GetAETargetRange(a, b, c); }, range);
    case Property::Contrast:
        return IntegerRange([&d](int* a, int* b, int* c) { return d.GetContrastRange(a, b, c); }, range);
    case Property::Gamma:
        return IntegerRange([&d](int* a, int* b, int* c) { return d.GetGammaRange(a, b, c); }, range);
    case Property::Saturation:
        return IntegerRange([&d](int* a, int* b, int* c) { return d.GetSaturationRange(a, b, c); }, range);
    case Property::Gain:
        return IntegerRange([&d](int* a, int* b, int* c) { return d.GetAnaloggainRange(a, b, c); }, range);
    case Property::Exposure: {
        float minimum = 0, maximum = 0, step = 0;
        const int status = d.GetExposureRange(&minimum, &maximum, &step);
        if (status == kNoFeature) return Result::Unsupported;
        if (status != 1) return Result::Failed;
        // The library keeps no factory exposure; the team's is 50 ms.
        range = camera_controls::ExposureRange(minimum, maximum, 50.0, kAuto | kManual);
        return Result::Ok;
    }
    case Property::Sharpness:
    case Property::WhiteBalance:
        // The library has no sharpness; its white balance is a calculation on a frame,
        // which neither an auto switch nor a value stands for.
        return Result::Unsupported;
    }
    return Result::Unsupported;
}

Result DeviceControls::GetRange(Property property, Range& range) {
    platform::AutoLock hold(ControlsLock());
    return RangeOf(property, range);
}

Result DeviceControls::Get(Property property, long& value, long& flags) {
    platform::AutoLock hold(ControlsLock());
    Range range;
    const Result known = RangeOf(property, range);
    if (known != Result::Ok) return known;
    CameraDevice& d = m_Device;
    flags = kManual;
    int read = 0;
    switch (property) {
    case Property::Brightness: read = d.GetAETarget(); break;
    case Property::Contrast: read = d.GetContrast(); break;
    case Property::Gamma: read = d.GetGamma(); break;
    case Property::Saturation: read = d.GetSaturation(); break;
    case Property::Gain: read = d.GetAnaloggain(); break;
    case Property::Exposure: {
        const float milliseconds = d.GetExposure();
        if (milliseconds < 0) return Result::Failed;
        value = camera_controls::Log2SecondsOf(milliseconds);
        if (range.maximum >= range.minimum) value = std::clamp(value, range.minimum, range.maximum);
        unsigned char on = 0;
        d.GetAutoExposure(&on);
        if (on) flags = kAuto;
        return Result::Ok;
    }
    case Property::Sharpness:
    case Property::WhiteBalance: return Result::Unsupported;
    }
    if (read == kCameraGone) return Result::Failed;
    value = read;
    return Result::Ok;
}

Result DeviceControls::Set(Property property, long value, long flags) {
    platform::AutoLock hold(ControlsLock());
    Range range;
    const Result known = RangeOf(property, range);
    if (known != Result::Ok) return known;
    if (!camera_controls::Acceptable(range, value, flags)) return Result::InvalidArgument;
    CameraDevice& d = m_Device;
    const int whole = static_cast<int>(value);
    switch (property) {
    case Property::Brightness: return Done(d.SetAETarget(whole));
    case Property::Contrast: return Done(d.SetContrast(whole));
    case Property::Gamma: return Done(d.SetGamma(whole));
    case Property::Saturation: return Done(d.SetSaturation(whole));
    case Property::Gain: return Done(d.SetAnaloggain(whole));
    case Property::Exposure:
        if (flags == kAuto) return Done(d.SetAutoExposure(1));
        // The adapter keeps the exposure while auto exposure runs, as the dialogs do.
        if (d.SetAutoExposure(0) < 0) return Result::Failed;
        return Done(d.SetExposure(static_cast<float>(camera_controls::MillisecondsOf(value))));
    case Property::Sharpness:
    case Property::WhiteBalance: return Result::Unsupported;
    }
    return Result::Unsupported;
}

std::unique_ptr<camera_controls::CameraControls> MakeCameraControls() { return std::make_unique<DeviceControls>(); }
