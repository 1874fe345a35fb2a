#pragma once
// What the legacy settings dialogs know about cameras, as tables: the model classes and
// their frame-speed values, the models with rules of their own, and the products whose
// defaults and white balance differ. A model is the camera name up to its last "."
// (CameraDevice::ModelName), compared exactly, case included.
#include <string>

namespace settings_quillon {

enum class ModelClass { Class1000, Class500, Class300, Other };

ModelClass ClassOfModel(const std::string& model);

// SetPixelclock values of the "Normal" and "High" radios. The 300-class uses the other
// models' values: it differs only in the settings page's first frame-speed step.
struct FrameSpeeds {
    int normal;
    int high;
};
FrameSpeeds FrameSpeedsOf(ModelClass modelClass);

// Models the pin dialog treats on their own.
struct ModelQuirks {
    bool noImageControls = false;        // no gamma, contrast, monochrome or target controls
    bool keepsExposureOnSpeed = false;   // the frame-speed radios keep the exposure time
};
ModelQuirks QuirksOfModel(const std::string& model);

// The defaults the dialogs restore by product.
struct ProductDefaults {
    int target;
    int gain;
    int contrast;
    int saturation;
    int gamma;
};
ProductDefaults DefaultsOfProduct(int product);

// Products whose white balance is a lock ("Lock WhiteBalance") instead of a button.
bool LocksWhiteBalance(int product);
// The product whose successful balance is followed by a second calculation without a frame.
constexpr int kSecondBalanceProduct = 10498;
// The product the pin dialog balances at stream start.
constexpr int kBalanceAtStartProduct = 30084;

}  // namespace settings_quillon
