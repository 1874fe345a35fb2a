/*
 * Pairs VantorelProfile with the settings_quillon hooks in a function-local static, built on the
 * first call and returned by reference afterwards.
 */
#include "module/Deliverable.h"

#include "settings_quillon/PinDialogProc.h"
#include "settings_quillon/QuillonSettingsPageHook.h"

namespace module {

const Deliverable& ThisDeliverable() {
    static const Deliverable deliverable{VantorelProfile(), &settings_quillon::QuillonPinDialogHook(),
                                         &settings_quillon::QuillonSettingsPageHook()};
    return deliverable;
}

}  // namespace module
