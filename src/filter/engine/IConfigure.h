#pragma once
// The custom interface through which pages and dialogs exchange a whole CameraConfig with
// the output pin (the filter forwards queries for it to its first pin).
#ifdef _WIN32

#include <windows.h>
#include <unknwn.h>

#include "filter/engine/CameraConfig.h"

// {64695BFF-7D57-47F2-84FB-4809742A32B8}; a constant rather than DEFINE_GUID, so no
// translation unit has to be the one that instantiates it.
inline constexpr IID IID_IConfigure = {
    0x64695bff, 0x7d57, 0x47f2, {0x84, 0xfb, 0x48, 0x09, 0x74, 0x2a, 0x32, 0xb8}};

struct IConfigure : public IUnknown {
    // Fills the caller's record with the camera's current settings.
    STDMETHOD(GetConfig)(CameraConfig* pConfig) PURE;
    // Hands the record to the engine and makes the pin's media type follow its resolution.
    STDMETHOD(SetConfig)(CameraConfig* pConfig) PURE;
};

// Lets __uuidof(IConfigure) and IID_PPV_ARGS work with mingw's headers.
__CRT_UUID_DECL(IConfigure, 0x64695bff, 0x7d57, 0x47f2, 0x84, 0xfb, 0x48, 0x09, 0x74, 0x2a, 0x32,
                0xb8)

#endif  // _WIN32
