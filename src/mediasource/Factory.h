#pragma once
// The media source as the module's class table creates it, without Media Foundation's
// headers (which this library reads at a newer Windows version than the rest).
#include "dshow/Unknown.h"

namespace mediasource {

CUnknown* CreateMediaSource(LPUNKNOWN outer, HRESULT* phr);

}  // namespace mediasource
