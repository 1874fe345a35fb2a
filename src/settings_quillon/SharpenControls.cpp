/*
 * Copies the strength slider and its check box into two global values and shows the strength with
 * two decimals: position 25 gives "2.50". Each handler returns false for a foreign id and then
 * changes nothing.
 */
#include "settings_quillon/SharpenControls.h"

#include <cstdio>

#include "filter/sharpen/SharpenSwitch.h"
#include "settings_quillon/SettingsIds.h"

namespace settings_quillon {

bool SharpenControls::OnNotify(int id, int) {
    if (id != IDQ_SHARPEN) return false;
    const float strength = StrengthAt(m_Controls.GetPos(IDQ_SHARPEN));
    char label[32];
    std::snprintf(label, sizeof label, "%.2f", strength);
    m_Controls.SetText(IDQ_SHARPEN_VALUE, label);
    g_SharpenStrength = strength;
    return true;
}

bool SharpenControls::OnCommand(int id, int) {
    if (id != IDQ_SHARPEN_ON) return false;
    g_SharpenFrames = m_Controls.IsChecked(IDQ_SHARPEN_ON) ? 1 : 0;
    return true;
}

}  // namespace settings_quillon
