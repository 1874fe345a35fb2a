/*
 * Translates between the settings controls and the camera in both directions. Slider notifications
 * go through OnNotify to ApplySlider, which writes the label and sends the value; clicks go
 * through OnCommand to the virtual Command, which derived dialogs extend. Fills and Load run the
 * other way, setting ranges and positions from the camera or a record. Exposure has its own path,
 * because its slider counts camera steps while its edits hold minutes, seconds and milliseconds.
 * While the panel writes one of those edits, m_EditBeingWritten keeps the resulting command from
 * being taken for user input.
 */
#include "settings_quillon/QuillonPanel.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "backend_quillon/CameraDevice.h"
#include "filter/engine/CameraConfig.h"
#include "filter/engine/ExposureScale.h"
#include "settings_quillon/SettingsIds.h"

namespace settings_quillon {

namespace {

// The position in this array is the team index that TeamIndex returns and that SaveTeam and
// LoadTeam receive.
constexpr int kTeamRadios[] = {IDQ_TEAM_A, IDQ_TEAM_B, IDQ_TEAM_C, IDQ_TEAM_D};
constexpr int kFirstTeamId = IDQ_TEAM_A;  // the team radios' identifier range, which
constexpr int kLastTeamId = IDQ_TEAM_C;   // also holds "AE Enable" and the speed radios

// Typed parts beyond this many units cannot be any exposure; keeping each part below it
// keeps minutes x 60000 + seconds x 1000 + milliseconds far inside 64 bits.
constexpr uint64_t kTypedPartLimit = uint64_t(1) << 40;

// The camera reports its exposure range as floats, 0.1 as 0.100000001490116: taken
// as they stand, 40 ms less 0.1 ms is 398.99999 steps of 0.1 ms. Differences and
// quotients are taken on the decimals the floats stand for, so whole steps stay whole.
double AsDecimal(double value) {
    // Infinity and NaN pass through unchanged. Seven significant digits are about what a float
    // carries, so 0.100000001490116 becomes exactly the double nearest 0.1.
    if (!std::isfinite(value)) return value;
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", value);
    return std::strtod(text, nullptr);
}

// Leading digits of an edit's text, saturated at the limit; text that is no number is 0.
uint64_t ParseUnsigned(const char* text) {
    // Parsing stops at the first character that is not a digit: "12ab" gives 12, while "-5" and an
    // empty text give 0. Testing the limit after each digit keeps the multiplication from
    // overflowing, however long the text is.
    uint64_t value = 0;
    for (const char* c = text; *c >= '0' && *c <= '9'; ++c) {
        value = value * 10 + uint64_t(*c - '0');
        if (value >= kTypedPartLimit) return kTypedPartLimit;
    }
    return value;
}

// The negated comparison also sends NaN to 0, and the upper cap keeps the conversion within the
// integer's range. Fractions are dropped, so 12.9 gives 12.
uint64_t WholeMilliseconds(double milliseconds) {
    if (!(milliseconds > 0)) return 0;
    if (milliseconds >= 1e15) return uint64_t(1e15);
    return static_cast<uint64_t>(milliseconds);
}

using RangeQuery = int (CameraDevice::*)(int*, int*, int*);

// Ties a slider to the camera query that supplies its limits, so SetRangeFromCamera needs no
// switch.
struct SliderRange {
    int id;
    RangeQuery query;
};
// The exposure slider has no entry: its range is fractional and is converted to a step count by
// SetExposureSliderRange.
const SliderRange kSliderRanges[] = {
    {IDQ_TARGET, &CameraDevice::GetAETargetRange},
    {IDQ_GAIN, &CameraDevice::GetAnaloggainRange},
    {IDQ_GAMMA, &CameraDevice::GetGammaRange},
    {IDQ_CONTRAST, &CameraDevice::GetContrastRange},
    {IDQ_BLACK_LEVEL, &CameraDevice::GetBlacklevelRange},
    {IDQ_SATURATION, &CameraDevice::GetSaturationRange},
    {IDQ_RED_GAIN, &CameraDevice::GetChannelGainRange},
    {IDQ_GREEN_GAIN, &CameraDevice::GetChannelGainRange},
    {IDQ_BLUE_GAIN, &CameraDevice::GetChannelGainRange},
};

bool IsChannelGain(int id) { return id == IDQ_RED_GAIN || id == IDQ_GREEN_GAIN || id == IDQ_BLUE_GAIN; }

}  // namespace

QuillonPanel::QuillonPanel(platform::Controls& controls, CameraDevice& device, PanelClock& clock)
    : m_Controls(controls), m_Device(device), m_Clock(clock) {}

QuillonPanel::~QuillonPanel() = default;

// The notification code is ignored: whatever the reason, the slider's current position is applied.
void QuillonPanel::OnNotify(int id, int) {
    if (ApplySlider(id)) SliderApplied();
}

// Setting an edit's text makes it send a change command back before the call returns; those echoes
// are dropped here. CommandSeen gets every other command whatever its code, while Command gets
// clicks only.
void QuillonPanel::OnCommand(int id, int code) {
    if (m_EditBeingWritten != 0 && id == m_EditBeingWritten) return;
    CommandSeen(id);
    if (code == platform::kCommandClicked) Command(id);
}

// With no team radio checked the answer is 0, the same as for the first team.
int QuillonPanel::TeamIndex() const {
    for (int i = 0; i < 4; ++i)
        if (m_Controls.IsChecked(kTeamRadios[i])) return i;
    return 0;
}

// Returns false for an identifier that is not one of the panel's sliders, and OnNotify then skips
// SliderApplied.
bool QuillonPanel::ApplySlider(int id) {
    platform::Controls& c = m_Controls;
    CameraDevice& d = m_Device;
    char label[48];
    auto unsignedLabel = [&](int labelId, int position) {
        std::snprintf(label, sizeof label, "%u", static_cast<unsigned>(position));
        c.SetText(labelId, label);
    };
    auto decimalLabel = [&](int labelId, double value) {
        std::snprintf(label, sizeof label, "%.2f", value);
        c.SetText(labelId, label);
    };
    const int p = c.GetPos(id);
    switch (id) {
    case IDQ_TARGET:
        unsignedLabel(IDQ_TARGET_VALUE, p);
        d.SetAETarget(p);
        return true;
    case IDQ_GAIN:
        // The label is a linear conversion of the raw position, for example 9.51 at 100; the
        // camera receives the raw position.
        decimalLabel(IDQ_GAIN_VALUE, 6 + 0.0351 * p);
        d.SetAnaloggain(p);
        return true;
    // With a minimum and step of 0.1 ms, position 399 gives 0.1 + 39.9 + 0.099999 = 40.099999 ms,
    // and the fields show 40 ms.
    case IDQ_EXPOSURE: {
        const ExposureRange range = ReadExposureRange();
        const double minimum = AsDecimal(range.minimum);
        const double step = AsDecimal(range.step);
        // Just short of the next step, so the camera's own rounding lands on this one.
        const double exposure = minimum + p * step + (step - 0.000001);
        d.SetExposure(static_cast<float>(exposure));
        WriteExposureFields(WholeMilliseconds(exposure));
        return true;
    }
    case IDQ_GAMMA:
        // The camera takes gamma in hundredths, so position 100 reads "1.00".
        decimalLabel(IDQ_GAMMA_VALUE, 0.01 * p);
        d.SetGamma(p);
        return true;
    case IDQ_CONTRAST:
        unsignedLabel(IDQ_CONTRAST_VALUE, p);
        d.SetContrast(p);
        return true;
    case IDQ_BLACK_LEVEL:
        unsignedLabel(IDQ_BLACK_LEVEL_VALUE, p);
        d.SetBlacklevel(p);
        return true;
    case IDQ_SATURATION:
        unsignedLabel(IDQ_SATURATION_VALUE, p);
        d.SetSaturation(p);
        return true;
    case IDQ_RED_GAIN:
    case IDQ_GREEN_GAIN:
    case IDQ_BLUE_GAIN: {
        // Moving one gain sends all three, because the camera call takes them together, so the
        // other two are read from their sliders. The labels show 64 as 1.00 and 96 as 1.50. The
        // call's argument order is blue, green, red.
        const int red = c.GetPos(IDQ_RED_GAIN);
        const int green = c.GetPos(IDQ_GREEN_GAIN);
        const int blue = c.GetPos(IDQ_BLUE_GAIN);
        decimalLabel(IDQ_RED_VALUE, red / 64.0);
        decimalLabel(IDQ_GREEN_VALUE, green / 64.0);
        decimalLabel(IDQ_BLUE_VALUE, blue / 64.0);
        d.SetChannelGain(blue, green, red);
        return true;
    }
    default:
        return false;
    }
}

// Identifiers without a case are ignored. A derived dialog handles its own cases first and passes
// the remainder here.
void QuillonPanel::Command(int id) {
    platform::Controls& c = m_Controls;
    CameraDevice& d = m_Device;
    switch (id) {
    case IDQ_RESTART: d.ResetDevice(); break;
    case IDQ_AE_ENABLE: AutoExposureClicked(true); break;
    case IDQ_WHITE_BALANCE: WhiteBalanceClicked(); break;
    case IDQ_SPEED_NORMAL:
    case IDQ_SPEED_HIGH: SpeedClicked(id); break;
    case IDQ_HFLIP:
    case IDQ_VFLIP: FlipClicked(id); break;
    case IDQ_MONO: d.SetMonochrome(c.IsChecked(IDQ_MONO) ? 1 : 0); break;
    case IDQ_TEAM_SAVE: d.SaveTeam(TeamIndex()); break;
    case IDQ_TEAM_LOAD: Load(); break;
    case IDQ_FLAT_FIELD: d.SetFlatfieldState(c.IsChecked(IDQ_FLAT_FIELD) ? 1 : 0); break;
    case IDQ_FLAT_FIELD_CALC: FlatFieldCalculation(); break;
    case IDQ_EXPOSURE_SET: TypedExposure(true); break;
    // No pause here between the balance and reading the gains; the pin dialog handles this command
    // itself and passes a settling time.
    case IDQ_LOCK_WHITE_BALANCE: LockWhiteBalanceClicked(0); break;
    default: break;
    }
}

// Model, product and speeds are looked up through the device on each call instead of being kept in
// the panel.
const models::ModelRow& QuillonPanel::Model() const { return m_Device.Model(); }
const models::ProductRow& QuillonPanel::Product() const { return models::ProductOf(m_Device.DeviceProduct()); }
models::FrameSpeeds QuillonPanel::Speeds() const { return models::SpeedsOf(Model().modelClass); }

// Expects the check box to show its new state already, since the state sent to the camera is read
// from it.
void QuillonPanel::AutoExposureClicked(bool rereadGain) {
    const bool on = m_Controls.IsChecked(IDQ_AE_ENABLE);
    m_Device.SetAutoExposure(on ? 1 : 0);
    // Automatic control may have moved the exposure, so on switching off the slider is brought to
    // the camera's present value before it becomes usable. The gain is reread only if the caller
    // asks.
    if (!on) {
        if (rereadGain) PlaceSlider(IDQ_GAIN, m_Device.GetAnaloggain());
        const ExposureRange range = ReadExposureRange();
        PlaceSlider(IDQ_EXPOSURE, ExposurePosition(m_Device.GetExposure(), range));
    }
    // The target is adjustable only under auto exposure, the exposure slider and restart only
    // without it.
    EnableAll({IDQ_TARGET, IDQ_TARGET_VALUE}, on);
    EnableAll({IDQ_EXPOSURE, IDQ_RESTART}, !on);
}

void QuillonPanel::SpeedClicked(int id) {
    const models::FrameSpeeds speeds = Speeds();
    m_Device.SetPixelclock(id == IDQ_SPEED_NORMAL ? speeds.normal : speeds.high);
}

// Bit 1 is horizontal and bit 2 vertical. The current value is read first so the other direction
// survives: with 1 set, checking vertical sends 3, and unchecking horizontal then sends 2.
void QuillonPanel::FlipClicked(int id) {
    const int bit = id == IDQ_HFLIP ? 1 : 2;
    const int flip = m_Device.GetFlip();
    m_Device.SetFlip(m_Controls.IsChecked(id) ? (flip | bit) : (flip & ~bit));
}

// Asking for the second calculation takes effect only on products whose row has secondBalance set.
void QuillonPanel::WhiteBalanceClicked() { BalanceNewestFrame(kBalanceSettleMs, true); }

// Checking the box sends a calculation without a frame, which locks the balance and frees the gain
// sliders. Unchecking balances on the newest frame and greys the sliders, but only on success;
// after a failure they stay as they were.
void QuillonPanel::LockWhiteBalanceClicked(uint32_t pauseMs) {
    const std::initializer_list<int> gains = {IDQ_RED_GAIN, IDQ_GREEN_GAIN, IDQ_BLUE_GAIN};
    if (m_Controls.IsChecked(IDQ_LOCK_WHITE_BALANCE)) {
        m_Device.CalcWhiteBalance(nullptr, 0);
        EnableAll(gains, true);
        return;
    }
    if (BalanceNewestFrame(pauseMs)) EnableAll(gains, false);
}

// The pause is a sleep on the dialog's own thread with no lock held: the streaming
// threads go on delivering meanwhile.
bool QuillonPanel::BalanceNewestFrame(uint32_t pauseMs, bool secondCalculation, int* red, int* green, int* blue) {
    // The three optional outputs are written only on success, so callers must test the result
    // before using them.
    CameraDevice& d = m_Device;
    unsigned char* raw = d.ReadyRaw();
    // Without a raw buffer there is no newest frame; a call without one would lock the
    // balance instead on cameras with a lock.
    if ((raw ? d.CalcWhiteBalance(raw, 0) : kNotRunning) != 0) {
        ShowBalanceResult(false);
        return false;
    }
    // The gains are read after the pause and any second calculation, so the sliders show what both
    // have left in the camera. The second calculation's own result does not affect success.
    if (pauseMs) m_Clock.Sleep(pauseMs);
    if (secondCalculation && Product().secondBalance) d.CalcWhiteBalance(nullptr, 0);
    PlaceChannelGainsFromCamera(red, green, blue);
    ShowBalanceResult(true);
    return true;
}

void QuillonPanel::FlatFieldCalculation() {
    m_Controls.SetText(IDQ_FLAT_FIELD_RESULT, m_Device.CalcFlatfield() == 0 ? "succeed!" : "fail!");
}

// Applies the time typed in the three edits: 1 min, 2 s and 500 ms make 62500 ms. A time above the
// camera's maximum sends nothing to the camera.
void QuillonPanel::TypedExposure(bool moveSlider) {
    platform::Controls& c = m_Controls;
    CameraDevice& d = m_Device;
    // A text that fills the buffer is longer than any exposure: it counts as too long.
    auto part = [&](int id) {
        char text[64];
        // A returned length of 63 means the 64-byte buffer is full and the text may be cut off, so
        // it is not parsed.
        const std::size_t length = c.GetText(id, text, sizeof text);
        if (length + 1 >= sizeof text) return kTypedPartLimit;
        return ParseUnsigned(text);
    };
    const uint64_t typed = part(IDQ_EXPOSURE_MS) + part(IDQ_EXPOSURE_SEC) * 1000 + part(IDQ_EXPOSURE_MIN) * 60000;

    // The button stays disabled while the camera calls run and is enabled again on both paths,
    // including when the time was too long.
    c.Enable(IDQ_EXPOSURE_SET, false);
    const ExposureRange range = ReadExposureRange();
    if (static_cast<double>(typed) <= AsDecimal(range.maximum)) {
        double t = static_cast<double>(typed);
        // The first call is a trial: reading the exposure back shows how the camera rounded it,
        // and the second call sends the corrected time. If 10 ms comes back as 9.9 with a step of
        // 0.1, then 10.1 is sent.
        d.SetExposure(static_cast<float>(t));
        const double applied = AsDecimal(d.GetExposure());
        // The camera rounds down to its own steps; one step more reaches the typed time.
        if (applied < t) {
            // Only a reading within rounding of the typed time keeps its millisecond.
            const int whole = TruncateSnapped(applied);
            // The sign test comes first because a negative value cast to unsigned would turn into
            // a huge number.
            t = whole >= 0 && uint64_t(whole) == typed ? applied : t + AsDecimal(range.step);
        }
        d.SetExposure(static_cast<float>(t));
        if (moveSlider) PlaceSlider(IDQ_EXPOSURE, ExposurePosition(t, range));
    }
    c.Enable(IDQ_EXPOSURE_SET, true);
}

// The team must be loaded before anything is read, since everything below mirrors the settings the
// camera then holds. Apart from the black level's, the slider ranges are left as they are.
void QuillonPanel::Load() {
    platform::Controls& c = m_Controls;
    CameraDevice& d = m_Device;
    d.LoadTeam(TeamIndex());

    const int clock = d.GetPixelclock();
    const models::ModelClass modelClass = Model().modelClass;
    const models::FrameSpeeds speeds = Speeds();
    if (modelClass == models::ModelClass::Class1000 || modelClass == models::ModelClass::Class500) {
        // Values of neither radio leave the radios as they are.
        if (clock == speeds.normal) c.CheckRadioButton(IDQ_SPEED_NORMAL, IDQ_SPEED_HIGH, IDQ_SPEED_NORMAL);
        if (clock == speeds.high) c.CheckRadioButton(IDQ_SPEED_NORMAL, IDQ_SPEED_HIGH, IDQ_SPEED_HIGH);
    } else {
        // For the remaining classes one radio is always chosen: any clock other than the normal
        // value shows "High".
        const int radio = clock == speeds.normal ? IDQ_SPEED_NORMAL : IDQ_SPEED_HIGH;
        c.CheckRadioButton(IDQ_SPEED_NORMAL, IDQ_SPEED_HIGH, radio);
    }

    unsigned char autoExposure = 0;
    d.GetAutoExposure(&autoExposure);
    c.SetCheck(IDQ_AE_ENABLE, autoExposure != 0);
    PlaceSlider(IDQ_TARGET, d.GetAETarget());

    const double exposure = d.GetExposure();
    // The edits take the camera's exposure in whole milliseconds, while the slider takes it in
    // camera steps, so both are derived separately from the same reading.
    WriteExposureFields(WholeMilliseconds(AsDecimal(exposure)));
    PlaceSlider(IDQ_EXPOSURE, ExposurePosition(exposure, ReadExposureRange()));
    c.Enable(IDQ_EXPOSURE, autoExposure == 0);

    PlaceSlider(IDQ_GAIN, d.GetAnaloggain());
    PlaceSlider(IDQ_GAMMA, d.GetGamma());
    PlaceSlider(IDQ_CONTRAST, d.GetContrast());

    const int flip = d.GetFlip();
    // Tests the same two bits that FlipClicked sets, so 3 checks both boxes.
    c.SetCheck(IDQ_VFLIP, (flip & 2) != 0);
    c.SetCheck(IDQ_HFLIP, (flip & 1) != 0);

    PlaceBlackLevel(d.GetBlacklevel());

    unsigned char flatField = 0;
    d.GetFlatfieldState(&flatField);
    c.SetCheck(IDQ_FLAT_FIELD, flatField != 0);

    PlaceChannelGainsFromCamera();

    // Starting from 0 leaves the box unchecked if the camera call writes nothing.
    unsigned char mono = 0;
    d.GetMonochrome(&mono);
    c.SetCheck(IDQ_MONO, mono != 0);
    PlaceSlider(IDQ_SATURATION, d.GetSaturation());
}

// Auto exposure, target and gain come from the record, but the exposure itself is read from the
// camera. Each range is set before its position, because a slider clamps a position to its current
// range.
void QuillonPanel::FillExposureControls(const CameraConfig& r) {
    const bool autoExposure = r.m_AutoExposure != 0;
    m_Controls.SetCheck(IDQ_AE_ENABLE, autoExposure);

    SetRangeFromCamera(IDQ_TARGET);
    PlaceSlider(IDQ_TARGET, r.m_Target);
    EnableAll({IDQ_TARGET, IDQ_TARGET_VALUE}, autoExposure);

    SetRangeFromCamera(IDQ_GAIN);
    PlaceSlider(IDQ_GAIN, r.m_Gain);
    m_Controls.Enable(IDQ_RESTART, !autoExposure);

    const ExposureRange range = ReadExposureRange();
    SetExposureSliderRange(range);
    PlaceSlider(IDQ_EXPOSURE, ExposureFillPosition(m_Device.GetExposure(), range));
    m_Controls.Enable(IDQ_EXPOSURE, !autoExposure);
}

// The query's result is not examined, so the code that divides by the step first checks that it is
// above zero.
ExposureRange QuillonPanel::ReadExposureRange() {
    ExposureRange range;
    m_Device.GetExposureRange(&range.minimum, &range.maximum, &range.step);
    return range;
}

// Only the second call asks for a redraw, so the slider is painted once with both limits in place.
void QuillonPanel::SetSliderRange(int id, int minimum, int maximum) {
    m_Controls.SetRangeMin(id, minimum, false);
    m_Controls.SetRangeMax(id, maximum, true);
}

// Returns false when the camera lacks the feature or the slider has no table entry, and leaves the
// range alone in both cases. Asking for any one channel gain sets the range of all three.
bool QuillonPanel::SetRangeFromCamera(int id) {
    for (const SliderRange& entry : kSliderRanges) {
        if (entry.id != id) continue;
        int minimum = 0;
        int maximum = 0;
        // The queries share a three-output signature; the last output is received but not used.
        int third = 0;
        if ((m_Device.*entry.query)(&minimum, &maximum, &third) == kNoFeature) return false;
        // The three channel gains share one range.
        if (IsChannelGain(id)) {
            for (int gain : {IDQ_RED_GAIN, IDQ_GREEN_GAIN, IDQ_BLUE_GAIN}) SetSliderRange(gain, minimum, maximum);
        } else {
            SetSliderRange(id, minimum, maximum);
        }
        return true;
    }
    return false;
}

// Moves the slider only; the label and the camera setting are ApplySlider's work.
void QuillonPanel::PlaceSlider(int id, int position) { m_Controls.SetPos(id, position, true); }

int QuillonPanel::ExposureFillPosition(double milliseconds, const ExposureRange& range) const {
    const double step = AsDecimal(range.step);
    if (!(step > 0)) return 0;
    // Rounds up to the step that covers the exposure; the ten-millionth keeps a whole
    // step whole.
    return TruncateToInt((AsDecimal(milliseconds) - AsDecimal(range.minimum) + step - 0.0000001) / step);
}

int QuillonPanel::ExposurePosition(double milliseconds, const ExposureRange& range) const {
    const double step = AsDecimal(range.step);
    if (!(step > 0)) return 0;
    return TruncateSnapped((AsDecimal(milliseconds) - AsDecimal(range.minimum)) / step);
}

// Positions count steps from the minimum: 0.1 to 40 ms in steps of 0.1 gives 0 to 399. Without a
// positive step the slider has the single position 0.
void QuillonPanel::SetExposureSliderRange(const ExposureRange& range) {
    const double step = AsDecimal(range.step);
    const int steps =
        step > 0 ? TruncateSnapped((AsDecimal(range.maximum) - AsDecimal(range.minimum)) / step) : 0;
    m_Controls.SetRangeMax(IDQ_EXPOSURE, steps, true);
    m_Controls.SetRangeMin(IDQ_EXPOSURE, 0, true);
}

// Splits the total so the parts add up again: 62500 ms becomes 1 min, 2 s and 500 ms.
void QuillonPanel::WriteExposureFields(uint64_t milliseconds) {
    WriteUnsigned(IDQ_EXPOSURE_MIN, milliseconds / 60000);
    WriteUnsigned(IDQ_EXPOSURE_SEC, milliseconds % 60000 / 1000);
    WriteUnsigned(IDQ_EXPOSURE_MS, milliseconds % 1000);
}

void QuillonPanel::WriteUnsigned(int id, uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIu64, value);
    // The marker must be set before the text, as the edit's change command arrives during SetText.
    // Restoring the previous value instead of 0 keeps an outer write protected if writes nest.
    const int previous = m_EditBeingWritten;
    m_EditBeingWritten = id;
    m_Controls.SetText(id, text);
    m_EditBeingWritten = previous;
}

void QuillonPanel::EnableAll(std::initializer_list<int> ids, bool enabled) {
    for (int id : ids) m_Controls.Enable(id, enabled);
}

// Switches the balance button and the balance lock together, so a caller that enables them must
// then pick the one the product uses, as PinDialog does with ShowWhiteBalanceLock.
void QuillonPanel::EnableColourControls(bool enabled) {
    EnableAll({IDQ_WHITE_BALANCE, IDQ_RED_GAIN, IDQ_GREEN_GAIN, IDQ_BLUE_GAIN, IDQ_SATURATION, IDQ_MONO,
               IDQ_COLOR_GROUP, IDQ_RED_CAPTION, IDQ_GREEN_CAPTION, IDQ_BLUE_CAPTION, IDQ_SATURATION_CAPTION,
               IDQ_LOCK_WHITE_BALANCE},
              enabled);
}

// On a camera without a black level the slider, caption and value are hidden and the position is
// ignored; otherwise all three are shown again.
void QuillonPanel::PlaceBlackLevel(int position) {
    const bool present = SetRangeFromCamera(IDQ_BLACK_LEVEL);
    for (int id : {IDQ_BLACK_LEVEL, IDQ_BLACK_LEVEL_CAPTION, IDQ_BLACK_LEVEL_VALUE}) m_Controls.Show(id, present);
    if (present) PlaceSlider(IDQ_BLACK_LEVEL, position);
}

// Compares whole values, not bits, so anything outside 1 to 3 clears both boxes.
void QuillonPanel::ShowFlip(int flip) {
    const bool horizontal = flip == 1 || flip == 3;
    const bool vertical = flip == 2 || flip == 3;
    m_Controls.SetCheck(IDQ_HFLIP, horizontal);
    m_Controls.SetCheck(IDQ_VFLIP, vertical);
}

// The record keeps the radio, not the pixel clock, for most models: the 1000-class
// shows "High" for 2 and the others "Normal" for their "Normal" value, every other
// value showing the other radio.
void QuillonPanel::ShowSpeedOfRecord(int speed) {
    const models::ModelClass modelClass = Model().modelClass;
    const models::FrameSpeeds speeds = models::SpeedsOf(modelClass);
    bool normal = speed == speeds.normal;
    if (modelClass == models::ModelClass::Class1000) normal = speed != speeds.high;
    m_Controls.CheckRadioButton(IDQ_SPEED_NORMAL, IDQ_SPEED_HIGH, normal ? IDQ_SPEED_NORMAL : IDQ_SPEED_HIGH);
}

// An index outside 0 to 3 changes nothing. Otherwise every button in the identifier range is
// cleared, including "AE Enable" and the speed radios, so the caller must set those again
// afterwards.
void QuillonPanel::CheckTeam(int index) {
    if (index < 0 || index > 3) return;
    m_Controls.CheckRadioButton(kFirstTeamId, kLastTeamId, kTeamRadios[index]);
}

void QuillonPanel::PlaceChannelGainsFromCamera(int* red, int* green, int* blue) {
    // A query that fails writes nothing: the sliders then stay where they are.
    int b = m_Controls.GetPos(IDQ_BLUE_GAIN);
    int g = m_Controls.GetPos(IDQ_GREEN_GAIN);
    int r = m_Controls.GetPos(IDQ_RED_GAIN);
    // The camera returns the gains in the order blue, green, red, matching SetChannelGain.
    m_Device.GetChannelGain(&b, &g, &r);
    PlaceSlider(IDQ_RED_GAIN, r);
    PlaceSlider(IDQ_GREEN_GAIN, g);
    PlaceSlider(IDQ_BLUE_GAIN, b);
    // Each output is optional and receives the value placed on the slider, which is the old
    // position if the query wrote nothing.
    if (red) *red = r;
    if (green) *green = g;
    if (blue) *blue = b;
}

void QuillonPanel::ShowBalanceResult(bool succeeded) {
    m_Controls.SetText(IDQ_WB_RESULT, succeeded ? "wb succeed!" : "wb fail!");
}

}  // namespace settings_quillon
