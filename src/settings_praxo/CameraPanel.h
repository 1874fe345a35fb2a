#pragma once
// What the settings page's panel and the pin's own dialog share: the slider
// notifications, the commands, the one-push white balance and the flat-field
// calculation, over one dialog's controls and the camera adapter. The two dialogs
// differ in a profile of data and in their fill, load and default procedures.
#include <cstdint>
#include <initializer_list>

#include "platform/Controls.h"
#include "filter/dialogs/PanelClock.h"

class CameraDevice;
struct ValueRange;

namespace settings_praxo {

// Longest a one-push white balance, or either step of a flat-field calculation, may
// keep the camera busy before the dialog stops waiting: the waits run on a window's
// thread, and a camera that never finishes must not freeze its host. Five seconds
// is many times what a balance or a reference frame takes.
constexpr uint32_t kBusyWaitLimitMs = 5000;
// The one-push white-balance wait reads the camera at this pace; the flat-field
// waits read without pausing.
constexpr uint32_t kWhiteBalancePollMs = 10;
// "Load" and "Default" give the camera this long after switching auto exposure.
constexpr uint32_t kAutoExposureSettleMs = 200;

enum class NumberStyle { Signed, Unsigned };

struct PanelProfile {
    const char* className;      // in the diagnostics: "PropertyPage::SetToDlg"
    int teamRadios[4];          // teams A..D, tested in this order
    int speedValues[2];         // what the first and second frame-speed radio select
    int notSetResolutionId;     // "Not Set Resolution Next Time"
    int monochromeId;           // 0 when the dialog has none
    int sharpnessValueId;
    NumberStyle sharpnessStyle;
    bool channelLabelsOwnOnly;  // a channel slider rewrites only its own value label
    bool autoExposureOffRereadsGain;
};

extern const PanelProfile kSettingsPanelProfile;
extern const PanelProfile kPinDialogProfile;

class CameraPanel : public platform::ControlEvents {
public:
    CameraPanel(platform::Controls& controls, CameraDevice& device, PanelClock& clock, const PanelProfile& profile);
    ~CameraPanel() override;
    CameraPanel(const CameraPanel&) = delete;
    CameraPanel& operator=(const CameraPanel&) = delete;

    // WM_NOTIFY: any notification of a slider, painting included, applies its position.
    void OnNotify(int id, int code) override;
    // WM_COMMAND: control id (low half) and notification code (high half).
    void OnCommand(int id, int code) override;

    virtual void SetToDlg() = 0;

    // The first team radio checked, in the order A..D; 0 when none is.
    int TeamIndex() const;
    // Tests shorten the bound to stand for a camera that stays busy.
    void SetBusyWaitLimit(uint32_t milliseconds) { m_BusyWaitLimitMs = milliseconds; }

protected:
    virtual void Load() = 0;
    virtual void Default() = 0;
    // After a command's own handler ran.
    virtual void AfterCommand(int id) = 0;
    // Before anything else, for every command whatever its code.
    virtual void CommandSeen(int id, int code);
    // After a slider notification that acted.
    virtual void SliderApplied();

    bool GainIsSlider() const;
    void PlaceSlider(int id, int position);
    void PlaceExposure(double milliseconds);
    // Minutes, seconds and milliseconds of the exposure, as signed numbers.
    void WriteExposureFields(double milliseconds);
    void WriteNumber(int id, int value, NumberStyle style);
    void ShowGainMode(int gain);
    void PlaceChannelGains(int red, int green, int blue);
    void PlaceChannelGainsFromCamera();  // the gains the last GetChannelGain read
    void EnableAll(std::initializer_list<int> ids, bool enabled);
    void EnableChannelControls(bool enabled);  // the three sliders and their value labels
    // A slider's range from the camera's, whole numbers cut toward zero.
    void SetRange(int id, const ValueRange& range);
    // Reads the exposure range and sets the slider's in steps.
    void SetExposureRange();
    // The three channel sliders share the range the last GetChannelGainRange read.
    void SetChannelGainRanges();
    // Checks the frame-speed radio whose value the camera reports; any other value checks none anew.
    void ShowSpeed(int speed);
    // Loads the checked team into the camera, with capture stopped around it.
    void LoadCheckedTeam();
    // Sets one-push white balance running and waits for it; false when it did not finish.
    bool WaitForOnePushWhiteBalance();

    platform::Controls& m_Controls;
    CameraDevice& m_Device;
    PanelClock& m_Clock;
    const PanelProfile& m_Profile;

private:
    bool ApplySlider(int id);
    bool RunCommand(int id);
    void AutoExposureClicked();
    void AutoWhiteBalanceClicked();
    void FlatFieldClicked();
    void OnePushWhiteBalance();
    void FlatFieldCalculation();
    void TypedExposure();
    unsigned ReadUnsigned(int id) const;
    void WriteEdit(int id, const char* text);
    void WriteExposureFieldsMicroseconds(int microseconds);
    // Reads the state until busy() is false, a read fails, or the bound passes; the
    // state last read, and whether the bound ended it.
    template <typename Read, typename Busy>
    int Poll(Read read, Busy busy, uint32_t pauseMs, bool& gaveUp);

    uint32_t m_BusyWaitLimitMs = kBusyWaitLimitMs;
    int m_EditBeingWritten = 0;  // its notifications are our own doing, not the user's
};

}  // namespace settings_praxo
