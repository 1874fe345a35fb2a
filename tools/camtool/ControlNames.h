#pragma once
// The standard camera properties by the names a person types: the DirectShow property
// names without their interface prefix (VideoProcAmp_Brightness is "brightness"), and
// the judgement of a requested value against the range the filter reports. Plain data,
// so the rules are tested natively; the DirectShow side only reads and writes.
#include <string>
#include <vector>

namespace camtool {

enum class ControlFamily { VideoProcAmp, CameraControl };

struct ControlName {
    const char* name;          // lower case, as listed and typed
    ControlFamily family;
    long id;                   // VideoProcAmpProperty or CameraControlProperty
};

// Both interfaces' properties in their interfaces' order, video first.
const std::vector<ControlName>& AllControls();
// Case-insensitive; the full DirectShow name (CameraControl_Exposure) is taken as well.
const ControlName* FindControl(const std::string& name);
const char* FamilyName(ControlFamily family);   // "IAMVideoProcAmp", "IAMCameraControl"

// The flag bits both interfaces share (VideoProcAmp_Flags_* and CameraControl_Flags_*).
constexpr long kAutoFlag = 1;
constexpr long kManualFlag = 2;

struct ControlRequest {
    const ControlName* control = nullptr;
    bool automatic = false;    // "auto": the camera's own control, value left as it is
    long value = 0;            // otherwise this value, manual
};

// "brightness=120", "exposure=auto"; adds it to requests, or says what is wrong (a name
// that is no property, a value that is no whole number, a property given twice).
std::string AddControlRequest(const std::string& text, std::vector<ControlRequest>& requests);

struct ControlRange {
    long minimum = 0, maximum = 0, step = 0, defaultValue = 0;
    long flags = 0;            // which of kAutoFlag and kManualFlag the property offers
};

// Empty when the property takes the request, else why not, with the range it takes.
std::string RefusalReason(const ControlRequest& request, const ControlRange& range);

} // namespace camtool
