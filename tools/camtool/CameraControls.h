#pragma once
// The filter's IAMVideoProcAmp and IAMCameraControl properties, read and set by name.
#include "camtool/ComSupport.h"
#include "camtool/ControlNames.h"

#include <vector>

namespace camtool {

struct ControlReading {
    const ControlName* control = nullptr;
    ControlRange range;
    HRESULT valueResult = E_FAIL;   // of Get; value and flags only when it succeeded
    long value = 0;
    long flags = 0;
};

// Every property whose GetRange succeeds, in AllControls() order.
std::vector<ControlReading> ReadControls(IBaseFilter* filter);

// Judges every request against the filter's ranges first and sets nothing unless all
// pass; throws ToolError with the reason otherwise (or HrError when a set fails).
void ApplyControls(IBaseFilter* filter, const std::vector<ControlRequest>& requests);

} // namespace camtool
