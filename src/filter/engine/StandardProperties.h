#pragma once
// Which camera control a host means by a property of the two standard sets. The ids are
// the numbers both faces use: the DirectShow interfaces (IAMVideoProcAmp,
// IAMCameraControl) and the kernel-streaming property sets a Media Foundation client
// sends through IKsControl number their properties alike, so one table serves both.
#include "filter/engine/CameraControls.h"

namespace camera_controls {

enum class StandardSet { VideoProcAmp, CameraControl };

// The ids this build maps; every other id of either set is unsupported.
namespace standard_id {
constexpr long kBrightness = 0;
constexpr long kContrast = 1;
constexpr long kSaturation = 3;
constexpr long kSharpness = 4;
constexpr long kGamma = 5;
constexpr long kWhiteBalance = 7;
constexpr long kGain = 9;
constexpr long kExposure = 4;  // of the camera-control set
}  // namespace standard_id

// The camera control behind `id` of `set`; false for an id this build does not map.
bool StandardProperty(StandardSet set, long id, Property& property);

}  // namespace camera_controls
