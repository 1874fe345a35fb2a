#include "module/Deliverable.h"

#include "settings_quillon/PinDialogProc.h"

namespace module {

// The camera settings page of this build has no panel yet: the page stays empty.
const Deliverable& ThisDeliverable() {
    static const Deliverable deliverable{VantorelProfile(), &settings_quillon::QuillonPinDialogHook(), nullptr};
    return deliverable;
}

}  // namespace module
