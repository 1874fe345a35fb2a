#pragma once
// The module's creatable classes and the filter's setup data.
#include "dshow/Factory.h"

namespace module {

// Also the pins registered in the video input device category.
const AMOVIESETUP_FILTER& FilterSetup();

}  // namespace module
