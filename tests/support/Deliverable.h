#pragma once
// NX7Filter.dll as a host loads it: from the folder the test programs are built into.
#include <windows.h>

#include <string>

namespace support {

// The folder of the running test program, with a trailing backslash; the deliverable
// and the helper programs are built into the same folder.
std::wstring BinFolder();
std::wstring DeliverablePath();

// A loaded module, freed on destruction.
class Library {
public:
    explicit Library(const std::wstring& path) : m_Module(LoadLibraryW(path.c_str())) {}
    ~Library() {
        if (m_Module) FreeLibrary(m_Module);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    HMODULE Get() const { return m_Module; }
    template <class F>
    F Entry(const char* name) const {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_Module, name)));
    }
    // Calls an entry point without arguments (DllRegisterServer and its kin).
    HRESULT Call(const char* name) const;

private:
    HMODULE m_Module;
};

// LoadLibrary + DllRegisterServer (DllUnregisterServer) of the deliverable; the module
// is freed again before they return.
HRESULT RegisterDeliverable();
HRESULT UnregisterDeliverable();

}  // namespace support
