#pragma once
// What the module's entry points and class table need to know of the deliverable they
// are linked into: its profile and the settings code it plugs into the shared filter.
// Each deliverable's DLL links exactly one definition of ThisDeliverable.
#include "filter/engine/DeliverableProfile.h"
#include "filter/dialogs/PinDialogHook.h"
#include "filter/dialogs/SettingsPageHook.h"

namespace module {

struct Deliverable {
    const DeliverableProfile& profile;
    // Null where the deliverable has no such settings code (the kit's placeholder then
    // keeps the pin's dialog alive, the settings page stays empty).
    const PinDialogHook* pinDialog;
    const SettingsPageHook* settingsPage;
};

const Deliverable& ThisDeliverable();

}  // namespace module
