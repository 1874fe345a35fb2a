#pragma once
// The standard controls over this build's adapter: the same adapter calls the settings
// page and the pin's dialog make, so the camera (and a team saved from it) holds what
// either side set last, and the page reads it back when it fills.
#include "backend_praxo/SharedDevice.h"
#include "filter/engine/CameraControls.h"

class CameraDevice;

class DeviceControls : public camera_controls::CameraControls {
public:
    // Holds a share of the open device for as long as the controls live.
    DeviceControls();
    // Over a device the caller keeps open.
    explicit DeviceControls(CameraDevice& device);

    camera_controls::Result GetRange(camera_controls::Property property, camera_controls::Range& range) override;
    camera_controls::Result Get(camera_controls::Property property, long& value, long& flags) override;
    camera_controls::Result Set(camera_controls::Property property, long value, long flags) override;

private:
    CameraDevice& Device() const { return *m_Device; }
    camera_controls::Result RangeOf(camera_controls::Property property, camera_controls::Range& range);
    bool HasAutoExposure();

    SharedDevice::Lease m_Lease;
    CameraDevice* m_Device = nullptr;
};
