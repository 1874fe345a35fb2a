#include "module/ClassTable.h"

#include <uuids.h>

#include "filter/ClassIds.h"
#include "platform/ModuleValues.h"

#include "filter/CaptureFilter.h"

namespace module {
namespace {

CUnknown* CreateCaptureFilter(LPUNKNOWN outer, HRESULT* phr) { return CaptureFilter::CreateInstance(outer, phr); }

const AMOVIESETUP_MEDIATYPE kPinType = {&MEDIATYPE_Video, &GUID_NULL};

WCHAR kPinName[] = L"OutVideo";

// Two identical entries; the run-time pins are named differently ("~Capture",
// "Preview"). Only the first is registered in the device category.
const AMOVIESETUP_PIN kPins[] = {
    {kPinName, FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, 1, &kPinType},
    {kPinName, FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, 1, &kPinType},
};

// The name points at the friendly-name buffer, which DllMain fills before any
// factory or registration can read it.
const AMOVIESETUP_FILTER kFilterSetup = {
    &CLSID_CaptureFilter, platform::FriendlyName(), MERIT_DO_NOT_USE, sizeof kPins / sizeof kPins[0], kPins,
};

}  // namespace

const AMOVIESETUP_FILTER& FilterSetup() { return kFilterSetup; }

}  // namespace module

CFactoryTemplate g_Templates[] = {
    {platform::FriendlyName(), &CLSID_CaptureFilter, module::CreateCaptureFilter, nullptr, &module::kFilterSetup},
    // The camera settings page ("Property Page", CLSID_CameraSettingsPage) and the
    // format page ("Format Page", CLSID_FormatPage) follow here, in that order,
    // once their classes exist.
};
int g_cTemplates = sizeof g_Templates / sizeof g_Templates[0];
