/*
 * Pairs the settings panel's dialog template with a factory that builds a SettingsPage over
 * CameraDevice::Instance() and the system panel clock; the constant pair is handed out by
 * reference, and the factory makes a new page on each call.
 */
#include "settings_quillon/QuillonSettingsPageHook.h"

#include <utility>

#include "backend_quillon/CameraDevice.h"
#include "filter/dialogs/PanelClock.h"
#include "settings_quillon/SettingsIds.h"
#include "settings_quillon/SettingsPage.h"

namespace settings_quillon {
namespace {

std::unique_ptr<SettingsPageLogic> CreatePage(std::function<void()> markDirty) {
    return std::make_unique<SettingsPage>(CameraDevice::Instance(), SystemPanelClock(), std::move(markDirty));
}

const SettingsPageHook kHook = {IDD_SETTINGS_PANEL, CreatePage};

}  // namespace

const SettingsPageHook& QuillonSettingsPageHook() { return kHook; }

}  // namespace settings_quillon
