/*
 * Gives the shared property page its panel template and a factory; each CreatePage call builds a
 * new SettingsPage on the adapter Instance() returns at that moment and hands ownership to the
 * caller.
 */
#include "settings_praxo/PraxoSettingsPageHook.h"

#include <utility>

#include "backend_praxo/CameraDevice.h"
#include "filter/dialogs/PanelClock.h"
#include "settings_praxo/SettingsIds.h"
#include "settings_praxo/SettingsPage.h"

namespace settings_praxo {
namespace {

std::unique_ptr<SettingsPageLogic> CreatePage(std::function<void()> markDirty) {
    return std::make_unique<SettingsPage>(*CameraDevice::Instance(), SystemPanelClock(), std::move(markDirty));
}

const SettingsPageHook kHook = {IDD_SETTINGS_PANEL, CreatePage};

}  // namespace

const SettingsPageHook& PraxoSettingsPageHook() { return kHook; }

}  // namespace settings_praxo
