/*
 * Keeps the settings of one simulated camera and applies the limits its CameraModel describes.
 * ResetSettings loads the start values, the setters then refuse or clamp what they are given, and
 * PictureLook turns the result into the factors for drawing. The integer settings share Get and
 * Set, which find their limits through Range and their storage through Field.
 */
#include "quillon/Camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillonsim {
namespace {

int Clamp(int v, int lo, int hi) { return std::min(hi, std::max(lo, v)); }

// The slide's mean sensor value at neutral settings, which auto exposure scales to
// the target.
constexpr double kSceneMean = 0.55;
// An exposure of 40 ms at neutral gain gives brightness 1, and 20 ms gives 0.5.
constexpr double kNeutralExposureMs = 40.0;
// Blue and red gains that undo the lamp's tint (see BuildTables), at a neutral of 64.
constexpr double kBalanceBlue = 1.0 / 0.80, kBalanceRed = 1.0 / 1.20;

} // namespace

Camera::Camera(const CameraModel& model) : m_Model(model) { ResetSettings(); }

// Start values are copied without a range check, so the model must supply valid ones:
// CurrentResolution and FrameRate index vectors with them.
void Camera::ResetSettings() {
    m_Resolution = m_Model.initialResolution;
    m_Pixelclock = m_Model.clockInitial;
    m_RawDepth = 8;
    m_Exposure = m_Model.exposure.initial;
    m_AutoExposure = m_Model.autoExposure;
    m_AETarget = m_Model.aeTarget.initial;
    m_Gain = m_Model.analogGain.initial;
    m_Gamma = m_Model.gamma.initial;
    m_Contrast = m_Model.contrast.initial;
    m_Saturation = m_Model.saturation.initial;
    m_Blacklevel = m_Model.blackLevel.initial;
    m_Monochrome = false;
    m_Flip = m_Model.flip;
    for (int& c : m_Channel) c = m_Model.channelGain.initial;
    m_Flatfield = false;
    // A camera with a lock starts out balancing (1); one without stays at 0.
    m_WhiteBalanceState = m_Model.whiteBalanceLock ? 1 : 0;
}

// Depends on the current resolution, so a size obtained before SetResolution may no longer fit.
int Camera::RecvMemSize() const {
    const Resolution& r = CurrentResolution();
    return kRawHeaderLength + r.width * r.height;
}

bool Camera::IsResolution(int width, int height) const {
    for (const Resolution& r : m_Model.resolutions) {
        if (r.width == width && r.height == height) return true;
    }
    return false;
}

int Camera::SetResolution(int index) {
    // CurrentResolution indexes without a check and relies on this one.
    if (index < 0 || index >= static_cast<int>(m_Model.resolutions.size())) return kRefused;
    m_Resolution = index;
    return 1;
}

int Camera::SetPixelclock(int value) {
    // FrameRate uses the distance from clockMinimum as an index, so a clock outside the range must
    // never be stored.
    if (value < m_Model.clockMinimum || value > m_Model.clockMaximum) return kRefused;
    m_Pixelclock = value;
    return 1;
}

int Camera::SetRawDepth(int bits) {
    if (bits != 8 && bits != 10 && bits != 12) return kRefused;
    m_RawDepth = bits;
    return 1;
}

int Camera::SetExposure(float milliseconds) {
    const ExposureRange& e = m_Model.exposure;
    // NaN and infinities are refused, while finite values out of range are clamped below.
    if (!std::isfinite(milliseconds)) return kRefused;
    // The sensor takes whole line times: what it settles on differs from the request.
    float v = std::min(e.maximum, std::max(e.minimum, milliseconds));
    // With a range of 1 to 500 and a settle of 0.03, a request of 20 becomes 20.03. The second
    // clamp keeps a request of 500 from ending above the maximum. Writing a read value back adds
    // the settle again.
    m_Exposure = std::min(e.maximum, std::max(e.minimum, v + e.settle));
    return 1;
}

// Must cover the same settings as Field; one missing from either switch would fall through to
// gamma.
const IntRange& Camera::Range(IntSetting s) const {
    switch (s) {
    case IntSetting::AETarget: return m_Model.aeTarget;
    case IntSetting::Analoggain: return m_Model.analogGain;
    case IntSetting::Gamma: return m_Model.gamma;
    case IntSetting::Contrast: return m_Model.contrast;
    case IntSetting::Saturation: return m_Model.saturation;
    case IntSetting::Blacklevel: return m_Model.blackLevel;
    }
    return m_Model.gamma;
}

int& Camera::Field(IntSetting s) {
    switch (s) {
    case IntSetting::AETarget: return m_AETarget;
    case IntSetting::Analoggain: return m_Gain;
    case IntSetting::Gamma: return m_Gamma;
    case IntSetting::Contrast: return m_Contrast;
    case IntSetting::Saturation: return m_Saturation;
    case IntSetting::Blacklevel: return m_Blacklevel;
    }
    return m_Gamma;
}

int Camera::Get(IntSetting s) const { return Range(s).present ? Field(s) : kLacksFeature; }

// Out-of-range values are clamped and still return 1, so a caller learns the stored value only by
// reading it back.
int Camera::Set(IntSetting s, int value) {
    const IntRange& r = Range(s);
    if (!r.present) return kLacksFeature;
    Field(s) = Clamp(value, r.minimum, r.maximum);
    return 1;
}

int Camera::SetFlip(int value) {
    // Unlike Set, this refuses a value out of range and leaves the old one in place.
    if (value < 0 || value > 3) return kRefused;
    m_Flip = value;
    return 1;
}

void Camera::ChannelGains(int& b, int& g, int& r) const {
    b = m_Channel[0];
    g = m_Channel[1];
    r = m_Channel[2];
}

int Camera::SetChannelGains(int b, int g, int r) {
    if (!HasChannelGains()) return kLacksFeature;
    const IntRange& range = m_Model.channelGain;
    m_Channel[0] = Clamp(b, range.minimum, range.maximum);
    m_Channel[1] = Clamp(g, range.minimum, range.maximum);
    m_Channel[2] = Clamp(r, range.minimum, range.maximum);
    return 1;
}

void Camera::WhiteBalance(bool lockOnly) {
    // lockOnly has an effect only on a camera with a lock; others go on to a normal balance.
    if (m_Model.whiteBalanceLock && lockOnly) {
        m_WhiteBalanceState = 0;
        return;
    }
    const IntRange& range = m_Model.channelGain;
    const double neutral = range.third;
    // Starts from the neutral gain, not the current one, so repeating the balance changes nothing.
    // With a neutral of 64, blue becomes 80, green 64 and red 53 (53.3 rounded), each then clamped
    // to the range.
    m_Channel[0] = Clamp(static_cast<int>(std::lround(neutral * kBalanceBlue)), range.minimum, range.maximum);
    m_Channel[1] = Clamp(static_cast<int>(neutral), range.minimum, range.maximum);
    m_Channel[2] = Clamp(static_cast<int>(std::lround(neutral * kBalanceRed)), range.minimum, range.maximum);
    if (m_Model.whiteBalanceLock) m_WhiteBalanceState = 1;
}

double Camera::FrameRate() const {
    if (m_Model.clockRates.empty()) return m_Model.frameRate;
    // The table needs one rate for each clock from the minimum to the maximum: with a minimum of
    // 2, clock 4 reads the third entry.
    return m_Model.clockRates[static_cast<size_t>(m_Pixelclock - m_Model.clockMinimum)];
}

Look Camera::PictureLook() const {
    Look look;
    look.colour = m_Model.colour;
    look.monochrome = m_Monochrome;
    // Under auto exposure the target alone sets the brightness, and exposure time and gain are
    // ignored. A target of 140 gives 0.549 / 0.55, close to 1.
    if (m_AutoExposure && m_Model.aeTarget.present) {
        look.brightness = (m_AETarget / 255.0) / kSceneMean;
    } else {
        // Gain counts in steps of 0.0351 dB from neutral. 100 steps above it are 3.51 dB, a factor
        // of about 1.5, so 20 ms then gives about 0.75.
        const double gainDb = m_Model.analogGain.present ? 0.0351 * (m_Gain - m_Model.analogGain.third) : 0.0;
        look.brightness = m_Exposure / kNeutralExposureMs * std::pow(10.0, gainDb / 20.0);
    }
    look.blackLevel = m_Model.blackLevel.present ? m_Blacklevel : 0;
    look.contrast = m_Model.contrast.present ? m_Contrast / 128.0 : 1.0;
    // The lower bound of 1 keeps gamma above zero even if the setting is 0; 100 is neutral here,
    // as 128 is for contrast.
    look.gamma = m_Model.gamma.present ? std::max(1, m_Gamma) / 100.0 : 1.0;
    if (HasChannelGains()) {
        // Guards the division below against a neutral of 0. After a balance at 64, the blue factor
        // is 80 / 64 = 1.25.
        const double neutral = std::max(1, m_Model.channelGain.third);
        for (int c = 0; c < 3; ++c) look.channel[c] = m_Channel[c] / neutral;
    }
    return look;
}

// Reads the stored fields without asking whether the model has the feature, so it returns a number
// where Get would answer kLacksFeature. Names must match exactly, including case.
double Camera::ReadSetting(const std::string& name) const {
    if (name == "Exposure") return m_Exposure;
    if (name == "AETarget") return m_AETarget;
    if (name == "Analoggain") return m_Gain;
    if (name == "Gamma") return m_Gamma;
    if (name == "Contrast") return m_Contrast;
    if (name == "Saturation") return m_Saturation;
    if (name == "Blacklevel") return m_Blacklevel;
    if (name == "Pixelclock") return m_Pixelclock;
    if (name == "AutoExposure") return m_AutoExposure ? 1 : 0;
    if (name == "Monochrome") return m_Monochrome ? 1 : 0;
    if (name == "Flip") return m_Flip;
    if (name == "FlatfieldState") return m_Flatfield ? 1 : 0;
    if (name == "Resolution") return m_Resolution;
    if (name == "ChannelGainB") return m_Channel[0];
    if (name == "ChannelGainG") return m_Channel[1];
    if (name == "ChannelGainR") return m_Channel[2];
    if (name == "RawDepth") return m_RawDepth;
    // NaN never compares equal, even to itself, so callers must test for it with isnan.
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace quillonsim
