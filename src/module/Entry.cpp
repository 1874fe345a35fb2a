// The module's entry points: DllMain with the host-process check, and the class
// factory exports over the class table.
#include <windows.h>
#include <objbase.h>

#include "dshow/ComBoundary.h"
#include "dshow/Factory.h"
#include "filter/engine/DeliverableProfile.h"
#include "module/Deliverable.h"
#include "module/HostProcessRule.h"
#include "module/ProcessSnapshot.h"
#include "platform/ModuleValues.h"
#include "platform/StringTable.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (!platform::ModuleInstance()) {
        platform::UseModule(instance);
        SelectProfile(module::ThisDeliverable().profile);
    }
    // Rewritten at every call with the same contents; readers never lock.
    platform::LoadModuleValues();
    // Checked at every call, not only at attach: a refusal at attach fails the
    // load, any later refusal just keeps the call from the kit. A process list that
    // cannot be had, out of memory included, allows the load like a failed snapshot.
    bool allowed = true;
    ComBoundary([&]() -> HRESULT {
        allowed = module::HostProcessAllowed(module::RunningProcessNames());
        return S_OK;
    });
    if (!allowed) return FALSE;
    return KitDllEntryPoint(instance, reason, reserved);
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) { return KitDllGetClassObject(clsid, riid, ppv); }

STDAPI DllCanUnloadNow() { return KitDllCanUnloadNow(); }
