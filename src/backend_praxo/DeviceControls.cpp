/*
 * Answers range, read and write requests for camera properties by translating them into calls on
 * one CameraDevice. RangeOf is the base of it all: it asks the camera what it supports and turns
 * the answer into a Range, and Get and Set go on only when it returns Ok. GetRange, Get and Set
 * each hold the device's team lock from that query to their last camera call, so range and value
 * belong to the same settings. Exposure crosses this layer as log2 seconds, while the camera works
 * in milliseconds.
 */
#include "backend_praxo/DeviceControls.h"

#include <algorithm>

#include "backend_praxo/CameraDevice.h"
#include "platform/Lock.h"

using camera_controls::kAuto;
using camera_controls::kManual;
using camera_controls::Property;
using camera_controls::Range;
using camera_controls::Result;

namespace {

constexpr int kWhiteBalanceLocked = 0;
constexpr int kWhiteBalanceContinuous = 2;

Range FromCamera(const ValueRange& range) {
    return camera_controls::WholeRange(range.minimum, range.maximum, range.step, range.defaultValue, kManual);
}

// The camera calls report success as exactly 1; every other status becomes Failed.
Result Done(int status) { return status == 1 ? Result::Ok : Result::Failed; }

}  // namespace

// The lease keeps the shared device open for this object's lifetime. m_Device is taken from it, so
// m_Lease must be declared before m_Device in the class.
DeviceControls::DeviceControls() : m_Lease(SharedDevice::Process().Acquire()), m_Device(&m_Lease.Device()) {}

// Borrows the device without taking a lease, so the caller must keep it alive longer than this
// object.
DeviceControls::DeviceControls(CameraDevice& device) : m_Device(&device) {}

bool DeviceControls::HasAutoExposure() {
    // Called for its effect on the flag read next; its return value is the current on/off state,
    // not whether the feature exists.
    Device().GetAutoExposure();
    return Device().m_HasAutoExposure != 0;
}

// Under the team lock, so a range is never read while a team load changes the camera.
Result DeviceControls::RangeOf(Property property, Range& range) {
    CameraDevice& d = Device();
    switch (property) {
    case Property::Brightness:
        // The query comes before the read of its range field, and a failure leaves the caller's
        // range untouched. The cases below follow the same pattern.
        if (d.GetAETargetRange() != 1) return Result::Unsupported;
        range = FromCamera(d.m_AETargetRange);
        return Result::Ok;
    case Property::Contrast:
        if (d.GetContrastRange() != 1) return Result::Unsupported;
        range = FromCamera(d.m_ContrastRange);
        return Result::Ok;
    case Property::Gamma:
        if (d.GetGammaRange() != 1) return Result::Unsupported;
        range = FromCamera(d.m_GammaRange);
        return Result::Ok;
    case Property::Saturation:
        if (d.GetSaturationRange() != 1) return Result::Unsupported;
        range = FromCamera(d.m_SaturationRange);
        return Result::Ok;
    case Property::Sharpness:
        if (d.GetSharpnessRange() != 1) return Result::Unsupported;
        range = FromCamera(d.m_SharpnessRange);
        return Result::Ok;
    case Property::Gain:
        if (d.GetAnaloggainRange() != 1) return Result::Unsupported;
        range = FromCamera(d.m_GainRange);
        return Result::Ok;
    case Property::WhiteBalance:
        // Only a continuous balance can be switched on and locked; the camera offers no
        // colour temperature, so the manual value is always 0.
        d.QueryWhiteBalance();
        if (!d.m_HasAutoWhiteBalance) return Result::Unsupported;
        range = Range{0, 0, 1, 0, kAuto | kManual};
        return Result::Ok;
    case Property::Exposure: {
        if (d.GetExposureRange() != 1) return Result::Unsupported;
        const ValueRange& e = d.m_ExposureRange;
        range = camera_controls::ExposureRange(e.minimum, e.maximum, e.defaultValue,
                                               kManual | (HasAutoExposure() ? kAuto : 0));
        return Result::Ok;
    }
    }
    return Result::Unsupported;
}

Result DeviceControls::GetRange(Property property, Range& range) {
    platform::AutoLock hold(Device().m_TeamLock);
    return RangeOf(property, range);
}

Result DeviceControls::Get(Property property, long& value, long& flags) {
    platform::AutoLock hold(Device().m_TeamLock);
    Range range;
    // A property RangeOf does not know ends here, so the switch below needs no default and value
    // and flags stay unwritten.
    const Result known = RangeOf(property, range);
    if (known != Result::Ok) return known;
    CameraDevice& d = Device();
    flags = kManual;
    switch (property) {
    case Property::Brightness: value = d.GetAETarget(); break;
    case Property::Contrast: value = d.GetContrast(); break;
    case Property::Gamma: value = d.GetGamma(); break;
    case Property::Saturation: value = d.GetSaturation(); break;
    case Property::Sharpness: value = d.GetSharpness(); break;
    case Property::Gain: value = d.GetAnaloggain(); break;
    case Property::WhiteBalance:
        value = 0;
        // Any other state, a failed read included, is reported as manual.
        if (d.GetWhiteBalanceState() == kWhiteBalanceContinuous) flags = kAuto;
        break;
    case Property::Exposure:
        // For example, 125 ms is 1/8 s, which is -3 in log2 seconds.
        value = camera_controls::Log2SecondsOf(d.GetExposure());
        // std::clamp is undefined when the minimum exceeds the maximum, so such a range leaves the
        // value as it is.
        if (range.maximum >= range.minimum) value = std::clamp(value, range.minimum, range.maximum);
        if ((range.flags & kAuto) && d.GetAutoExposure() == 1) flags = kAuto;
        break;
    }
    return Result::Ok;
}

Result DeviceControls::Set(Property property, long value, long flags) {
    platform::AutoLock hold(Device().m_TeamLock);
    Range range;
    const Result known = RangeOf(property, range);
    if (known != Result::Ok) return known;
    // Checked before any write, so a refused request leaves the camera unchanged.
    if (!camera_controls::Acceptable(range, value, flags)) return Result::InvalidArgument;
    CameraDevice& d = Device();
    switch (property) {
    case Property::Brightness: return Done(d.SetAETarget(value));
    case Property::Contrast: return Done(d.SetContrast(value));
    case Property::Gamma: return Done(d.SetGamma(value));
    case Property::Saturation: return Done(d.SetSaturation(value));
    case Property::Sharpness: return Done(d.SetSharpness(static_cast<float>(value)));
    case Property::Gain: return Done(d.SetAnaloggain(value));
    // Taken after the team lock; code that needs both must keep this order, or two threads could
    // deadlock.
    case Property::WhiteBalance: {
        // A one-push balance from a dialog finishes first.
        platform::AutoLock balance(d.m_WhiteBalanceLock);
        return Done(d.SetWhiteBalanceState(flags == kAuto ? kWhiteBalanceContinuous : kWhiteBalanceLocked));
    }
    case Property::Exposure:
        // Auto ignores the value and leaves the stored exposure alone.
        if (flags == kAuto) return Done(d.SetAutoExposure(1));
        // A manual exposure takes the exposure from auto exposure, as the dialogs' box does.
        if ((range.flags & kAuto) && d.GetAutoExposure() == 1 && d.SetAutoExposure(0) != 1) return Result::Failed;
        return Done(d.SetExposure(static_cast<float>(camera_controls::MillisecondsOf(value))));
    }
    return Result::Unsupported;
}

// Goes through the leasing constructor, so creating the controls may open the camera and
// destroying them may close it.
std::unique_ptr<camera_controls::CameraControls> MakeCameraControls() { return std::make_unique<DeviceControls>(); }
