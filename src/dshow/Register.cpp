/*
 * Adds or removes the COM and filter mapper entries for the classes listed in g_Templates.
 * AMovieDllRegisterServer2 handles both directions through bRegister: it finds the module's path,
 * writes or deletes a CLSID key per template, and calls the filter mapper for templates that carry
 * setup data. A failing entry does not stop the run; the first error is returned after the rest
 * has been tried, so a failed call may have taken effect in part.
 */
#include <string>

#include <windows.h>
#include <objbase.h>
#include <dshow.h>
#include <uuids.h>

#include "dshow/ComPtr.h"
#include "dshow/Factory.h"
#include "platform/Debug.h"
#include "platform/StringTable.h"

namespace {

class RegKey {
public:
    RegKey() = default;
    ~RegKey() {
        if (m_Key) RegCloseKey(m_Key);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    // Meant for an empty holder: a key already held would be overwritten without being closed.
    HKEY* Put() { return &m_Key; }
    HKEY Get() const { return m_Key; }

private:
    HKEY m_Key = nullptr;
};

std::wstring ClsidText(const CLSID& clsid) {
    // The braced text form has 38 characters, 39 with the terminator, so 40 is enough.
    WCHAR text[40] = {};
    StringFromGUID2(clsid, text, 40);
    return text;
}

HRESULT SetValue(HKEY key, const WCHAR* name, const std::wstring& value) {
    // The size is in bytes and counts the terminator. A null name writes the key's default value.
    LONG rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
    return HRESULT_FROM_WIN32(rc);
}

HRESULT RegisterServerClass(const CFactoryTemplate& entry, const std::wstring& modulePath) {
    std::wstring path = L"CLSID\\" + ClsidText(*entry.m_ClsID);
    RegKey clsidKey;
    LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, clsidKey.Put(),
                              nullptr);
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
    HRESULT hr = SetValue(clsidKey.Get(), nullptr, entry.m_Name ? entry.m_Name : L"");
    if (FAILED(hr)) return hr;
    RegKey serverKey;
    rc = RegCreateKeyExW(clsidKey.Get(), L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, serverKey.Put(),
                         nullptr);
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
    hr = SetValue(serverKey.Get(), nullptr, modulePath);
    if (FAILED(hr)) return hr;
    return SetValue(serverKey.Get(), L"ThreadingModel", L"Both");
}

HRESULT RemoveServerClass(const CFactoryTemplate& entry) {
    std::wstring path = L"CLSID\\" + ClsidText(*entry.m_ClsID);
    // Removes the InprocServer32 subkey along with the CLSID key; a plain RegDeleteKeyW refuses a
    // key that has subkeys.
    LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
    return HRESULT_FROM_WIN32(rc);
}

HRESULT RegisterWithMapper(IFilterMapper2* mapper, const AMOVIESETUP_FILTER& setup, BOOL bRegister) {
    if (!bRegister) return mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *setup.clsID);
    REGFILTER2 record = {};
    // Version 1 selects the cPins and rgPins members of the record's union. The pin array is
    // borrowed from setup, not copied.
    record.dwVersion = 1;
    record.dwMerit = setup.dwMerit;
    record.cPins = setup.nPins;
    record.rgPins = setup.lpPin;
    return mapper->RegisterFilter(*setup.clsID, setup.strName, nullptr, &CLSID_LegacyAmFilterCategory, nullptr,
                                  &record);
}

// COM stays initialised only for the duration of the mapper calls, and only if we did it.
class ComScope {
public:
    // S_FALSE, meaning COM was already initialised on this thread, also needs its CoUninitialize.
    // RPC_E_CHANGED_MODE means another apartment model is in force; the mapper calls can run under
    // it, but it is not ours to end.
    ComScope() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(m_hr)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT m_hr;
};

}  // namespace

HRESULT AMovieDllRegisterServer2(BOOL bRegister) {
    WCHAR modulePath[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(static_cast<HMODULE>(platform::ModuleInstance()), modulePath, MAX_PATH);
    // A result of MAX_PATH means the path was cut short, and a cut path must not reach the
    // registry.
    if (length == 0 || length >= MAX_PATH) return HRESULT_FROM_WIN32(GetLastError());

    HRESULT result = S_OK;
    auto note = [&result](HRESULT hr) {
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    };

    // Registering: classes first so the mapper can find the servers; removing: the
    // mapper entries first, while the classes still exist.
    if (bRegister) {
        for (int i = 0; i < g_cTemplates; ++i) note(RegisterServerClass(g_Templates[i], modulePath));
    }

    bool anySetup = false;
    for (int i = 0; i < g_cTemplates; ++i) anySetup = anySetup || g_Templates[i].m_pAMovieSetup_Filter;
    if (anySetup) {
        // Declared before mapper and so destroyed after it: the interface is released while COM is
        // still initialised.
        ComScope com;
        ComPtr<IFilterMapper2> mapper;
        HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                      mapper.ReleaseAndGetVoidAddress());
        note(hr);
        if (SUCCEEDED(hr)) {
            for (int i = 0; i < g_cTemplates; ++i) {
                const AMOVIESETUP_FILTER* setup = g_Templates[i].m_pAMovieSetup_Filter;
                if (!setup) continue;
                hr = RegisterWithMapper(mapper.Get(), *setup, bRegister);
                if (FAILED(hr)) platform::DebugOutputF("filter mapper %s failed: 0x%08lx", bRegister ? "register" : "unregister", hr);
                note(hr);
            }
        }
    }

    if (!bRegister) {
        for (int i = 0; i < g_cTemplates; ++i) note(RemoveServerClass(g_Templates[i]));
    }
    return result;
}
