#include "praxo/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "praxo/Status.h"

namespace praxosim {
namespace {

// One-push white balance and flat-field steps stay busy for this many reads.
constexpr int kBusyReads = 3;

// The slide background is warm; these bring it to neutral grey.
constexpr double kBalanceRed = 0.88;
constexpr double kBalanceBlue = 1.22;

// Gain modes when the gain range is a mode selector: HDR, high gain, low gain.
constexpr double kModeBrightness[3] = {1.0, 2.0, 0.6};

bool IsChannelProperty(int32_t id) { return id == PRAXO_PROP_CHANNEL_GAIN; }

// The slack absorbs rounding in values that arrive at a limit: for a maximum of 1000 it is 0.001,
// and it never falls below 0.000001.
bool InRange(const PropertyRange& r, double v) {
    double slack = 1e-6 * std::max(1.0, std::fabs(r.maximum));
    return v >= r.minimum - slack && v <= r.maximum + slack;
}

// A neutral value of zero or less cannot be divided by, so such a setting has no effect on the
// picture.
double Ratio(double value, double neutral) { return neutral > 0 ? value / neutral : 1.0; }

} // namespace

Camera::Camera(const CameraModel& model) : m_Model(model) {
    m_Resolution = model.initialResolution;
    m_Speed = model.initialSpeed;
    m_Depth = model.initialDepth;
    for (int id = 0; id < kPropertySlots; ++id) m_Properties[id] = model.properties[id].defaultValue;
    // The three channels are kept apart from m_Properties, which has one slot per property; all
    // start at the shared default.
    for (double& c : m_Channel) c = model.properties[PRAXO_PROP_CHANNEL_GAIN].defaultValue;
}

int Camera::GetInfo(int32_t id, int32_t argument, int32_t& value, const char*& text) const {
    switch (id) {
    case PRAXO_INFO_PRODUCT:
        value = m_Model.product;
        return kOk;
    case PRAXO_INFO_NAME:
        // Points into the model's own string rather than a copy, so it must not outlive that
        // string.
        text = m_Model.name.c_str();
        return kOk;
    case PRAXO_INFO_WIDTH:
    case PRAXO_INFO_HEIGHT:
        if (argument < 0 || argument >= static_cast<int32_t>(m_Model.resolutions.size())) return kBadArgument;
        if (!m_Model.reportedSizes.empty()) {
            // Reported sizes, when the model has them, replace the listed ones. They share the
            // resolution index, which was checked against resolutions alone, so both lists must be
            // equally long.
            const CameraModel::Size& size = m_Model.reportedSizes[static_cast<size_t>(argument)];
            value = id == PRAXO_INFO_WIDTH ? size.width : size.height;
        } else {
            value = id == PRAXO_INFO_WIDTH ? m_Model.resolutions[argument].width : m_Model.resolutions[argument].height;
        }
        return kOk;
    default:
        return kUnsupported;
    }
}

// The one place that decides which capabilities exist and their ranges. The maximum may be written
// even when the answer is false (-1 for an empty speed list), so callers use the range only on
// true.
bool Camera::HasCapa(int32_t id, int32_t& minimum, int32_t& maximum) const {
    minimum = 0;
    switch (id) {
    case PRAXO_CAPA_RESOLUTION: maximum = static_cast<int32_t>(m_Model.resolutions.size()) - 1; return true;
    case PRAXO_CAPA_FRAME_SPEED: maximum = static_cast<int32_t>(m_Model.speeds.size()) - 1; return !m_Model.speeds.empty();
    case PRAXO_CAPA_SAMPLE_DEPTH: minimum = 8; maximum = 12; return true;
    case PRAXO_CAPA_AUTO_EXPOSURE: maximum = 1; return m_Model.autoExposure;
    case PRAXO_CAPA_HFLIP:
    case PRAXO_CAPA_VFLIP: maximum = 1; return true;
    // The model's value doubles as the highest mode: 0 means no white balance, 1 one-push only, 2
    // continuous as well.
    case PRAXO_CAPA_WHITE_BALANCE: maximum = m_Model.whiteBalance; return m_Model.whiteBalance > 0;
    case PRAXO_CAPA_FLAT_FIELD: maximum = 3; return m_Model.flatField;
    case PRAXO_CAPA_MONOCHROME: maximum = 1; return m_Model.monochrome;
    default: return false;
    }
}

int32_t Camera::CapaValue(int32_t id) const {
    switch (id) {
    case PRAXO_CAPA_RESOLUTION: return m_Resolution;
    case PRAXO_CAPA_FRAME_SPEED: return m_Speed;
    case PRAXO_CAPA_SAMPLE_DEPTH: return m_Depth;
    case PRAXO_CAPA_AUTO_EXPOSURE: return m_AutoExposure;
    case PRAXO_CAPA_HFLIP: return m_HFlip;
    case PRAXO_CAPA_VFLIP: return m_VFlip;
    case PRAXO_CAPA_WHITE_BALANCE: return m_WhiteBalance;
    case PRAXO_CAPA_FLAT_FIELD: return m_FlatField;
    case PRAXO_CAPA_MONOCHROME: return m_Monochrome;
    default: return 0;
    }
}

// A refused query leaves the caller's fields as they were.
int Camera::GetCapaAttr(int32_t id, int32_t& minimum, int32_t& maximum) const {
    int32_t lo = 0, hi = 0;
    if (!HasCapa(id, lo, hi)) return kUnsupported;
    minimum = lo;
    maximum = hi;
    return kOk;
}

// Polling drives the one-push balance and the flat-field steps, so this is not const. Only a read
// of the capability itself advances its step.
int Camera::GetCapa(int32_t id, int32_t& value) {
    int32_t lo, hi;
    if (!HasCapa(id, lo, hi)) return kUnsupported;
    // The counter starts at 3, so three reads still answer 1; the fourth finds it at 0, balances
    // the channels and answers 0.
    if (id == PRAXO_CAPA_WHITE_BALANCE && m_WhiteBalance == 1 && m_WhiteBalanceReads-- <= 0) {
        BalanceChannels();
        m_WhiteBalance = 0;
    }
    // Step 1 takes the reference and returns to 0. Step 2 ends in 3, correction on, if a reference
    // exists, and otherwise in 0.
    if (id == PRAXO_CAPA_FLAT_FIELD && (m_FlatField == 1 || m_FlatField == 2) && m_FlatFieldReads-- <= 0) {
        if (m_FlatField == 1) m_FlatFieldReference = true;
        m_FlatField = m_FlatField == 2 && m_FlatFieldReference ? 3 : 0;
    }
    value = CapaValue(id);
    return kOk;
}

int Camera::SetCapa(int32_t id, int32_t value) {
    int32_t lo, hi;
    if (!HasCapa(id, lo, hi)) return kUnsupported;
    // Checked before anything is stored, so the resolution and speed set here stay valid indexes
    // into the model's lists.
    if (value < lo || value > hi) return kBadArgument;
    switch (id) {
    case PRAXO_CAPA_RESOLUTION: m_Resolution = value; break;
    case PRAXO_CAPA_FRAME_SPEED: m_Speed = value; break;
    case PRAXO_CAPA_SAMPLE_DEPTH: m_Depth = value; break;
    case PRAXO_CAPA_AUTO_EXPOSURE: m_AutoExposure = value; break;
    case PRAXO_CAPA_HFLIP: m_HFlip = value; break;
    case PRAXO_CAPA_VFLIP: m_VFlip = value; break;
    case PRAXO_CAPA_MONOCHROME: m_Monochrome = value; break;
    case PRAXO_CAPA_WHITE_BALANCE:
        m_WhiteBalance = value;
        m_WhiteBalanceReads = kBusyReads;
        // Continuous mode balances at once, while one-push waits for GetCapa to count down its
        // reads.
        if (value == 2) BalanceChannels();
        break;
    case PRAXO_CAPA_FLAT_FIELD:
        // Switching the correction on directly needs a reference taken before.
        if (value == 3 && !m_FlatFieldReference) return kWrongState;
        m_FlatField = value;
        m_FlatFieldReads = kBusyReads;
        break;
    }
    return kOk;
}

int Camera::GetValueText(int32_t id, double valueIndex, std::string& text) const {
    int32_t index = static_cast<int32_t>(valueIndex);
    // Refuses fractions: 1.5 becomes index 1, which no longer equals the value given.
    if (index != valueIndex) return kBadArgument;
    if (id == PRAXO_CAPA_RESOLUTION) {
        if (index < 0 || index >= static_cast<int32_t>(m_Model.resolutions.size())) return kBadArgument;
        text = m_Model.resolutions[index].label;
        return kOk;
    }
    if (id == PRAXO_CAPA_FRAME_SPEED) {
        if (m_Model.speeds.empty()) return kUnsupported;
        if (index < 0 || index >= static_cast<int32_t>(m_Model.speeds.size())) return kBadArgument;
        text = m_Model.speeds[index].text;
        return kOk;
    }
    return kUnsupported;
}

// Null means that the camera lacks the property or the id is out of bounds. Testing the result
// first also keeps later indexing of m_Properties within its slots.
const PropertyRange* Camera::Range(int32_t id) const {
    if (id < 0 || id >= kPropertySlots || !m_Model.properties[id].present) return nullptr;
    return &m_Model.properties[id];
}

int Camera::GetPropAttr(int32_t id, int32_t channel, PRAXO_PROP_ATTR& attr) const {
    const PropertyRange* r = Range(id);
    if (!r) return kUnsupported;
    // Channel gains share one range; their initial value is not a default the camera offers.
    if (IsChannelProperty(id) ? (channel < 0 || channel > 3) : channel != 0) return kBadArgument;
    attr.minimum = r->minimum;
    attr.maximum = r->maximum;
    attr.step = r->step;
    attr.defaultValue = IsChannelProperty(id) ? 0.0 : r->defaultValue;
    return kOk;
}

int Camera::GetProp(int32_t id, int32_t channel, double& value) const {
    if (!Range(id)) return kUnsupported;
    if (IsChannelProperty(id)) {
        // Channel 0 can be asked for its range in GetPropAttr but holds no value, so reads and
        // writes take 1 to 3.
        if (channel < 1 || channel > 3) return kBadArgument;
        value = m_Channel[channel - 1];
        return kOk;
    }
    if (channel != 0) return kBadArgument;
    value = m_Properties[id];
    return kOk;
}

int Camera::SetProp(int32_t id, int32_t channel, double value) {
    const PropertyRange* r = Range(id);
    if (!r) return kUnsupported;
    // The range is tested before the channel and the white-balance mode, so a value outside it
    // answers kBadArgument even while continuous balance is on.
    if (!InRange(*r, value)) return kBadArgument;
    if (IsChannelProperty(id)) {
        if (channel < 1 || channel > 3) return kBadArgument;
        // Continuous white balance owns the channel gains.
        if (m_WhiteBalance == 2) return kWrongState;
        m_Channel[channel - 1] = value;
        return kOk;
    }
    if (channel != 0) return kBadArgument;
    m_Properties[id] = value;
    return kOk;
}

// Writes the gains directly, since SetProp refuses them during continuous balance. It starts from
// the default rather than the current gains, so repeating it gives the same result.
void Camera::BalanceChannels() {
    const PropertyRange& r = m_Model.properties[PRAXO_PROP_CHANNEL_GAIN];
    if (!r.present) return;
    auto snap = [&](double v) {
        // Steps count from the minimum: with minimum 0, step 5 and default 100, red 88 becomes 90
        // and blue 122 becomes 120. The clamp follows because rounding can pass the maximum.
        if (r.step > 0) v = r.minimum + std::round((v - r.minimum) / r.step) * r.step;
        return std::min(r.maximum, std::max(r.minimum, v));
    };
    m_Channel[0] = snap(r.defaultValue * kBalanceRed);
    m_Channel[1] = snap(r.defaultValue);
    m_Channel[2] = snap(r.defaultValue * kBalanceBlue);
}

// Ids below 1000 are capabilities; from 1000 on they are properties shifted by 1000. It uses
// CapaValue, not GetCapa, so looking at a running step does not advance it. -1 stands for a
// setting that cannot be read.
double Camera::ReadSetting(int id, int channel) const {
    if (id < 1000) {
        int32_t lo, hi;
        return HasCapa(id, lo, hi) ? CapaValue(id) : -1.0;
    }
    double value = 0;
    return GetProp(id - 1000, channel, value) == kOk ? value : -1.0;
}

double Camera::Factor(int32_t id, double value) const {
    const PropertyRange* r = Range(id);
    return r ? Ratio(value, r->defaultValue) : 1.0;
}

// Most settings become ratios to their defaults, so a camera left at its defaults gives neutral
// factors, and properties it lacks count as 1.
PictureLook Camera::Look() const {
    PictureLook look;
    const Resolution& res = CurrentResolution();
    look.width = res.width;
    look.height = res.height;
    look.hflip = m_HFlip != 0;
    look.vflip = m_VFlip != 0;
    look.flatFieldCorrected = m_FlatField == 3;
    look.monochrome = m_Monochrome != 0;
    look.autoBrightness = m_AutoExposure != 0;
    if (const PropertyRange* t = Range(PRAXO_PROP_AE_TARGET)) {
        // The scale is at least 255, so a target of 102 with a maximum of 235 gives 0.4; the clamp
        // keeps the mean off pure black and white.
        look.targetMean = std::min(0.95, std::max(0.05, m_Properties[PRAXO_PROP_AE_TARGET] / std::max(255.0, t->maximum)));
    }
    double brightness = Factor(PRAXO_PROP_EXPOSURE, m_Properties[PRAXO_PROP_EXPOSURE]);
    if (const PropertyRange* g = Range(PRAXO_PROP_GAIN)) {
        // A maximum below 6 marks the gain as a mode selector. Its value is rounded and held to
        // 0..2 to index the table, so mode 1 doubles the brightness.
        if (g->maximum < 6.0) {
            int mode = std::min(2, std::max(0, static_cast<int>(std::lround(m_Properties[PRAXO_PROP_GAIN]))));
            brightness *= kModeBrightness[mode];
        } else {
            brightness *= Factor(PRAXO_PROP_GAIN, m_Properties[PRAXO_PROP_GAIN]);
        }
    }
    look.brightness = brightness;
    if (const PropertyRange* c = Range(PRAXO_PROP_CHANNEL_GAIN)) {
        for (int i = 0; i < 3; ++i) look.channel[i] = Ratio(m_Channel[i], c->defaultValue);
    }
    if (const PropertyRange* b = Range(PRAXO_PROP_BLACK_LEVEL)) {
        // An offset, not a ratio: a level 51 above its default on a scale of 255 adds 0.2.
        look.blackOffset = (m_Properties[PRAXO_PROP_BLACK_LEVEL] - b->defaultValue) / std::max(255.0, b->maximum);
    }
    look.contrast = Factor(PRAXO_PROP_CONTRAST, m_Properties[PRAXO_PROP_CONTRAST]);
    look.saturation = Factor(PRAXO_PROP_SATURATION, m_Properties[PRAXO_PROP_SATURATION]);
    // The floor keeps gamma above zero even when the setting itself is 0.
    look.gamma = std::max(0.05, Factor(PRAXO_PROP_GAMMA, m_Properties[PRAXO_PROP_GAMMA]));
    return look;
}

double Camera::FramePeriodMs() const {
    double fps = m_Model.speeds.empty() ? 30.0 : m_Model.speeds[m_Speed].fps;
    double period = 1000.0 / fps;
    // A frame cannot be shorter than its exposure, taken in milliseconds: 30 fps gives about 33.3,
    // but an exposure of 100 stretches the period to 100.
    if (Range(PRAXO_PROP_EXPOSURE)) period = std::max(period, m_Properties[PRAXO_PROP_EXPOSURE]);
    return period;
}

// Profile text: "reference = 0|1", then "prop <id> <channel> = <value>" and
// "capa <id> = <value>" lines, applied in that order on load.
std::string Camera::SaveProfile() const {
    std::ostringstream out;
    // Seventeen significant digits bring a double back unchanged when the profile is loaded.
    out.precision(17);
    out << "# camera " << m_Model.name << "\n";
    out << "reference = " << (m_FlatFieldReference ? 1 : 0) << "\n";
    for (int id = 0; id < kPropertySlots; ++id) {
        if (!Range(id)) continue;
        if (IsChannelProperty(id)) {
            for (int ch = 1; ch <= 3; ++ch) out << "prop " << id << " " << ch << " = " << m_Channel[ch - 1] << "\n";
        } else {
            out << "prop " << id << " 0 = " << m_Properties[id] << "\n";
        }
    }
    // These follow the reference and the properties because loading obeys the setters: flat field
    // 3 needs the reference, and continuous white balance would refuse the channel gains.
    const int32_t capas[] = {PRAXO_CAPA_RESOLUTION, PRAXO_CAPA_FRAME_SPEED, PRAXO_CAPA_SAMPLE_DEPTH,
                             PRAXO_CAPA_AUTO_EXPOSURE, PRAXO_CAPA_HFLIP, PRAXO_CAPA_VFLIP,
                             PRAXO_CAPA_WHITE_BALANCE, PRAXO_CAPA_FLAT_FIELD, PRAXO_CAPA_MONOCHROME};
    for (int32_t id : capas) {
        int32_t lo, hi;
        if (!HasCapa(id, lo, hi)) continue;
        int32_t v = CapaValue(id);
        // A step still running is saved as its resting state.
        if (id == PRAXO_CAPA_WHITE_BALANCE && v == 1) v = 0;
        if (id == PRAXO_CAPA_FLAT_FIELD && v != 3) v = 0;
        out << "capa " << id << " = " << v << "\n";
    }
    return out.str();
}

bool Camera::LoadProfile(const std::string& text) {
    // Lines are applied to a copy, so a profile that fails halfway leaves this camera untouched.
    Camera next = *this;
    // Leaving continuous balance lets the channel gains be set. Both modes stay off unless the
    // profile names them, while other settings it omits keep their present values.
    next.m_WhiteBalance = 0;
    next.m_FlatField = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind, eq;
        int id = 0, channel = 0;
        double value = 0;
        fields >> kind;
        bool ok = false;
        if (kind == "reference") {
            ok = static_cast<bool>(fields >> eq >> value) && eq == "=";
            next.m_FlatFieldReference = value != 0;
        } else if (kind == "prop") {
            ok = (fields >> id >> channel >> eq >> value) && eq == "=" && next.SetProp(id, channel, value) == kOk;
        } else if (kind == "capa") {
            // The value is read as a double, so a fraction such as 1.5 is refused rather than cut
            // to 1.
            ok = (fields >> id >> eq >> value) && eq == "=" && value == static_cast<int32_t>(value) &&
                 next.SetCapa(id, static_cast<int32_t>(value)) == kOk;
        }
        // An unknown kind never sets ok, so it refuses the whole profile just as a bad value does.
        if (!ok) return false;
    }
    *this = next;
    return true;
}

} // namespace praxosim
