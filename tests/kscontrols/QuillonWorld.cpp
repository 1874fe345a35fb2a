#include "KsWorld.h"

#include <string>

#include "TestSupport.h"
#include "backend_quillon/CameraDevice.h"
#include "quillon/quillon_sim.h"

namespace ks_world {

using camera_controls::Property;

namespace {

const char* const kCamera = "cameras = 1\n[camera]\nmodel = PVM500\nresolutions = 640X480\n";
// A grey camera: no saturation (nor channel gains).
const char* const kLackingCamera = "cameras = 1\n[camera]\nmodel = Monoline\nresolutions = 640X512\n";

// How the simulator names a property's setting; null: no value to read.
const char* SettingOf(Property property) {
    switch (property) {
    case Property::Brightness: return "AETarget";
    case Property::Contrast: return "Contrast";
    case Property::Gamma: return "Gamma";
    case Property::Saturation: return "Saturation";
    case Property::Gain: return "Analoggain";
    case Property::Exposure: return "Exposure";
    case Property::Sharpness:
    case Property::WhiteBalance: return nullptr;
    }
    return nullptr;
}

}  // namespace

// The process's adapter on the first camera, as the engine of a filter leaves it.
void UseCamera(bool lacking) {
    ResetWorld(lacking ? kLackingCamera : kCamera);
    CameraDevice& device = CameraDevice::Instance();
    device.SetName(device.DeviceName(0));
    QuillonSim_ClearCallLog();
}

std::vector<Property> Lacking() { return {Property::Saturation, Property::Sharpness, Property::WhiteBalance}; }

int CameraWrites() {
    int writes = 0;
    for (const std::string& call : CallLog())
        if (call.rfind("Set", 0) == 0 || call.rfind("Calc", 0) == 0) ++writes;
    return writes;
}

void ClearCallLog() { QuillonSim_ClearCallLog(); }

bool HasCameraValue(Property property) { return SettingOf(property) != nullptr; }

double CameraValue(Property property) { return QuillonSim_ReadSetting(SettingOf(property)); }

// This camera has no white balance to switch.
bool AutoExposureOn() { return QuillonSim_ReadSetting("AutoExposure") == 1; }

}  // namespace ks_world
