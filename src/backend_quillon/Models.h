#pragma once
// Everything the legacy build knows about particular cameras, as data: one row per model
// (its class, start-up settings, how a team's frame speed applies, size corrections, the
// enlarged mode, quirks of the pin dialog) and one row per product identifier (the
// defaults and white balance of the settings dialogs). Cameras without a row of their
// own get the default rows.
#include <cstddef>
#include <optional>
#include <string>

namespace models {

// A camera's model: its name up to, not including, the last "." (the whole name
// without one). Models compare exactly, case included.
std::string ModelOfName(const std::string& cameraName);

enum class ModelClass { Class1000, Class500, Class300, Other };

// SetPixelclock values of the dialogs' "Normal" and "High" radios.
struct FrameSpeeds {
    int normal;
    int high;
};
// The 300-class uses the other models' values: it differs only in the settings page's
// first frame-speed step.
FrameSpeeds SpeedsOf(ModelClass modelClass);

// How a parameter team's stored frame speed reaches the camera: stored values from
// keptLow to keptHigh leave the camera at its own speed, a stored 0 becomes zeroBecomes,
// and every other value becomes otherwise. kAsStored: the stored value itself.
constexpr int kAsStored = -1;
struct TeamSpeedRule {
    int keptLow = 1;   // an empty range: nothing is kept
    int keptHigh = 0;
    int zeroBecomes = kAsStored;
    int otherwise = kAsStored;
};

// Lines and columns the library reports more than the camera delivers.
struct SizeCorrection {
    int width = 0;
    int height = 0;
};

// An extra resolution entry the camera streams by resizing its index-0 frames.
struct EnlargedMode {
    int index;
    int width;
    int height;
    const char* label;
    std::size_t FrameBytes() const { return std::size_t(width) * std::size_t(height) * 3; }
};

// What the pin dialog does differently for a model.
struct ModelQuirks {
    bool noImageControls = false;        // no gamma, contrast, monochrome or target controls
    bool keepsExposureOnSpeed = false;   // the frame-speed radios keep the exposure time
};

struct ModelRow {
    const char* model;  // null in the default row
    ModelClass modelClass;
    int startGain;   // the gain applied when no team was saved; kOwnGain: the camera's own
    int startClock;  // the pixel clock applied when no team was saved
    TeamSpeedRule teamSpeed;
    SizeCorrection size;
    const EnlargedMode* enlarged;  // null: none
    ModelQuirks quirks;
};
constexpr int kOwnGain = -1;

// The model's row, or the default row.
const ModelRow& ModelOf(const std::string& model);

// The frame speed a team's stored value applies on this model; none: the camera keeps its own.
std::optional<int> TeamFrameSpeed(const ModelRow& row, int stored);

// The settings a dialog's "Default" restores.
struct ProductDefaults {
    int target;
    int gain;
    int contrast;
    int saturation;
    int gamma;
};

struct ProductRow {
    int product;  // 0 in the default row
    ProductDefaults defaults;
    bool locksWhiteBalance;  // "Lock WhiteBalance" instead of the "White Balance" button
    bool secondBalance;      // a successful balance is followed by one more without a frame
    bool balanceAtStart;     // the pin dialog balances when streaming starts
};

// The product's row (CameraDevice::DeviceProduct), or the default row.
const ProductRow& ProductOf(int product);

}  // namespace models
