#pragma once
// The module's class table, its class factories, DLL entry and registration.
//
// The module defines the table:
//     CFactoryTemplate g_Templates[] = { { name, &CLSID_X, CreateX, nullptr, &setupX }, ... };
//     int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
// and its exports forward to the kit:
//     STDAPI DllGetClassObject(REFCLSID c, REFIID i, void** p) { return KitDllGetClassObject(c, i, p); }
//     STDAPI DllCanUnloadNow() { return KitDllCanUnloadNow(); }
//     BOOL WINAPI DllMain(HINSTANCE h, DWORD r, LPVOID v) { return KitDllEntryPoint(h, r, v); }
//     STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
#include <windows.h>
#include <dshow.h>

#include "dshow/Unknown.h"

// Setup data as the filter mapper takes it: the pin and media-type records are the
// mapper's own (REGFILTERPINS, REGPINTYPES), so a module can hand its pin array
// straight to IFilterMapper2::RegisterFilter. REGFILTERPINS::strName is a non-const
// LPWSTR: point it at a static WCHAR array or const_cast a literal (never written).
typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;
typedef REGFILTERPINS AMOVIESETUP_PIN;

struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};

typedef CUnknown* (*LPFNNewCOMObject)(LPUNKNOWN outer, HRESULT* phr);
// Called with TRUE at process attach and FALSE at process detach.
typedef void (*LPFNInitRoutine)(BOOL bLoading, const CLSID* clsid);

struct CFactoryTemplate {
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;                   // may be null
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;  // null: not registered with the mapper

    bool IsClassID(REFCLSID clsid) const { return m_ClsID && IsEqualCLSID(*m_ClsID, clsid); }
    CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr) const { return m_lpfnNew(outer, phr); }
};

// Supplied by the module.
extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

// DllGetClassObject: a class factory for a table entry; CLASS_E_CLASSNOTAVAILABLE otherwise.
HRESULT KitDllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
// DllCanUnloadNow: S_OK when no kit object and no server lock is alive, else S_FALSE.
HRESULT KitDllCanUnloadNow();
// DllMain: records the module instance (platform::UseModule) and runs the table's init
// routines at process attach and detach. Always TRUE.
BOOL KitDllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Registers (TRUE) or removes (FALSE) every table entry's HKCR\CLSID\{clsid} with its
// InprocServer32 (module path of platform::ModuleInstance(), ThreadingModel "Both"), and
// every entry with setup data in the DirectShow filters category through IFilterMapper2.
// Every entry is attempted; the first failure is returned (removing what was never
// registered fails).
HRESULT AMovieDllRegisterServer2(BOOL bRegister);

// Server locks of the class factories (IClassFactory::LockServer).
LONG KitServerLocks();
