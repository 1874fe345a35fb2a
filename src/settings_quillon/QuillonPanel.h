#pragma once
// What the legacy settings panel (inside the settings page) and the pin's "Camera
// setting" dialog share: slider notifications with their labels and camera calls, the
// commands both handle alike, typed exposure, white balance, flat field and "Load",
// over one dialog's controls and the legacy adapter. The two dialogs add their own fill
// (SetToDlg), "Default" and the commands where they differ.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "filter/dialogs/PanelClock.h"
#include "platform/Controls.h"
#include "backend_quillon/Models.h"

class CameraConfig;
class CameraDevice;

namespace settings_quillon {

// Pauses before the channel gains are read back after a successful balance.
constexpr uint32_t kBalanceSettleMs = 200;
constexpr uint32_t kStartBalanceSettleMs = 300;  // the pin dialog's balance at stream start

// GetExposureRange, in milliseconds.
struct ExposureRange {
    float minimum = 0;
    float maximum = 0;
    float step = 0;
};

class QuillonPanel : public platform::ControlEvents {
public:
    QuillonPanel(platform::Controls& controls, CameraDevice& device, PanelClock& clock);
    ~QuillonPanel() override;
    QuillonPanel(const QuillonPanel&) = delete;
    QuillonPanel& operator=(const QuillonPanel&) = delete;

    // WM_NOTIFY: any notification of a slider, painting included, applies its position;
    // SliderApplied() follows.
    void OnNotify(int id, int code) override;
    // WM_COMMAND: CommandSeen() for every command; Command() only for a click (code 0,
    // so that the whole first parameter is the control's identifier). Whatever an edit
    // sends while the panel itself writes its text is ignored altogether.
    void OnCommand(int id, int code) override;

    // The first team radio checked, in the order A..D; 0 when none is.
    int TeamIndex() const;

protected:
    // The label and camera call of slider `id`; false when `id` is no slider of the panel.
    virtual bool ApplySlider(int id);
    virtual void SliderApplied() {}
    virtual void CommandSeen(int /*id*/) {}
    // The commands both dialogs handle alike; an override handles its own ids first.
    virtual void Command(int id);

    // The rows of the model table for the camera the adapter names now, and its class's
    // frame speeds.
    const models::ModelRow& Model() const;
    const models::ProductRow& Product() const;
    models::FrameSpeeds Speeds() const;

    // Shared handlers.
    void AutoExposureClicked(bool rereadGain);
    void SpeedClicked(int id);
    void FlipClicked(int id);
    void WhiteBalanceClicked();
    // 1068: pauseMs before the gains are read after a successful calculation.
    void LockWhiteBalanceClicked(uint32_t pauseMs);
    void FlatFieldCalculation();
    // "Set": moveSlider false keeps the exposure slider where it is.
    void TypedExposure(bool moveSlider);
    void Load();

    // The fills' first steps, alike in both dialogs: "AE Enable", target and gain from the
    // record, "Restart", and the exposure slider from the camera.
    void FillExposureControls(const CameraConfig& r);

    // Building blocks of the fills.
    ExposureRange ReadExposureRange();
    // Both ends, whole values (not packed into 16-bit halves); a trackbar keeps its
    // position inside the range.
    void SetSliderRange(int id, int minimum, int maximum);
    // From the camera's [minimum, maximum] of that setting (the range queries' first two
    // values); false when the query answered -4 (no such feature). The three channel
    // gains share one range: any of them sets all three.
    bool SetRangeFromCamera(int id);
    void PlaceSlider(int id, int position);  // with redraw: the paint applies it
    // SetToDlg's rounding up: (e - min + step - 0.0000001) / step, truncated.
    int ExposureFillPosition(double milliseconds, const ExposureRange& range) const;
    // (e - min) / step, truncated, whole steps exact.
    int ExposurePosition(double milliseconds, const ExposureRange& range) const;
    // Sets the exposure slider's range [0, (max - min) / step], maximum first.
    void SetExposureSliderRange(const ExposureRange& range);
    // Minutes, seconds and milliseconds of whole milliseconds t, unsigned.
    void WriteExposureFields(uint64_t milliseconds);
    void WriteUnsigned(int id, uint64_t value);
    void EnableAll(std::initializer_list<int> ids, bool enabled);
    // What a camera without a monochrome switch cannot use: the colour and white-balance controls.
    void EnableColourControls(bool enabled);
    // Black level (SetToDlg step 7): hidden when the camera has none, else range + position.
    void PlaceBlackLevel(int position);
    // The flips of GetFlip's value on the two check boxes.
    void ShowFlip(int flip);
    // The frame-speed radio by the record's m_Speed and the model's class, as every fill
    // but the page's first step does it.
    void ShowSpeedOfRecord(int speed);
    // The team radio of index 0..3, clearing the radios' whole identifier range; any other
    // value touches no radio.
    void CheckTeam(int index);
    // GetChannelGain into the three sliders (red, green, blue).
    void PlaceChannelGainsFromCamera(int* red = nullptr, int* green = nullptr, int* blue = nullptr);
    // Results go to the hidden label 1049.
    void ShowBalanceResult(bool succeeded);
    // A white balance on the newest raw frame (mode 0); with success, after pauseMs a
    // second calculation without a frame when asked for and the product wants one, then
    // the gains into the three sliders (and the out-values). The result text either way;
    // true on success.
    bool BalanceNewestFrame(uint32_t pauseMs, bool secondCalculation = false, int* red = nullptr,
                            int* green = nullptr, int* blue = nullptr);

    platform::Controls& m_Controls;
    CameraDevice& m_Device;
    PanelClock& m_Clock;

private:
    int m_EditBeingWritten = 0;  // its notifications are our own doing, not the user's
};

}  // namespace settings_quillon
