#pragma once
// The simulated camera one test program runs against: each backend's program links one
// world, and the KS cases in KsPropertyTest.cpp run over it.
#include <vector>

#include "filter/engine/CameraControls.h"

namespace ks_world {

// A fresh simulator with a camera that has every property its library maps, or
// (lacking) one without some of them; call while no controls are alive.
void UseCamera(bool lacking);
// The properties the lacking camera does not have.
std::vector<camera_controls::Property> Lacking();
// The setter calls the simulator logged since ClearCallLog.
int CameraWrites();
void ClearCallLog();
// What the camera holds for a property, where the simulator can read it back.
bool HasCameraValue(camera_controls::Property property);
double CameraValue(camera_controls::Property property);
// Auto exposure and continuous white balance, as the simulator holds them.
bool AutoExposureOn();

}  // namespace ks_world
