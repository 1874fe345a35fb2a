#include "settings_praxo/CameraPanel.h"

#include <cstdio>

#include "backend_praxo/CameraDevice.h"
#include "platform/Debug.h"
#include "platform/Lock.h"
#include "filter/engine/ExposureScale.h"
#include "settings_praxo/SettingsIds.h"

namespace settings_praxo {

// The values are matched to PanelProfile by position, so a field moved there must move here and in
// the profile below. The first speed radio sends 1 and the second 0.
const PanelProfile kSettingsPanelProfile = {
    "PropertyPage",
    {IDC_TEAM_A, IDC_TEAM_B, IDC_TEAM_C, IDC_TEAM_D},
    {1, 0},
    IDC_NOT_SET_RESOLUTION,
    IDC_MONOCHROME,
    IDC_SHARPNESS_VALUE,
    NumberStyle::Unsigned,
    false,
    true,
};

// The second speed radio sends 2 here. The monochrome id of 0 turns that branch of RunCommand off,
// which matters because the resolution box uses the id the other dialog has for monochrome.
const PanelProfile kPinDialogProfile = {
    "OutPushPin",
    {IDC_TEAM_A, IDC_TEAM_B, IDC_PIN_TEAM_C, IDC_PIN_TEAM_D},
    {1, 2},
    IDC_PIN_NOT_SET_RESOLUTION,
    0,
    IDC_PIN_SHARPNESS_VALUE,
    NumberStyle::Signed,
    true,
    false,
};

namespace {

// A gain range that reaches 6 or more is worked with the slider; a maximum of 5, for example,
// leaves the three mode radios in charge.
constexpr double kGainSliderMinimum = 6.0;

}  // namespace

CameraPanel::CameraPanel(platform::Controls& controls, CameraDevice& device, PanelClock& clock,
                         const PanelProfile& profile)
    : m_Controls(controls), m_Device(device), m_Clock(clock), m_Profile(profile) {}

CameraPanel::~CameraPanel() = default;

void CameraPanel::CommandSeen(int, int) {}
void CameraPanel::SliderApplied() {}

int CameraPanel::TeamIndex() const {
    for (int team = 0; team < 4; ++team)
        if (m_Controls.IsChecked(m_Profile.teamRadios[team])) return team;
    // No checked radio looks the same as the first team being checked, so a save or load then acts
    // on team 0.
    return 0;
}

// Judges by the range the device holds now, so the answer means something only after
// GetAnaloggainRange has run.
bool CameraPanel::GainIsSlider() const { return m_Device.m_GainRange.maximum >= kGainSliderMinimum; }

// Placing is not silent: the redraw makes the slider notify, and ApplySlider then writes the label
// and sends the position to the camera.
void CameraPanel::PlaceSlider(int id, int position) { m_Controls.SetPos(id, position, true); }

// The exposure slider counts steps, not milliseconds: 10 ms at a step of 0.5 becomes position 20.
// ApplySlider multiplies by the same step to get back. A step of zero or less gives position 0.
void CameraPanel::PlaceExposure(double milliseconds) {
    PlaceSlider(IDC_EXPOSURE, ExposureSteps(milliseconds, m_Device.m_ExposureRange.step));
}

void CameraPanel::WriteNumber(int id, int value, NumberStyle style) {
    // The longest text, "-2147483648", takes 12 characters with its terminator. In the unsigned
    // style a negative value wraps, so -1 would show as 4294967295.
    char text[16];
    if (style == NumberStyle::Signed)
        std::snprintf(text, sizeof text, "%d", value);
    else
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    WriteEdit(id, text);
}

// Labels take the same path: for them nothing comes back.
void CameraPanel::WriteEdit(int id, const char* text) {
    // The previous id is kept and put back rather than cleared to 0, so a write nested inside
    // another leaves the outer edit still marked.
    int outer = m_EditBeingWritten;
    m_EditBeingWritten = id;
    m_Controls.SetText(id, text);
    m_EditBeingWritten = outer;
}

void CameraPanel::WriteExposureFields(double milliseconds) {
    WriteExposureFieldsMicroseconds(ExposureMicroseconds(milliseconds));
}

void CameraPanel::WriteExposureFieldsMicroseconds(int t) {
    // For t = 61234567 the fields read 1 min, 1 s and 234 ms. The remaining 567 microseconds are
    // not shown here; ApplySlider writes them to their own field.
    WriteNumber(IDC_EXPOSURE_MIN, t / 60000000, NumberStyle::Signed);
    WriteNumber(IDC_EXPOSURE_SEC, t / 1000000 % 60, NumberStyle::Signed);
    WriteNumber(IDC_EXPOSURE_MS, t / 1000 % 1000, NumberStyle::Signed);
}

// Gain modes: 0 "HDR", 1 "HightGain", 2 "LowGain"; any other value checks none anew.
void CameraPanel::ShowGainMode(int gain) {
    // Indexed by the camera's gain value, which is a different order from the first and last radio
    // passed as the group's bounds below.
    static const int kModeRadios[3] = {IDC_GAIN_HDR, IDC_GAIN_HIGH, IDC_GAIN_LOW};
    if (gain >= 0 && gain <= 2) m_Controls.CheckRadioButton(IDC_GAIN_HIGH, IDC_GAIN_HDR, kModeRadios[gain]);
}

void CameraPanel::PlaceChannelGains(int red, int green, int blue) {
    PlaceSlider(IDC_RED_GAIN, red);
    PlaceSlider(IDC_GREEN_GAIN, green);
    PlaceSlider(IDC_BLUE_GAIN, blue);
}

void CameraPanel::PlaceChannelGainsFromCamera() {
    // Fractions are dropped, so a gain of 12.9 places the slider at 12.
    PlaceChannelGains(TruncateToInt(m_Device.m_ChannelGain[0]), TruncateToInt(m_Device.m_ChannelGain[1]),
                      TruncateToInt(m_Device.m_ChannelGain[2]));
}

void CameraPanel::EnableAll(std::initializer_list<int> ids, bool enabled) {
    for (int id : ids) m_Controls.Enable(id, enabled);
}

void CameraPanel::EnableChannelControls(bool enabled) {
    EnableAll({IDC_RED_GAIN, IDC_RED_VALUE, IDC_GREEN_GAIN, IDC_GREEN_VALUE, IDC_BLUE_GAIN, IDC_BLUE_VALUE}, enabled);
}

void CameraPanel::SetRange(int id, const ValueRange& range) {
    // TruncateToInt turns a NaN end into 0 and holds one beyond int at the int limits.
    m_Controls.SetRangeMax(id, TruncateToInt(range.maximum), true);
    m_Controls.SetRangeMin(id, TruncateToInt(range.minimum), true);
}

void CameraPanel::SetExposureRange() {
    // This must come first: it refreshes the range that the reference below looks at, and the step
    // that PlaceExposure and ApplySlider use later. A range of 0.5 to 100 ms with step 0.5 gives a
    // slider from 1 to 200.
    m_Device.GetExposureRange();
    const ValueRange& exposure = m_Device.m_ExposureRange;
    m_Controls.SetRangeMax(IDC_EXPOSURE, ExposureSteps(exposure.maximum, exposure.step), true);
    m_Controls.SetRangeMin(IDC_EXPOSURE, ExposureSteps(exposure.minimum, exposure.step), true);
}

void CameraPanel::SetChannelGainRanges() {
    SetRange(IDC_RED_GAIN, m_Device.m_ChannelGainRange);
    SetRange(IDC_BLUE_GAIN, m_Device.m_ChannelGainRange);
    SetRange(IDC_GREEN_GAIN, m_Device.m_ChannelGainRange);
}

void CameraPanel::ShowSpeed(int speed) {
    // The same speed can mean different radios: 2 checks the second one under the pin profile and
    // matches nothing under the settings profile.
    if (speed == m_Profile.speedValues[0]) m_Controls.CheckRadioButton(IDC_SPEED_FIRST, IDC_SPEED_SECOND, IDC_SPEED_FIRST);
    if (speed == m_Profile.speedValues[1]) m_Controls.CheckRadioButton(IDC_SPEED_FIRST, IDC_SPEED_SECOND, IDC_SPEED_SECOND);
}

void CameraPanel::LoadCheckedTeam() {
    int team = TeamIndex();
    // Both dialogs can load a team; the lock keeps one's toggles from interleaving with the other's.
    platform::AutoLock hold(m_Device.m_TeamLock);
    // The call flips capture, so the two must stay paired around the load, with no early return
    // between them. The lock is held until after the second.
    m_Device.ToggleCapture();
    m_Device.LoadTeam(team);
    m_Device.ToggleCapture();
}

// ---- Slider notifications ----

void CameraPanel::OnNotify(int id, int) {
    // The hook is skipped for ids that are no slider of ours and for a gain slider that is out of
    // use.
    if (ApplySlider(id)) SliderApplied();
}

bool CameraPanel::ApplySlider(int id) {
    int position = m_Controls.GetPos(id);
    switch (id) {
    case IDC_TARGET:
        WriteNumber(IDC_TARGET_VALUE, position, NumberStyle::Unsigned);
        m_Device.SetAETarget(position);
        return true;
    case IDC_GAIN:
        // With the mode radios in charge, a mere repaint of the gain slider must not send its
        // position over the chosen mode.
        if (!GainIsSlider()) return false;
        WriteNumber(IDC_GAIN_VALUE, position, NumberStyle::Signed);
        m_Device.SetAnaloggain(position);
        return true;
    case IDC_EXPOSURE: {
        // Rounding to whole microseconds first lets the labels and the camera share one value.
        // Position 3 at step 0.1 is slightly more than 0.3 ms in floating point, and the snap
        // makes it exactly 300.
        int t = ExposureMicroseconds(position * m_Device.m_ExposureRange.step);
        WriteExposureFieldsMicroseconds(t);
        WriteNumber(IDC_EXPOSURE_US, t % 1000, NumberStyle::Unsigned);
        m_Device.SetExposure(static_cast<float>(t * 0.001));
        return true;
    }
    case IDC_SATURATION:
        WriteNumber(IDC_SATURATION_VALUE, position, NumberStyle::Unsigned);
        m_Device.SetSaturation(position);
        return true;
    case IDC_CONTRAST:
        WriteNumber(IDC_CONTRAST_VALUE, position, NumberStyle::Unsigned);
        m_Device.SetContrast(position);
        return true;
    case IDC_GAMMA:
        WriteNumber(IDC_GAMMA_VALUE, position, NumberStyle::Signed);
        m_Device.SetGamma(position);
        return true;
    case IDC_RED_GAIN:
    case IDC_GREEN_GAIN:
    case IDC_BLUE_GAIN: {
        // The camera takes the three gains in one call, so all three positions are read whichever
        // slider notified.
        int red = m_Controls.GetPos(IDC_RED_GAIN);
        int green = m_Controls.GetPos(IDC_GREEN_GAIN);
        int blue = m_Controls.GetPos(IDC_BLUE_GAIN);
        // The settings profile refreshes all three labels each time; the pin profile rewrites just
        // the label of the slider that notified.
        bool all = !m_Profile.channelLabelsOwnOnly;
        if (all || id == IDC_RED_GAIN) WriteNumber(IDC_RED_VALUE, red, NumberStyle::Signed);
        if (all || id == IDC_GREEN_GAIN) WriteNumber(IDC_GREEN_VALUE, green, NumberStyle::Signed);
        if (all || id == IDC_BLUE_GAIN) WriteNumber(IDC_BLUE_VALUE, blue, NumberStyle::Signed);
        m_Device.SetChannelGain(red, green, blue);
        return true;
    }
    case IDC_BLACK_LEVEL:
        WriteNumber(IDC_BLACK_LEVEL_VALUE, position, NumberStyle::Unsigned);
        m_Device.SetBlacklevel(position);
        return true;
    case IDC_SHARPNESS:
        WriteNumber(m_Profile.sharpnessValueId, position, m_Profile.sharpnessStyle);
        m_Device.SetSharpness(static_cast<float>(position));
        return true;
    default:
        return false;
    }
}

// ---- Commands ----

void CameraPanel::OnCommand(int id, int code) {
    // Filling an edit from code sends EN_UPDATE and EN_CHANGE back at once, whatever else
    // a real edit may add: nothing an edit says while we write it is the user's doing.
    if (id != 0 && id == m_EditBeingWritten) return;
    // Runs ahead of the click test so that a derived class also hears edit changes, though not
    // those caused by our own writes, which have already been dropped.
    CommandSeen(id, code);
    if (code != platform::kCommandClicked) return;
    // AfterCommand comes second because it adjusts controls to the state the handler has just set;
    // an id that nobody handled does not reach it.
    if (RunCommand(id)) AfterCommand(id);
}

bool CameraPanel::RunCommand(int id) {
    // Checked first: on the pin's dialog this id is the one the panel gives monochrome.
    if (id == m_Profile.notSetResolutionId) {
        // The box is worded as a negative, so a checked box saves false and a cleared one saves
        // true.
        m_Device.SaveSetRes(!m_Controls.IsChecked(id));
        return true;
    }
    // Without the test for 0, a command carrying id 0 would count as a monochrome click in a
    // dialog that has no such box.
    if (m_Profile.monochromeId != 0 && id == m_Profile.monochromeId) {
        m_Device.SetMonochrome(m_Controls.IsChecked(id) ? 1 : 0);
        return true;
    }
    switch (id) {
    case IDC_AE_ENABLE: AutoExposureClicked(); return true;
    case IDC_WB_ONE_PUSH: OnePushWhiteBalance(); return true;
    case IDC_SPEED_FIRST: m_Device.SetPixelclock(m_Profile.speedValues[0]); return true;
    case IDC_SPEED_SECOND: m_Device.SetPixelclock(m_Profile.speedValues[1]); return true;
    case IDC_HFLIP: m_Device.SetHFlip(m_Controls.IsChecked(id) ? 1 : 0); return true;
    case IDC_VFLIP: m_Device.SetVFlip(m_Controls.IsChecked(id) ? 1 : 0); return true;
    case IDC_TEAM_SAVE: m_Device.SaveTeam(TeamIndex()); return true;
    case IDC_TEAM_LOAD: Load(); return true;
    case IDC_FLAT_FIELD: FlatFieldClicked(); return true;
    case IDC_FLAT_FIELD_CALC: FlatFieldCalculation(); return true;
    case IDC_EXPOSURE_SET: TypedExposure(); return true;
    case IDC_DEFAULT: Default(); return true;
    case IDC_WB_AUTO: AutoWhiteBalanceClicked(); return true;
    // The mode numbers are those ShowGainMode maps back to radios: 0, 1 and 2 must stay in step in
    // both places.
    case IDC_GAIN_HIGH: m_Device.SetAnaloggain(1); return true;
    case IDC_GAIN_LOW: m_Device.SetAnaloggain(2); return true;
    case IDC_GAIN_HDR: m_Device.SetAnaloggain(0); return true;
    default: return false;
    }
}

void CameraPanel::AutoExposureClicked() {
    bool on = m_Controls.IsChecked(IDC_AE_ENABLE);
    m_Device.SetAutoExposure(on ? 1 : 0);
    if (on) return;
    // On switching to manual, the exposure in force is read, shown and handed back to the camera,
    // so manual control starts from the value auto exposure had reached.
    double e = m_Device.GetExposure();
    WriteExposureFields(e);
    PlaceExposure(e);
    m_Device.SetExposure(static_cast<float>(e));
    // Read again only where the profile asks for it, and only if there is a slider in use to show
    // it.
    if (m_Profile.autoExposureOffRereadsGain && GainIsSlider()) PlaceSlider(IDC_GAIN, m_Device.GetAnaloggain());
}

void CameraPanel::AutoWhiteBalanceClicked() {
    if (m_Controls.IsChecked(IDC_WB_AUTO)) {
        // State 2 is continuous balance and 0 is off. While it is on, the sliders are left as they
        // are.
        m_Device.SetWhiteBalanceState(2);
        return;
    }
    m_Device.SetWhiteBalanceState(0);
    // Fills the device's gain array, which the next call places; without it the sliders would show
    // gains from before the automatic balance.
    m_Device.GetChannelGain();
    PlaceChannelGainsFromCamera();
}

void CameraPanel::FlatFieldClicked() {
    // Checking the box needs no work here. Clearing it drops the correction, then disables the box
    // and enables the calculation button, so the correction returns only through a new
    // calculation.
    if (m_Controls.IsChecked(IDC_FLAT_FIELD)) return;
    m_Device.SetFlatfieldState(0);
    m_Controls.SetText(IDC_FLAT_FIELD_RESULT, "  ");
    m_Controls.Enable(IDC_FLAT_FIELD_CALC, true);
    m_Controls.Enable(IDC_FLAT_FIELD, false);
}

// Text that is no number reads as 0, as GetDlgItemInt answers: leading blanks, then
// digits up to the first other character; a value beyond 32 bits is no number either.
unsigned CameraPanel::ReadUnsigned(int id) const {
    // " 12ms" reads as 12, while "-5" and "4294967296" both read as 0. The scan relies on GetText
    // leaving a terminated string.
    char text[32];
    m_Controls.GetText(id, text, sizeof text);
    const char* c = text;
    while (*c == ' ' || *c == '\t') ++c;
    unsigned long long value = 0;
    bool digits = false;
    for (; *c >= '0' && *c <= '9'; ++c) {
        digits = true;
        value = value * 10 + static_cast<unsigned>(*c - '0');
        // Tested after each digit, so value stays below 43 billion and the 64-bit multiplication
        // cannot wrap however long the text is.
        if (value > 0xFFFFFFFFull) return 0;
    }
    return digits ? static_cast<unsigned>(value) : 0;
}

void CameraPanel::TypedExposure() {
    unsigned long long minutes = ReadUnsigned(IDC_EXPOSURE_MIN);
    unsigned long long seconds = ReadUnsigned(IDC_EXPOSURE_SEC);
    unsigned long long millis = ReadUnsigned(IDC_EXPOSURE_MS);
    unsigned long long micros = ReadUnsigned(IDC_EXPOSURE_US);
    m_Controls.Enable(IDC_EXPOSURE_SET, false);
    // 1 min, 2 s, 3 ms and 4 us make 62003004. The 64-bit sum holds even the largest 32-bit entry
    // in each field.
    unsigned long long t = micros + millis * 1000ull + seconds * 1000000ull + minutes * 60000000ull;
    // The range is in milliseconds, hence the factor of 1000. A longer exposure is ignored: the
    // camera and the slider keep their values and the typed text stays.
    if (static_cast<double>(t) <= m_Device.m_ExposureRange.maximum * 1000.0) {
        double milliseconds = static_cast<double>(t) * 0.001;
        m_Device.SetExposure(static_cast<float>(milliseconds));
        PlaceExposure(milliseconds);
    }
    m_Controls.Enable(IDC_EXPOSURE_SET, true);
}

// ---- Waits ----

template <typename Read, typename Busy>
int CameraPanel::Poll(Read read, Busy busy, uint32_t pauseMs, bool& gaveUp) {
    gaveUp = false;
    // The state is read at least once, even with a limit of 0, and a state that is not busy
    // returns before the clock is looked at. A pause of 0 reads again without sleeping.
    uint32_t start = m_Clock.Now();
    for (;;) {
        int state = read();
        if (!busy(state)) return state;
        if (pauseMs) m_Clock.Sleep(pauseMs);
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms. Comparing against a computed end time would not.
        if (m_Clock.Now() - start >= m_BusyWaitLimitMs) {
            gaveUp = true;
            return state;
        }
    }
}

// A read that fails (no value) ends the wait like a finished balance would, but counts
// as not finished.
bool CameraPanel::WaitForOnePushWhiteBalance() {
    // Writing 1 starts the balance. Any answer but 1 means it did not start, so there is nothing
    // to wait for.
    if (m_Device.SetWhiteBalanceState(1) != 1) return false;
    platform::AutoLock hold(m_Device.m_WhiteBalanceLock);
    bool gaveUp = false;
    int state = Poll([this] { return m_Device.GetWhiteBalanceState(); },
                     [](int s) { return s != 0 && s != kNoValue; }, kWhiteBalancePollMs, gaveUp);
    if (gaveUp) platform::DebugOutputF("%s: white balance still busy after %u ms\n", m_Profile.className,
                                       static_cast<unsigned>(m_BusyWaitLimitMs));
    if (state == kNoValue) platform::DebugOutputF("%s: white balance state unreadable\n", m_Profile.className);
    // After a timeout the last state is still a busy one, so this is false without looking at
    // gaveUp.
    return state == 0;
}

void CameraPanel::OnePushWhiteBalance() {
    const char* result = "WB Failed";
    if (WaitForOnePushWhiteBalance()) {
        m_Device.GetChannelGain();
        // The gains the balance found are cut to whole numbers and sent back, so the camera holds
        // what the sliders can show: 12.7 becomes 12 in both.
        int red = TruncateToInt(m_Device.m_ChannelGain[0]);
        int green = TruncateToInt(m_Device.m_ChannelGain[1]);
        int blue = TruncateToInt(m_Device.m_ChannelGain[2]);
        m_Device.SetChannelGain(red, green, blue);
        PlaceChannelGains(red, green, blue);
        result = "WB Succeed!";
    }
    m_Controls.SetText(IDC_WB_STATUS, result);
    m_Controls.SetText(IDC_WB_STATUS, " ");
}

// The state reads 0 also when a read fails, so a failed read ends either wait.
void CameraPanel::FlatFieldCalculation() {
    if (m_Controls.IsChecked(IDC_FLAT_FIELD)) return;
    // State 1 takes the reference frame and falls to 0 when done; state 2 then computes from it
    // and ends at 3 for success or 0 for failure. The reference must be finished before state 2 is
    // set.
    if (m_Device.SetFlatfieldState(1) != 1) {
        m_Controls.SetText(IDC_FLAT_FIELD_RESULT, "failed!");
        return;
    }
    // Declared outside the block so that the flat-field lock is released before the outcome is
    // shown.
    int final = 0;
    {
        platform::AutoLock hold(m_Device.m_FlatfieldLock);
        auto read = [this] { return m_Device.GetFlatfieldState(); };
        bool gaveUp = false;
        Poll(read, [](int s) { return s != 0; }, 0, gaveUp);
        if (gaveUp) {
            // No reference frame, so there is nothing to compute from.
            platform::DebugOutputF("%s: flat-field reference still busy after %u ms\n", m_Profile.className,
                                   static_cast<unsigned>(m_BusyWaitLimitMs));
            m_Controls.SetText(IDC_FLAT_FIELD_RESULT, "failed!");
            return;
        }
        if (m_Device.SetFlatfieldState(2) != 1) return;
        final = Poll(read, [](int s) { return s == 2; }, 0, gaveUp);
        if (gaveUp)
            platform::DebugOutputF("%s: flat-field calculation still busy after %u ms\n", m_Profile.className,
                                   static_cast<unsigned>(m_BusyWaitLimitMs));
    }
    if (final == 0) {
        m_Controls.SetText(IDC_FLAT_FIELD_RESULT, "failed!");
    } else if (final == 3) {
        m_Controls.SetText(IDC_FLAT_FIELD_RESULT, "succeed!");
        // The mirror of FlatFieldClicked: the correction is on, so the box can now be cleared, and
        // the calculation button stays disabled until it is.
        m_Controls.SetCheck(IDC_FLAT_FIELD, true);
        m_Controls.Enable(IDC_FLAT_FIELD_CALC, false);
        m_Controls.Enable(IDC_FLAT_FIELD, true);
    }
}

}  // namespace settings_praxo
