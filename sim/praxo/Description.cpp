#include "praxo/Description.h"

#include <cstdint>
#include <sstream>

#include "backend_praxo/praxo_api.h"
#include "common/DescriptionText.h"

namespace praxosim {
namespace {

// Also the source of the defaults: DefaultCamera parses it, and sections of other descriptions
// start from the result. It must parse and hold a [camera] section, or the at(0) there throws. Its
// own section starts from a bare CameraModel, so a key missing here takes the struct's
// initialiser, as the sample depth does with 8.
const char kDefaultText[] =
    "# One camera with every feature.\n"
    "cameras = 1\n"
    "[camera]\n"
    "name = NX7-CAM.0012345\n"
    "product = 0xEC03\n"
    "resolutions = 2592X1944, 1920X1080, 1280X720, 640X480\n"
    "resolution = 0\n"
    "speeds = High, Normal\n"
    "speed = 0\n"
    "auto_exposure = yes\n"
    "white_balance = continuous\n"
    "flat_field = yes\n"
    "monochrome = yes\n"
    "gain = 1 16 0.1 1\n"
    "exposure = 0.1 1000 0.1 20\n"
    "ae_target = 16 240 1 120\n"
    "black_level = 0 255 1 0\n"
    "sharpness = 0 100 1 0\n"
    "gamma = 10 300 1 100\n"
    "contrast = 0 200 1 100\n"
    "channel_gain = 1 255 1 64\n"
    "saturation = 0 200 1 100\n";

// Ties a key to a property id. The id is used directly as the index into CameraModel::properties,
// so it has to stay below kPropertySlots (14).
struct PropertyKey {
    const char* key;
    int id;
};

const PropertyKey kPropertyKeys[] = {
    {"gain", PRAXO_PROP_GAIN},           {"exposure", PRAXO_PROP_EXPOSURE},
    {"ae_target", PRAXO_PROP_AE_TARGET}, {"black_level", PRAXO_PROP_BLACK_LEVEL},
    {"sharpness", PRAXO_PROP_SHARPNESS}, {"gamma", PRAXO_PROP_GAMMA},
    {"contrast", PRAXO_PROP_CONTRAST},   {"channel_gain", PRAXO_PROP_CHANNEL_GAIN},
    {"saturation", PRAXO_PROP_SATURATION},
};

using simcommon::ParseBool;
using simcommon::ParseDouble;
using simcommon::SplitList;
using simcommon::Trim;

// A number wider than an int keeps its low bits, as it always has here.
bool ParseInt(const std::string& s, int& out) {
    long v = 0;
    if (!simcommon::ParseLong(s, v)) return false;
    out = static_cast<int>(v);
    return true;
}

// The bound 65535 matches the uint16_t width and height that a delivered frame carries.
bool ParseResolution(const std::string& label, Resolution& out) {
    return simcommon::ParseResolution(label, ParseInt, 65535, out);
}

// Rate for a speed written without "@fps". The match is exact, so "high" gets 30, not 60.
double KnownSpeedFps(const std::string& text) {
    if (text == "High") return 60;
    if (text == "50HZ") return 50;
    if (text == "60HZ") return 60;
    return 30; // "Normal" and anything unnamed
}

// "Text" or "Text@fps".
bool ParseSpeed(const std::string& item, FrameSpeed& out) {
    // The last '@' splits the item, so the text may hold one itself: "A@B@25" gives "A@B" at 25
    // fps. A rate of 0 or less is refused, and so is an item with nothing before the '@'.
    size_t at = item.rfind('@');
    if (at == std::string::npos) {
        out = {item, KnownSpeedFps(item)};
        return true;
    }
    double fps = 0;
    if (!ParseDouble(Trim(item.substr(at + 1)), fps) || fps <= 0) return false;
    out = {Trim(item.substr(0, at)), fps};
    return !out.text.empty();
}

// The numbers are minimum, maximum, step and default: "1 16 0.1 1" runs from 1 to 16 in steps of
// 0.1 and starts at 1. Whether they make sense together is left to CheckCamera, because
// faulty_ranges may follow later in the section.
bool ParseRange(const std::string& value, PropertyRange& out) {
    if (value == "none") {
        out = PropertyRange{};
        return true;
    }
    std::istringstream in(value);
    PropertyRange r;
    r.present = true;
    if (!(in >> r.minimum >> r.maximum >> r.step >> r.defaultValue)) return false;
    std::string rest;
    if (in >> rest) return false;
    out = r;
    return true;
}

// A sane range: minimum up to maximum, a step not below 0, the default inside.
bool SaneRange(const PropertyRange& r) {
    return !r.present ||
           (r.minimum <= r.maximum && r.step >= 0 && r.defaultValue >= r.minimum && r.defaultValue <= r.maximum);
}

// "W H, W H, ...": any integers, as a faulty camera may report them.
bool ParseSizes(const std::string& value, std::vector<CameraModel::Size>& out) {
    out.clear();
    for (const std::string& item : SplitList(value)) {
        std::istringstream in(item);
        long w = 0, h = 0;
        std::string rest;
        if (!(in >> w >> h) || (in >> rest)) return false;
        // Checked before the casts below, which would change a number too wide for an int.
        if (w < INT32_MIN || w > INT32_MAX || h < INT32_MIN || h > INT32_MAX) return false;
        out.push_back({static_cast<int>(w), static_cast<int>(h)});
    }
    return !out.empty();
}

// "headerLength width height", each 0..65535 (the record's fields are 16 bits).
bool ParseFrameRecord(const std::string& value, CameraModel& cam) {
    std::istringstream in(value);
    long v[3] = {};
    std::string rest;
    if (!(in >> v[0] >> v[1] >> v[2]) || (in >> rest)) return false;
    // All three are checked before the model is touched, so a refused record sets none of its
    // fields.
    for (long x : v) {
        if (x < 0 || x > 65535) return false;
    }
    cam.frameRecordGiven = true;
    cam.recordHeaderLength = static_cast<int>(v[0]);
    cam.recordWidth = static_cast<int>(v[1]);
    cam.recordHeight = static_cast<int>(v[2]);
    return true;
}

bool ParseWhiteBalance(const std::string& s, int& out) {
    if (s == "none" || s == "0") return out = 0, true;
    if (s == "onepush" || s == "1") return out = 1, true;
    if (s == "continuous" || s == "2") return out = 2, true;
    return false;
}

CameraModel DefaultCamera() {
    std::vector<CameraModel> cams;
    std::string error;
    ParseDescription(kDefaultText, cams, error);
    return cams.at(0);
}

bool ApplyCameraKey(CameraModel& cam, const std::string& key, const std::string& value) {
    for (const PropertyKey& p : kPropertyKeys) {
        if (key == p.key) return ParseRange(value, cam.properties[p.id]);
    }
    if (key == "name") return cam.name = value, !value.empty();
    if (key == "product") return ParseInt(value, cam.product);
    if (key == "resolution") return ParseInt(value, cam.initialResolution);
    if (key == "speed") return ParseInt(value, cam.initialSpeed);
    if (key == "sample_depth") return ParseInt(value, cam.initialDepth);
    if (key == "auto_exposure") return ParseBool(value, cam.autoExposure);
    if (key == "flat_field") return ParseBool(value, cam.flatField);
    if (key == "monochrome") return ParseBool(value, cam.monochrome);
    if (key == "white_balance") return ParseWhiteBalance(value, cam.whiteBalance);
    if (key == "faulty_ranges") return ParseBool(value, cam.faultyRanges);
    if (key == "reported_sizes") return ParseSizes(value, cam.reportedSizes);
    if (key == "frame_record") return ParseFrameRecord(value, cam);
    if (key == "header_length") return ParseInt(value, cam.headerLength) && cam.headerLength >= 0 && cam.headerLength <= 65535;
    if (key == "resolutions") {
        cam.resolutions.clear();
        for (const std::string& item : SplitList(value)) {
            Resolution r;
            if (!ParseResolution(item, r)) return false;
            cam.resolutions.push_back(r);
        }
        return !cam.resolutions.empty();
    }
    if (key == "speeds") {
        cam.speeds.clear();
        if (value == "none") return true;
        for (const std::string& item : SplitList(value)) {
            FrameSpeed s;
            if (!ParseSpeed(item, s)) return false;
            cam.speeds.push_back(s);
        }
        return true;
    }
    return false;
}

bool CheckCamera(const CameraModel& cam, std::string& error) {
    // With no resolutions the size is 0, so even index 0 fails here. Camera::CurrentResolution
    // indexes the list without a check of its own.
    if (cam.initialResolution < 0 || cam.initialResolution >= static_cast<int>(cam.resolutions.size())) {
        error = "resolution index out of range";
        return false;
    }
    if (!cam.speeds.empty() && (cam.initialSpeed < 0 || cam.initialSpeed >= static_cast<int>(cam.speeds.size()))) {
        error = "speed index out of range";
        return false;
    }
    // A faulty camera (`faulty_ranges = yes`) reports its ranges as they are given.
    for (const PropertyRange& r : cam.properties) {
        if (!cam.faultyRanges && !SaneRange(r)) {
            error = "range upside down, with a negative step or the default outside";
            return false;
        }
    }
    if (!cam.reportedSizes.empty() && cam.reportedSizes.size() != cam.resolutions.size()) {
        error = "reported_sizes needs one size per resolution";
        return false;
    }
    if (cam.initialDepth < 8 || cam.initialDepth > 12) {
        error = "sample depth out of range";
        return false;
    }
    return true;
}

} // namespace

const char* DefaultDescriptionText() { return kDefaultText; }

bool ParseDescription(const std::string& text, std::vector<CameraModel>& cameras, std::string& error) {
    const simcommon::DescriptionLines lines = simcommon::ReadDescriptionLines(text);
    auto refuse = [&](const simcommon::DescriptionLine& line) {
        error = "line " + std::to_string(line.number) + ": cannot use \"" + line.text + "\"";
        return false;
    };
    // -1 stands for no count given. A negative count in the text is refused below, so the two
    // cannot be confused.
    int declaredCount = -1;
    for (const simcommon::DescriptionLine& line : lines.head) {
        if (!line.pair || line.key != "cameras" || !ParseInt(line.value, declaredCount) || declaredCount < 0) {
            return refuse(line);
        }
    }
    std::vector<CameraModel> parsed;
    // The built-in camera fills every key a section leaves out; it is parsed lazily
    // so that parsing the built-in text itself does not recurse.
    const bool defaultsWanted = text != kDefaultText;
    for (const std::vector<simcommon::DescriptionLine>& section : lines.sections) {
        // A section holding only a name is therefore complete, with the built-in resolutions,
        // speeds and ranges.
        parsed.push_back(defaultsWanted ? DefaultCamera() : CameraModel{});
        for (const simcommon::DescriptionLine& line : section) {
            if (!line.pair || line.key.empty() || !ApplyCameraKey(parsed.back(), line.key, line.value)) {
                return refuse(line);
            }
        }
    }
    if (declaredCount >= 0 && declaredCount != static_cast<int>(parsed.size())) {
        error = "cameras = " + std::to_string(declaredCount) + " but " + std::to_string(parsed.size()) +
                " [camera] sections";
        return false;
    }
    for (const CameraModel& cam : parsed) {
        if (!CheckCamera(cam, error)) return false;
    }
    cameras = std::move(parsed);
    return true;
}

} // namespace praxosim
