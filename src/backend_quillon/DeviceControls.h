#pragma once
// The standard controls over this build's adapter: the same adapter calls the settings
// page and the pin's dialog make, so the camera (and a team saved from it) holds what
// either side set last, and the page reads it back when it fills.
#include "filter/engine/CameraControls.h"

class CameraDevice;

class DeviceControls : public camera_controls::CameraControls {
public:
    // Over the process's adapter.
    DeviceControls();
    explicit DeviceControls(CameraDevice& device);

    camera_controls::Result GetRange(camera_controls::Property property, camera_controls::Range& range) override;
    camera_controls::Result Get(camera_controls::Property property, long& value, long& flags) override;
    camera_controls::Result Set(camera_controls::Property property, long value, long flags) override;

private:
    camera_controls::Result RangeOf(camera_controls::Property property, camera_controls::Range& range);

    CameraDevice& m_Device;
};
