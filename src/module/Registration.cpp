// DllRegisterServer / DllUnregisterServer: the kit's class registration plus the
// filter's entry in the video input device category, so device enumeration lists it
// like a camera.
#include <windows.h>
#include <objbase.h>
#include <strmif.h>
#include <uuids.h>

#include "dshow/ComBoundary.h"
#include "dshow/ComPtr.h"
#include "dshow/Factory.h"
#include "filter/com/ClassIds.h"
#include "module/ClassTable.h"
#include "platform/ModuleValues.h"
#include "platform/StringTable.h"

STDAPI DllRegisterServer();
STDAPI DllUnregisterServer();

namespace {

// The friendly name as the string table has it now, also the device's instance name.
struct DeviceName {
    DeviceName() { platform::LoadText(3, text, platform::kFriendlyNameLength); }
    WCHAR text[platform::kFriendlyNameLength];
};

HRESULT CreateMapper(ComPtr<IFilterMapper2>* mapper) {
    return CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                            mapper->ReleaseAndGetVoidAddress());
}

HRESULT RegisterDevice() {
    HRESULT hr = AMovieDllRegisterServer2(TRUE);
    if (FAILED(hr)) return hr;
    ComPtr<IFilterMapper2> mapper;
    hr = CreateMapper(&mapper);
    if (FAILED(hr)) return hr;
    DeviceName name;
    REGFILTER2 record = {};
    record.dwVersion = 1;
    record.dwMerit = MERIT_DO_NOT_USE;
    // Only the first of the two pin entries.
    record.cPins = 1;
    record.rgPins = module::FilterSetup().lpPin;
    return mapper->RegisterFilter(CLSID_CaptureFilter, name.text, nullptr, &CLSID_VideoInputDeviceCategory, name.text,
                                  &record);
}

HRESULT UnregisterDevice() {
    HRESULT hr = AMovieDllRegisterServer2(FALSE);
    if (FAILED(hr)) return hr;
    ComPtr<IFilterMapper2> mapper;
    hr = CreateMapper(&mapper);
    if (FAILED(hr)) return hr;
    DeviceName name;
    return mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, name.text, CLSID_CaptureFilter);
}

}  // namespace

// The class keys' paths are built as strings: out of memory answers E_OUTOFMEMORY.
STDAPI DllRegisterServer() { return ComBoundary(RegisterDevice); }

STDAPI DllUnregisterServer() { return ComBoundary(UnregisterDevice); }
