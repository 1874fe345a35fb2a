#pragma once
// The sharpening controls of the Vantorel pin dialog: the "Strength" switch and its
// slider, which FillBuffer reads through the module-wide switch and strength. The
// slider keeps the control's own range (0 to 100); a position p is a strength of 0.1 p.
#include "platform/Controls.h"

namespace settings_quillon {

class SharpenControls {
public:
    explicit SharpenControls(platform::Controls& controls) : m_Controls(controls) {}

    // Any notification of the strength slider, a repaint included, takes its position.
    // True when the notification was the slider's.
    bool OnNotify(int id, int code);
    // The switch follows its check box. True when the command was the switch's.
    bool OnCommand(int id, int code);

    static float StrengthAt(int position) { return 0.1f * static_cast<float>(position); }

private:
    platform::Controls& m_Controls;
};

}  // namespace settings_quillon
