#include "praxo/Description.h"

#include <cstdlib>
#include <sstream>

#include "backend_praxo/praxo_api.h"

namespace praxosim {
namespace {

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

std::string Trim(const std::string& s) {
    const char* space = " \t\r\n";
    size_t first = s.find_first_not_of(space);
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

std::vector<std::string> SplitList(const std::string& value) {
    std::vector<std::string> items;
    std::stringstream in(value);
    std::string item;
    while (std::getline(in, item, ',')) {
        item = Trim(item);
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

bool ParseInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    if (*end != '\0') return false;
    out = static_cast<int>(v);
    return true;
}

bool ParseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return *end == '\0';
}

bool ParseBool(const std::string& s, bool& out) {
    if (s == "yes" || s == "1") return out = true, true;
    if (s == "no" || s == "0") return out = false, true;
    return false;
}

// "2592X1944" (either case of the x) gives the size; the label is kept as written.
bool ParseResolution(const std::string& label, Resolution& out) {
    size_t x = label.find_first_of("xX");
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    if (!ParseInt(label.substr(0, x), w) || !ParseInt(label.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > 65535 || h > 65535) return false;
    out = {label, w, h};
    return true;
}

double KnownSpeedFps(const std::string& text) {
    if (text == "High") return 60;
    if (text == "50HZ") return 50;
    if (text == "60HZ") return 60;
    return 30; // "Normal" and anything unnamed
}

// "Text" or "Text@fps".
bool ParseSpeed(const std::string& item, FrameSpeed& out) {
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
    return r.minimum <= r.maximum && r.step >= 0 && r.defaultValue >= r.minimum && r.defaultValue <= r.maximum &&
           (out = r, true);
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
    if (cam.initialResolution < 0 || cam.initialResolution >= static_cast<int>(cam.resolutions.size())) {
        error = "resolution index out of range";
        return false;
    }
    if (!cam.speeds.empty() && (cam.initialSpeed < 0 || cam.initialSpeed >= static_cast<int>(cam.speeds.size()))) {
        error = "speed index out of range";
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
    std::vector<CameraModel> parsed;
    int declaredCount = -1;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // The built-in camera fills every key a section leaves out; it is parsed lazily
    // so that parsing the built-in text itself does not recurse.
    bool defaultsWanted = text != kDefaultText;
    while (std::getline(in, line)) {
        ++lineNo;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        line = Trim(line);
        if (line.empty()) continue;
        if (line == "[camera]") {
            parsed.push_back(defaultsWanted ? DefaultCamera() : CameraModel{});
            continue;
        }
        size_t eq = line.find('=');
        std::string key = Trim(line.substr(0, eq == std::string::npos ? 0 : eq));
        std::string value = eq == std::string::npos ? "" : Trim(line.substr(eq + 1));
        bool ok = false;
        if (eq == std::string::npos || key.empty()) {
            ok = false;
        } else if (parsed.empty()) {
            ok = key == "cameras" && ParseInt(value, declaredCount) && declaredCount >= 0;
        } else {
            ok = ApplyCameraKey(parsed.back(), key, value);
        }
        if (!ok) {
            error = "line " + std::to_string(lineNo) + ": cannot use \"" + line + "\"";
            return false;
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
