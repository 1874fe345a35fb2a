#include "module/ClassTable.h"

#include <uuids.h>

#include "filter/com/ClassIds.h"
#include "platform/ModuleValues.h"

#include "filter/com/CaptureFilter.h"
#include "filter/com/FormatPage.h"
#include "filter/dialogs/PinDialogHook.h"
#include "filter/com/PropertyPage.h"
#include "filter/dialogs/SettingsPageHook.h"
#include "mediasource/Factory.h"
#include "module/Deliverable.h"

namespace module {
namespace {

CUnknown* CreateCaptureFilter(LPUNKNOWN outer, HRESULT* phr) { return CaptureFilter::CreateInstance(outer, phr); }
CUnknown* CreateSettingsPage(LPUNKNOWN outer, HRESULT* phr) { return PropertyPage::CreateInstance(outer, phr); }
CUnknown* CreateFormatPage(LPUNKNOWN outer, HRESULT* phr) { return FormatPage::CreateInstance(outer, phr); }
CUnknown* CreateMediaSource(LPUNKNOWN outer, HRESULT* phr) {
    return mediasource::CreateMediaSource(outer, phr);
}

// The deliverable's own media source class, from its profile; filled at process attach,
// before any factory or registration reads the table.
GUID g_MediaSourceClass = {};

void AttachMediaSource(BOOL loading, const CLSID*) {
    if (!loading) return;
    const ClassId& id = ThisDeliverable().profile.mediaSourceClass;
    g_MediaSourceClass.Data1 = id.data1;
    g_MediaSourceClass.Data2 = id.data2;
    g_MediaSourceClass.Data3 = id.data3;
    for (int i = 0; i < 8; ++i) g_MediaSourceClass.Data4[i] = id.data4[i];
}

// The pin-hosted dialog and the settings page get this build's settings logic for as
// long as the module is loaded; the settings page's entry carries both because both are
// the settings code.
void AttachSettings(BOOL loading, const CLSID*) {
    const Deliverable& deliverable = ThisDeliverable();
    InstallPinDialogHook(loading ? deliverable.pinDialog : nullptr);
    InstallSettingsPageHook(loading ? deliverable.settingsPage : nullptr);
}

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
    {L"Property Page", &CLSID_CameraSettingsPage, module::CreateSettingsPage, module::AttachSettings, nullptr},
    {L"Format Page", &CLSID_FormatPage, module::CreateFormatPage, nullptr, nullptr},
    // Registered as a class only (HKCR, which registration writes to the machine's
    // classes): Media Foundation finds a media source by its class id.
    {platform::FriendlyName(), &module::g_MediaSourceClass, module::CreateMediaSource, module::AttachMediaSource, nullptr},
};
int g_cTemplates = sizeof g_Templates / sizeof g_Templates[0];
