/*
 * Runs the shared KS cases against the Praxo simulator. A camera described as text goes in through
 * ResetWorld, and the checks then read the simulator's settings and call log. The file keeps no
 * state of its own, so what the readers return depends on the last UseCamera and ClearCallLog.
 */
#include "KsWorld.h"

#include <string>

#include "TestSupport.h"
#include "praxo/praxo_sim.h"

namespace ks_world {

using camera_controls::Property;

namespace {

const char* const kCamera =
    "cameras = 1\n[camera]\nname = NX7-CAM.0012345\nresolutions = 640X480\nauto_exposure = yes\n"
    "white_balance = continuous\ngain = 1 16 0.1 1\nexposure = 0.1 1000 0.1 20\nae_target = 16 240 1 120\n"
    "sharpness = 0 100 1 10\ngamma = 10 300 1 100\ncontrast = 0 200 1 100\nsaturation = 0 200 1 100\n";
// Must agree with Lacking(): the two properties set to none here are the two it returns.
const char* const kLackingCamera =
    "cameras = 1\n[camera]\nname = NX7-CAM.0012345\nresolutions = 640X480\nauto_exposure = no\n"
    "white_balance = none\nsharpness = none\n";

// The simulator keeps properties 1000 above the capabilities; -1: no value to read.
int SettingOf(Property property) {
    switch (property) {
    // Brightness has no setting of its own here, so the AE target stands for it.
    case Property::Brightness: return 1000 + PRAXO_PROP_AE_TARGET;
    case Property::Contrast: return 1000 + PRAXO_PROP_CONTRAST;
    case Property::Gamma: return 1000 + PRAXO_PROP_GAMMA;
    case Property::Saturation: return 1000 + PRAXO_PROP_SATURATION;
    case Property::Sharpness: return 1000 + PRAXO_PROP_SHARPNESS;
    case Property::Gain: return 1000 + PRAXO_PROP_GAIN;
    case Property::Exposure: return 1000 + PRAXO_PROP_EXPOSURE;
    case Property::WhiteBalance: return -1;
    }
    return -1;
}

}  // namespace

void UseCamera(bool lacking) { ResetWorld(lacking ? kLackingCamera : kCamera); }

std::vector<Property> Lacking() { return {Property::Sharpness, Property::WhiteBalance}; }

int CameraWrites() {
    int writes = 0;
    for (const std::string& call : CallLog())
        if (call.find("_SetValue") != std::string::npos) ++writes;
    return writes;
}

void ClearCallLog() { PraxoSim_ClearCallLog(); }

bool HasCameraValue(Property property) { return SettingOf(property) >= 0; }

// Ask HasCameraValue first: for white balance the setting number passed on would be -1.
double CameraValue(Property property) { return PraxoSim_ReadSetting(SettingOf(property), 0); }

bool AutoExposureOn() {
    // Both are read at the capability number itself, without the 1000 that SettingOf adds.
    return PraxoSim_ReadSetting(PRAXO_CAPA_AUTO_EXPOSURE, 0) == 1 && PraxoSim_ReadSetting(PRAXO_CAPA_WHITE_BALANCE, 0) == 2;
}

}  // namespace ks_world
