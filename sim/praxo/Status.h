// Status codes the simulator answers with; 1 is the only success.
#ifndef PRAXO_SIM_STATUS_H
#define PRAXO_SIM_STATUS_H

#include "praxo/praxo_sim.h"

namespace praxosim {

enum Status {
    kOk = PRAXOSIM_OK,
    kBadHandle = PRAXOSIM_BAD_HANDLE,
    kUnsupported = PRAXOSIM_UNSUPPORTED,
    kBadArgument = PRAXOSIM_BAD_ARGUMENT,
    kWrongState = PRAXOSIM_WRONG_STATE,
    kAborted = PRAXOSIM_ABORTED,
    kCameraGone = PRAXOSIM_CAMERA_GONE,
    kFileError = PRAXOSIM_FILE_ERROR,
};

} // namespace praxosim

#endif
