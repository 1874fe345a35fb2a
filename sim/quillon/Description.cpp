/*
 * Turns a description text into simulated cameras by laying the text's own keys over a built-in
 * catalogue entry. ParseDescription checks the line shapes first, then takes the [camera] sections
 * in turn: FromCatalogue fills a fresh CameraModel, ApplyLines sends the section's keys through
 * ApplyKey, and the checks that need several fields run last. Catalogue entries are written in the
 * same key = value text, so both layers go through one parser. Keys apply in order and a later one
 * wins.
 */
#include "quillon/Description.h"

#include <set>
#include <sstream>

namespace quillonsim {
namespace {

// Gives one camera named PVM500.0A1B2C: there is no name line, so ParseDescription joins the model
// and the catalogue's serial.
const char kDefaultText[] =
    "# One colour camera with every feature.\n"
    "cameras = 1\n"
    "[camera]\n"
    "model = PVM500\n";

// Frame rates per pixel clock 0..3 of the three speed classes: the panels' "Normal"
// value of each class gives 30 (15 on the large sensors) and "High" more.
#define RATES_1000 "clock_rates = 40, 30, 25, 15\npixelclock = 0 3 3\n"
// The third pixelclock number is the start value and picks a rate by its distance from the
// minimum: here clock 2 starts at 30 frames per second, while RATES_1000 starts at clock 3 and so
// at 15.
#define RATES_500 "clock_rates = 60, 45, 30, 20\npixelclock = 0 3 2\n"
#define RATES_OTHER "clock_rates = 60, 30, 20, 15\npixelclock = 0 3 1\n"
// The small-sensor family: a low AE target and soft picture settings by default.
#define SMALL_SENSOR "ae_target = 0 255 9\ngamma = 1 100 28\ncontrast = 0 63 8\nsaturation = 0 63 8\n"

struct CatalogueEntry {
    const char* model;
    const char* text; // keys applied over the defaults of CameraModel
};

const CatalogueEntry kCatalogue[] = {
    {"PVM500", "serial = 0A1B2C\nproduct = 20500\nresolutions = 2592X1944, 1920X1080, 1280X960, 640X480\n" RATES_500},
    {"PVM120", "serial = 1A0120\nproduct = 30084\nresolutions = 1280X960, 640X480\nblack_level = none\n" SMALL_SENSOR RATES_OTHER},
    {"PVM130", "serial = 1A0130\nproduct = 30085\nresolutions = 1280X1024, 640X512\nblack_level = none\n" SMALL_SENSOR RATES_OTHER},
    {"PVM131", "serial = 1A0131\nproduct = 30088\nresolutions = 1280X1024, 640X512\nblack_level = none\n" SMALL_SENSOR RATES_OTHER},
    {"PVM300", "serial = 1A0300\nproduct = 20300\nresolutions = 2048X1536, 1024X768\n" RATES_OTHER},
    {"PVM1000", "serial = 1A1000\nproduct = 21000\nresolutions = 3664X2748, 1832X1374, 916X686\n" RATES_1000},
    {"KELDA-N120",
     "serial = 2B0120\nproduct = 10497\nresolutions = 1280X960, 640X480\nblack_level = none\n"
     "white_balance_lock = yes\n" SMALL_SENSOR "saturation = 0 63 28\n" RATES_OTHER},
    {"KELDA-N130", "serial = 2B0130\nproduct = 10498\nresolutions = 1280X1024, 640X512\nblack_level = none\n" SMALL_SENSOR RATES_OTHER},
    {"KELDA-N131",
     "serial = 2B0131\nproduct = 10753\nresolutions = 1280X1024, 640X512\nblack_level = none\n"
     "white_balance_lock = yes\n" SMALL_SENSOR RATES_OTHER},
    {"KELDA-N300", "serial = 2B0300\nproduct = 40300\nresolutions = 2048X1536, 1024X768\n" RATES_OTHER},
    {"KELDA-N500", "serial = 2B0500\nproduct = 40500\nresolutions = 2592X1944, 1920X1080, 1280X960, 640X480\n" RATES_500},
    {"KELDA-N1000", "serial = 2B1000\nproduct = 41000\nresolutions = 3664X2748, 1832X1374, 916X686\n" RATES_1000},
    {"VividarII.200", "serial = 0B17\nproduct = 50200\nresolutions = 2048X1536, 1024X768\n"},
    {"VividarII.500", "serial = 0C22\nproduct = 50500\nresolutions = 2592X1944, 1280X960, 640X480\n" RATES_OTHER},
    {"Lumiscan500", "serial = 0042\nproduct = 60500\nresolutions = 2592X1944, 1280X960\n"},
    {"Corvo Mini", "serial =\nproduct = 70100\nresolutions = 640X480, 320X240\nresume = no\n"},
    {"Fleetscan", "serial = 7F01\nproduct = 80100\nresolutions = 1920X1080, 1280X720, 640X480\nmonochrome = no\nresume = no\n"},
    {"Monoline",
     "serial = 5D01\nproduct = 90100\nresolutions = 1280X1024, 640X512\ncolour = no\nmonochrome = no\n"
     "channel_gain = none\nsaturation = none\n"},
};

const char kDefaultModel[] = "PVM500";

using simcommon::ParseBool;
using simcommon::ParseDouble;
using simcommon::SplitList;
using simcommon::Trim;

std::vector<std::string> Words(const std::string& value) {
    std::vector<std::string> words;
    std::istringstream in(value);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// Goes through long because that can be wider than int: 3000000000 may parse as a long but is
// refused here. On failure out keeps its old value.
bool ParseInt(const std::string& s, int& out) {
    long v = 0;
    if (!simcommon::ParseLong(s, v) || v < -2147483647L || v > 2147483647L) return false;
    out = static_cast<int>(v);
    return true;
}

bool ParseResolution(const std::string& label, Resolution& out) {
    return simcommon::ParseResolution(label, ParseInt, 8192, out);
}

// "min max third [initial]" or "none"; the initial value is the third when left out.
bool ParseIntRange(const std::string& value, IntRange& out) {
    if (value == "none") {
        // The old numbers stay; the range checks in ParseDescription skip a setting that is not
        // present.
        out.present = false;
        return true;
    }
    std::vector<std::string> w = Words(value);
    if (w.size() != 3 && w.size() != 4) return false;
    // A local, so a bad word leaves out as it was. It starts with present = true, which is how a
    // later line brings back a setting that the catalogue set to none.
    IntRange r;
    if (!ParseInt(w[0], r.minimum) || !ParseInt(w[1], r.maximum) || !ParseInt(w[2], r.third)) return false;
    // 0 255 9 starts at 9, while 0 255 9 20 reports 9 but starts at 20. The order of the numbers
    // is not tested yet, because a faulty_ranges line may still follow.
    r.initial = r.third;
    if (w.size() == 4 && !ParseInt(w[3], r.initial)) return false;
    out = r;
    return true;
}

// Takes minimum, maximum, step and start, for example 0.1 2000 0.1 40. Unlike ParseIntRange it
// tests the order at once, so faulty_ranges does not loosen it. settle is left alone, so
// exposure_settle may come before or after.
bool ParseExposure(const std::string& value, ExposureRange& out) {
    std::vector<std::string> w = Words(value);
    double v[4] = {};
    if (w.size() != 4) return false;
    for (int i = 0; i < 4; ++i) {
        if (!ParseDouble(w[i], v[i])) return false;
    }
    if (v[0] <= 0 || v[0] > v[1] || v[2] <= 0 || v[3] < v[0] || v[3] > v[1]) return false;
    out.minimum = static_cast<float>(v[0]);
    out.maximum = static_cast<float>(v[1]);
    out.step = static_cast<float>(v[2]);
    out.initial = static_cast<float>(v[3]);
    return true;
}

// Answers false for an unknown key as well as for a bad value. Some branches change cam before
// they fail, so the caller has to drop cam after false.
bool ApplyKey(CameraModel& cam, const std::string& key, const std::string& value, bool& nameGiven) {
    if (key == "name") {
        if (value.empty()) return false;
        cam.name = value;
        nameGiven = true;
        return true;
    }
    // The comma expression assigns and answers true: an empty serial is allowed and later leaves
    // the default name without a dot.
    if (key == "serial") return cam.serial = value, true;
    if (key == "product") return ParseInt(value, cam.product);
    if (key == "resolutions") {
        std::vector<Resolution> list;
        for (const std::string& item : SplitList(value)) {
            Resolution r;
            if (!ParseResolution(item, r)) return false;
            list.push_back(r);
        }
        if (list.empty()) return false;
        cam.resolutions = list;
        return true;
    }
    if (key == "resolution") return ParseInt(value, cam.initialResolution);
    if (key == "faulty_ranges") return ParseBool(value, cam.faultyRanges);
    if (key == "reported_sizes") {
        // A size is two numbers with a space between them, unlike the labels of resolutions. The
        // count is compared with the resolutions once the whole section is read.
        cam.reportedSizes.clear();
        for (const std::string& item : SplitList(value)) {
            std::vector<std::string> w = Words(item);
            CameraModel::Size size;
            if (w.size() != 2 || !ParseInt(w[0], size.width) || !ParseInt(w[1], size.height)) return false;
            cam.reportedSizes.push_back(size);
        }
        return !cam.reportedSizes.empty();
    }
    if (key == "recv_mem_size") {
        int size = 0;
        if (!ParseInt(value, size) || size < 0) return false;
        cam.reportedRecvMemSize = size;
        return true;
    }
    if (key == "frame_rate") {
        // A fixed rate: the pixel clock no longer changes it.
        cam.clockRates.clear();
        return ParseDouble(value, cam.frameRate) && cam.frameRate > 0;
    }
    if (key == "clock_rates") {
        // An empty list means the fixed frameRate, so none goes back to that rate without changing
        // its number.
        std::vector<double> rates;
        if (value != "none") {
            for (const std::string& item : SplitList(value)) {
                double r = 0;
                if (!ParseDouble(item, r) || r <= 0) return false;
                rates.push_back(r);
            }
        }
        cam.clockRates = rates;
        return true;
    }
    if (key == "pixelclock") {
        std::vector<std::string> w = Words(value);
        int v[3] = {};
        if (w.size() != 3) return false;
        for (int i = 0; i < 3; ++i) {
            if (!ParseInt(w[i], v[i])) return false;
        }
        // The start must lie inside: 0 3 2 passes, 0 3 4 does not. The length of clock_rates is
        // compared later, so the two keys may come in either order.
        if (v[0] > v[1] || v[2] < v[0] || v[2] > v[1]) return false;
        cam.clockMinimum = v[0];
        cam.clockMaximum = v[1];
        cam.clockInitial = v[2];
        return true;
    }
    if (key == "colour") return ParseBool(value, cam.colour);
    if (key == "monochrome") return ParseBool(value, cam.monochromeSwitch);
    if (key == "resume") return ParseBool(value, cam.resume);
    if (key == "flat_field") return ParseBool(value, cam.flatField);
    if (key == "white_balance_lock") return ParseBool(value, cam.whiteBalanceLock);
    if (key == "auto_exposure") return ParseBool(value, cam.autoExposure);
    if (key == "flip") return ParseInt(value, cam.flip) && cam.flip >= 0 && cam.flip <= 3;
    if (key == "ae_target") return ParseIntRange(value, cam.aeTarget);
    if (key == "analog_gain") return ParseIntRange(value, cam.analogGain);
    if (key == "gamma") return ParseIntRange(value, cam.gamma);
    if (key == "contrast") return ParseIntRange(value, cam.contrast);
    if (key == "saturation") return ParseIntRange(value, cam.saturation);
    if (key == "black_level") return ParseIntRange(value, cam.blackLevel);
    if (key == "channel_gain") return ParseIntRange(value, cam.channelGain);
    if (key == "exposure") return ParseExposure(value, cam.exposure);
    if (key == "exposure_settle") {
        double v = 0;
        if (!ParseDouble(value, v)) return false;
        cam.exposure.settle = static_cast<float>(v);
        return true;
    }
    return false;
}

using Lines = std::vector<simcommon::DescriptionLine>;

// The first line, in the order of the text, that is neither a section nor key = value.
bool CheckLines(const simcommon::DescriptionLines& lines, std::string& error) {
    auto check = [&](const Lines& part) {
        for (const simcommon::DescriptionLine& line : part) {
            // The bracket test catches lines such as [lens] = 1, which have the form of a pair.
            if (!line.pair || line.text[0] == '[') {
                error = "line " + std::to_string(line.number) + ": expected [camera] or key = value";
                return false;
            }
        }
        return true;
    };
    if (!check(lines.head)) return false;
    for (const Lines& section : lines.sections) {
        if (!check(section)) return false;
    }
    return true;
}

bool ApplyLines(CameraModel& cam, const Lines& lines, bool& nameGiven, std::string& error) {
    for (const auto& kv : lines) {
        // ParseDescription has already used this line to pick the catalogue entry that these keys
        // go over.
        if (kv.key == "model") continue;
        if (!ApplyKey(cam, kv.key, kv.value, nameGiven)) {
            error = "bad key or value: " + kv.key + " = " + kv.value;
            return false;
        }
    }
    return true;
}

// Resets cam first, so nothing of its former content survives. False means an unknown model or an
// entry that does not parse; the reason is dropped, as ParseDescription words its own.
bool FromCatalogue(const std::string& model, CameraModel& cam) {
    for (const CatalogueEntry& e : kCatalogue) {
        if (model != e.model) continue;
        cam = CameraModel{};
        cam.model = e.model;
        const simcommon::DescriptionLines lines = simcommon::ReadDescriptionLines(e.text);
        std::string error;
        bool nameGiven = false;
        return CheckLines(lines, error) && ApplyLines(cam, lines.head, nameGiven, error);
    }
    return false;
}

} // namespace

const char* DefaultDescriptionText() { return kDefaultText; }

std::vector<std::string> CatalogueNames() {
    std::vector<std::string> names;
    for (const CatalogueEntry& e : kCatalogue) names.push_back(e.model);
    return names;
}

// A text without sections is valid unless its count says otherwise. After false, cameras may hold
// the sections that passed before the bad one, so look at the result before the list.
bool ParseDescription(const std::string& text, std::vector<CameraModel>& cameras, std::string& error) {
    cameras.clear();
    const simcommon::DescriptionLines lines = simcommon::ReadDescriptionLines(text);
    if (!CheckLines(lines, error)) return false;
    const std::vector<Lines>& sections = lines.sections;
    // -1 means that no count was given and turns the comparison off. cameras = 0 is a real count
    // and demands a text without sections.
    int declared = -1;
    for (const auto& kv : lines.head) {
        if (kv.key != "cameras" || !ParseInt(kv.value, declared) || declared < 0) {
            error = "only cameras = N may stand before the first [camera]";
            return false;
        }
    }
    if (declared >= 0 && declared != static_cast<int>(sections.size())) {
        error = "cameras = " + std::to_string(declared) + " but " + std::to_string(sections.size()) + " sections";
        return false;
    }
    std::set<std::string> names;
    for (const Lines& section : sections) {
        std::string model = kDefaultModel;
        int models = 0;
        for (const auto& kv : section) {
            // Counted as well as stored, so that a second model line is refused instead of quietly
            // winning.
            if (kv.key == "model") model = kv.value, ++models;
        }
        CameraModel cam;
        if (models > 1 || !FromCatalogue(model, cam)) {
            error = "unknown model or more than one: " + model;
            return false;
        }
        bool nameGiven = false;
        if (!ApplyLines(cam, section, nameGiven, error)) return false;
        // Comes after the keys because the section may change the serial: PVM120 with serial = 7
        // becomes PVM120.7.
        if (!nameGiven) cam.name = cam.serial.empty() ? cam.model : cam.model + "." + cam.serial;
        // Waits for the finished list, which a section may have shortened: index 2 needs at least
        // three labels.
        if (cam.initialResolution < 0 || cam.initialResolution >= static_cast<int>(cam.resolutions.size())) {
            error = "resolution outside the list of " + cam.name;
            return false;
        }
        // A faulty camera (`faulty_ranges = yes`) reports its ranges as they are given.
        for (const IntRange* r : {&cam.aeTarget, &cam.analogGain, &cam.gamma, &cam.contrast, &cam.saturation,
                                  &cam.blackLevel, &cam.channelGain}) {
            const bool sane = !r->present || (r->minimum <= r->maximum && r->initial >= r->minimum && r->initial <= r->maximum);
            if (!sane && !cam.faultyRanges) {
                error = "range upside down or start outside of " + cam.name;
                return false;
            }
        }
        // GetResWidth and GetResHeight use one index for both lists, and this keeps it in bounds.
        if (!cam.reportedSizes.empty() && cam.reportedSizes.size() != cam.resolutions.size()) {
            error = "reported_sizes needs one size per resolution of " + cam.name;
            return false;
        }
        // Both ends count: clocks 0 to 3 need four rates. Extra rates are allowed.
        if (!cam.clockRates.empty() &&
            static_cast<int>(cam.clockRates.size()) < cam.clockMaximum - cam.clockMinimum + 1) {
            error = "clock_rates shorter than the pixel clock range of " + cam.name;
            return false;
        }
        // insert answers false for a name already taken. Exports find a camera by name, so two
        // unnamed sections of one model need different serials.
        if (!names.insert(cam.name).second) {
            error = "two cameras named " + cam.name;
            return false;
        }
        cameras.push_back(cam);
    }
    return true;
}

} // namespace quillonsim
