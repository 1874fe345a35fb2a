/*
 * Turns what a person types after --set into requests, and judges those requests against the range
 * a property reports. One constant table of properties is the base: a lookup returns a pointer
 * into it, and each request made here carries such a pointer. Errors come back as text, with an
 * empty string for success, and no device is touched. The wording of a request is checked when it
 * is parsed, its value only later, when a ControlRange is at hand.
 */
#include "camtool/ControlNames.h"

#include <cerrno>
#include <cstdlib>

namespace camtool {
namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

const char* Prefix(ControlFamily family) {
    return family == ControlFamily::VideoProcAmp ? "videoprocamp_" : "cameracontrol_";
}

// strtol has to use up the whole text: "-5" passes, "12a" and "1.5" do not. On failure value keeps
// what it had.
bool ParseWhole(const std::string& text, long& value) {
    // strtol skips leading blanks by itself, so without this " 5" would pass.
    if (text.empty() || text.find_first_of(" \t") != std::string::npos)
        return false;
    // strtol reports overflow through errno and never clears it, so an old code would look like a
    // failure.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno || end == text.c_str() || *end)
        return false;
    value = v;
    return true;
}

std::string RangeText(const ControlRange& range) {
    return std::to_string(range.minimum) + " to " + std::to_string(range.maximum) + " in steps of " +
           std::to_string(range.step);
}

} // namespace

// Built on the first call and constant afterwards, so the pointers FindControl hands out stay
// valid.
const std::vector<ControlName>& AllControls() {
    using F = ControlFamily;
    // The ids are the interfaces' enumerations, in their order.
    static const std::vector<ControlName> kControls = {
        {"brightness", F::VideoProcAmp, 0}, {"contrast", F::VideoProcAmp, 1},
        {"hue", F::VideoProcAmp, 2},        {"saturation", F::VideoProcAmp, 3},
        {"sharpness", F::VideoProcAmp, 4},  {"gamma", F::VideoProcAmp, 5},
        {"colorenable", F::VideoProcAmp, 6}, {"whitebalance", F::VideoProcAmp, 7},
        {"backlightcompensation", F::VideoProcAmp, 8}, {"gain", F::VideoProcAmp, 9},
        {"pan", F::CameraControl, 0},       {"tilt", F::CameraControl, 1},
        {"roll", F::CameraControl, 2},      {"zoom", F::CameraControl, 3},
        {"exposure", F::CameraControl, 4},  {"iris", F::CameraControl, 5},
        {"focus", F::CameraControl, 6},
    };
    return kControls;
}

const ControlName* FindControl(const std::string& name) {
    const std::string wanted = Lower(name);
    // The prefix must belong to the property's own family: "cameracontrol_brightness" finds
    // nothing.
    for (const ControlName& c : AllControls())
        if (wanted == c.name || wanted == Prefix(c.family) + std::string(c.name))
            return &c;
    return nullptr;
}

const char* FamilyName(ControlFamily family) {
    return family == ControlFamily::VideoProcAmp ? "IAMVideoProcAmp" : "IAMCameraControl";
}

std::string AddControlRequest(const std::string& text, std::vector<ControlRequest>& requests) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos)
        return "--set wants NAME=VALUE or NAME=auto such as brightness=120, not '" + text + "'";
    const std::string name = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    ControlRequest request;
    request.control = FindControl(name);
    if (!request.control) {
        std::string known;
        for (const ControlName& c : AllControls())
            known += std::string(known.empty() ? "" : ", ") + c.name;
        return "--set: '" + name + "' is no camera property; the properties are " + known;
    }
    if (Lower(value) == "auto")
        request.automatic = true;
    else if (!ParseWhole(value, request.value))
        return "--set " + std::string(request.control->name) + " wants a whole number or 'auto', not '" + value + "'";
    // Comparing pointers is enough, since "exposure" and "CameraControl_Exposure" lead to the same
    // table entry.
    for (const ControlRequest& earlier : requests)
        if (earlier.control == request.control)
            return "--set names " + std::string(request.control->name) + " twice";
    requests.push_back(request);
    return {};
}

// Steps count from the minimum, not from 0: a range of -10 to 10 in steps of 4 takes -6, since -6
// + 10 = 4, but refuses -4, since 6 % 4 = 2.
std::string RefusalReason(const ControlRequest& request, const ControlRange& range) {
    const std::string name = request.control->name;
    if (request.automatic) {
        if (!(range.flags & kAutoFlag))
            return name + " has no automatic mode; it takes " + RangeText(range);
        return {};
    }
    const std::string asked = name + "=" + std::to_string(request.value);
    if (!(range.flags & kManualFlag))
        return name + " is automatic only; it takes 'auto', not " + std::to_string(request.value);
    if (request.value < range.minimum || request.value > range.maximum)
        return asked + " is out of range: " + name + " takes " + RangeText(range);
    // A step of 0 or 1 lets every value of the range through.
    if (range.step > 1 && (request.value - range.minimum) % range.step != 0)
        return asked + " is between steps: " + name + " takes " + RangeText(range);
    return {};
}

} // namespace camtool
