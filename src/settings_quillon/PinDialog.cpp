/*
 * Fills and runs the pin-hosted camera dialog on top of the shared panel. SetToDlg combines the
 * dialog record with live camera queries, and some of its steps undo side effects of earlier ones,
 * so their order matters. Clicks arrive through the panel's OnCommand, which calls Command; the
 * cases that differ are handled here and the rest fall back to QuillonPanel. Default changes the
 * record and the camera first, then reruns the fill so the controls follow.
 */
#include "settings_quillon/PinDialog.h"

#include "backend_quillon/CCamera.h"
#include "backend_quillon/CameraDevice.h"
#include "settings_quillon/SettingsIds.h"

namespace settings_quillon {

namespace {

// What a model without image controls (no gamma, contrast, monochrome or target) greys out.
constexpr std::initializer_list<int> kImageControls = {
    IDQ_GAMMA, IDQ_GAMMA_VALUE, IDQ_CONTRAST, IDQ_CONTRAST_VALUE, IDQ_MONO, IDQ_TARGET, IDQ_TARGET_VALUE,
};
constexpr std::initializer_list<int> kChannelGains = {IDQ_RED_GAIN, IDQ_GREEN_GAIN, IDQ_BLUE_GAIN};

}  // namespace

PinDialog::PinDialog(platform::Controls& controls, CameraDevice& device, PanelClock& clock, CameraConfig& record)
    : QuillonPanel(controls, device, clock), m_Record(record), m_Sharpen(controls) {}

// The same fill runs at WM_INITDIALOG over controls that are not there yet, so every
// decision comes from the record or the camera, never from a control read back.
void PinDialog::SetToDlg() {
    // Works on a reference to the shared record, so the picture defaults assigned below stay in it
    // after the fill.
    CameraConfig& r = m_Record;
    const bool autoExposure = r.m_AutoExposure != 0;
    FillExposureControls(r);

    // Each opening shows the product's own picture settings, whatever the record held.
    const models::ProductDefaults& defaults = Product().defaults;
    r.m_Gamma = defaults.gamma;
    r.m_Contrast = defaults.contrast;
    r.m_Saturation = defaults.saturation;

    // The range goes in before the position, because a slider clamps a position outside its
    // current range.
    SetRangeFromCamera(IDQ_GAMMA);
    PlaceSlider(IDQ_GAMMA, r.m_Gamma);
    SetRangeFromCamera(IDQ_CONTRAST);
    PlaceSlider(IDQ_CONTRAST, r.m_Contrast);

    PlaceBlackLevel(r.m_BlackLevel);
    ShowSpeedOfRecord(r.m_Speed);

    ShowFlip(m_Device.GetFlip());
    unsigned char flatField = 0;
    m_Device.GetFlatfieldState(&flatField);
    m_Controls.SetCheck(IDQ_FLAT_FIELD, flatField != 0);

    // Unlike the page, no team or an unknown one shows "A".
    const int team = m_Device.GetTeamIndex();
    // Teams 1 to 3 keep their index; 0, negative values and anything above 3 become 0.
    CheckTeam(team >= 1 && team <= 3 ? team : 0);
    // The team radios' range holds the frame-speed radios and "AE Enable": set them again.
    ShowSpeedOfRecord(r.m_Speed);
    m_Controls.SetCheck(IDQ_AE_ENABLE, autoExposure);

    const bool noImageControls = Model().quirks.noImageControls;
    unsigned char mono = 0;
    // A camera without the monochrome feature gets its colour controls greyed and the fill stops.
    // Models without image controls carry on, since for them the missing feature is expected.
    if (m_Device.GetMonochrome(&mono) == kNoFeature && !noImageControls) {
        EnableColourControls(false);
        return;
    }
    EnableColourControls(true);
    m_Controls.SetCheck(IDQ_MONO, mono != 0);
    // Has to follow EnableColourControls(true), whose list includes the monochrome box and would
    // switch it back on.
    if (noImageControls) {
        EnableAll(kImageControls, false);
        m_Controls.SetCheck(IDQ_MONO, false);
    }

    SetRangeFromCamera(IDQ_RED_GAIN);  // one range for all three
    PlaceSlider(IDQ_RED_GAIN, r.m_RGain);
    PlaceSlider(IDQ_GREEN_GAIN, r.m_GGain);
    PlaceSlider(IDQ_BLUE_GAIN, r.m_BGain);
    SetRangeFromCamera(IDQ_SATURATION);
    PlaceSlider(IDQ_SATURATION, r.m_Saturation);

    // Has to follow EnableColourControls(true), which enables the button and the lock alike; this
    // leaves only the one the product uses.
    ShowWhiteBalanceLock();
    // Runs after the record's gains are placed, so a successful balance replaces them on the
    // sliders with the camera's.
    if (Product().balanceAtStart) BalanceNewestFrame(kStartBalanceSettleMs);

    m_Controls.SetCheck(IDQ_NOT_SET_RESOLUTION, !CCamera::StoredSetRes());
}

void PinDialog::ShowWhiteBalanceLock() {
    const bool locks = Product().locksWhiteBalance;
    m_Controls.Enable(IDQ_LOCK_WHITE_BALANCE, locks);
    m_Controls.Enable(IDQ_WHITE_BALANCE, !locks);
    if (!locks) return;
    // If the query leaves the state untouched, 0 counts as not balancing: the lock shows checked
    // and the gains stay adjustable.
    int state = 0;
    m_Device.GetWhiteBalanceState(&state, m_Device.Name());
    const bool balancing = state == 1;
    m_Controls.SetCheck(IDQ_LOCK_WHITE_BALANCE, !balancing);
    EnableAll(kChannelGains, !balancing);
}

// The sharpening controls get the first look; a notification they claim never reaches the panel's
// sliders.
void PinDialog::OnNotify(int id, int code) {
    if (m_Sharpen.OnNotify(id, code)) return;
    QuillonPanel::OnNotify(id, code);
}

// Runs for clicks only, as OnCommand has already filtered the code; that is why the sharpening
// case can pass kCommandClicked itself.
void PinDialog::Command(int id) {
    switch (id) {
    case IDQ_AE_ENABLE:
        AutoExposureToggled();
        return;
    case IDQ_SPEED_NORMAL:
    case IDQ_SPEED_HIGH:
        FrameSpeedClicked(id);
        return;
    case IDQ_NOT_SET_RESOLUTION:
        NotSetResolutionClicked();
        return;
    case IDQ_EXPOSURE_SET:
        TypedExposure(!Model().quirks.noImageControls);
        return;
    case IDQ_DEFAULT:
        Default();
        return;
    case IDQ_SHARPEN_ON:
        m_Sharpen.OnCommand(id, platform::kCommandClicked);
        return;
    case IDQ_LOCK_WHITE_BALANCE:
        LockWhiteBalanceClicked(kBalanceSettleMs);
        return;
    default:
        QuillonPanel::Command(id);
    }
}

// The panel's handler enables the target controls whenever auto exposure is on, so models without
// them must be greyed again afterwards.
void PinDialog::AutoExposureToggled() {
    QuillonPanel::AutoExposureClicked(false);
    const bool on = m_Controls.IsChecked(IDQ_AE_ENABLE);
    m_Controls.Enable(IDQ_NOT_SET_RESOLUTION, !on);
    if (Model().quirks.noImageControls) EnableAll({IDQ_TARGET, IDQ_TARGET_VALUE}, false);
}

void PinDialog::FrameSpeedClicked(int id) {
    if (!Model().quirks.keepsExposureOnSpeed) {
        SpeedClicked(id);
        return;
    }
    // This model keeps its exposure time across a frame-speed change: read before, written back after.
    const models::FrameSpeeds speeds = Speeds();
    const float exposure = m_Device.GetExposure();
    m_Device.SetPixelclock(id == IDQ_SPEED_NORMAL ? speeds.normal : speeds.high);
    m_Device.SetExposure(exposure);
}

// The box is worded in the negative: checked stores false, unchecked stores true. SetToDlg inverts
// the stored value in the same way.
void PinDialog::NotSetResolutionClicked() {
    const bool setRes = !m_Controls.IsChecked(IDQ_NOT_SET_RESOLUTION);
    CCamera::SaveSetRes(setRes);
    CCamera::KeepSetRes(setRes);
}

// The balance comes first and its gains enter the record only on success; after a failure the
// record keeps its earlier gains, and the fill shows those.
void PinDialog::Default() {
    int red = 0;
    int green = 0;
    int blue = 0;
    if (BalanceNewestFrame(0, false, &red, &green, &blue)) {
        m_Record.m_RGain = red;
        m_Record.m_GGain = green;
        m_Record.m_BGain = blue;
    }

    const models::ProductDefaults defaults = Product().defaults;
    m_Record.m_AutoExposure = 1;
    m_Record.m_Target = defaults.target;
    m_Device.SetAETarget(defaults.target);
    m_Device.SetAutoExposure(1);
    m_Record.m_Gain = static_cast<uint16_t>(defaults.gain);
    m_Record.m_Contrast = defaults.contrast;
    m_Record.m_Saturation = defaults.saturation;
    m_Record.m_Gamma = defaults.gamma;
    m_Record.m_Speed = 1;

    // The complete fill runs again, so on a product balanced at stream start a colour camera is
    // balanced a second time here.
    SetToDlg();
}

}  // namespace settings_quillon
