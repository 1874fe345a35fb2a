#pragma once
// The whole DirectShow base-class kit.
#include "dshow/ComPtr.h"
#include "dshow/CritSec.h"
#include "dshow/Enum.h"
#include "dshow/Factory.h"
#include "dshow/Filter.h"
#include "dshow/MediaType.h"
#include "dshow/Pin.h"
#include "dshow/PropertyPage.h"
#include "dshow/SourceStream.h"
#include "dshow/Unknown.h"
