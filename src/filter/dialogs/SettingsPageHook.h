#pragma once
// How the shared settings property page gets the panel of the build it is linked into,
// as PinDialogHook does for the pin's dialog: the module installs the hook at load, so
// the filter never links against the settings code.
#ifdef _WIN32
#include <functional>
#include <memory>

#include "filter/dialogs/SettingsPageLogic.h"

struct SettingsPageHook {
    // The dialog template of the panel the page creates inside itself.
    int panelTemplate;
    // The page's logic over the build's camera adapter; markDirty is the shell's side of
    // SetPageDirty. Called when the page first needs it, on the page's thread.
    std::unique_ptr<SettingsPageLogic> (*create)(std::function<void()> markDirty);
};

// Null leaves the page empty: it connects, applies and deactivates without a panel. The
// hook must outlive every settings page; it is set before any page exists.
void InstallSettingsPageHook(const SettingsPageHook* hook);
#endif
