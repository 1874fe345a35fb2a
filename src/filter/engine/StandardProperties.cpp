/*
 * Turns a set and id pair into the filter's own property by a linear search of one constant table,
 * so a new row is all another control needs here.
 */
#include "filter/engine/StandardProperties.h"

namespace camera_controls {

namespace {

struct Mapping {
    StandardSet set;
    long id;
    Property property;
};

// The set is part of the key because ids repeat across sets: 4 is Sharpness under VideoProcAmp but
// Exposure under CameraControl.
constexpr Mapping kMappings[] = {
    {StandardSet::VideoProcAmp, standard_id::kBrightness, Property::Brightness},
    {StandardSet::VideoProcAmp, standard_id::kContrast, Property::Contrast},
    {StandardSet::VideoProcAmp, standard_id::kSaturation, Property::Saturation},
    {StandardSet::VideoProcAmp, standard_id::kSharpness, Property::Sharpness},
    {StandardSet::VideoProcAmp, standard_id::kGamma, Property::Gamma},
    {StandardSet::VideoProcAmp, standard_id::kWhiteBalance, Property::WhiteBalance},
    {StandardSet::VideoProcAmp, standard_id::kGain, Property::Gain},
    {StandardSet::CameraControl, standard_id::kExposure, Property::Exposure},
};

}  // namespace

bool StandardProperty(StandardSet set, long id, Property& property) {
    for (const Mapping& mapping : kMappings) {
        if (mapping.set == set && mapping.id == id) {
            property = mapping.property;
            return true;
        }
    }
    // On a miss `property` keeps whatever the caller had in it.
    return false;
}

}  // namespace camera_controls
