/*
 * Pairs NX7FilterProfile with the settings_praxo hooks in a function-local static, built on the
 * first call and returned by reference afterwards.
 */
#include "module/Deliverable.h"

#include "settings_praxo/PinDialogProc.h"
#include "settings_praxo/PraxoSettingsPageHook.h"

namespace module {

const Deliverable& ThisDeliverable() {
    static const Deliverable deliverable{NX7FilterProfile(), &settings_praxo::PraxoPinDialogHook(),
                                         &settings_praxo::PraxoSettingsPageHook()};
    return deliverable;
}

}  // namespace module
