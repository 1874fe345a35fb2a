#pragma once
// The deliverable under test as a host loads it: from the folder the test programs are
// built into. A program tests NX7Filter.dll unless TEST_DELIVERABLE names Vantorel, so
// one program can be run against either build.
#include <windows.h>

#include <string>

namespace support {

// The folder of the running test program, with a trailing backslash; the deliverable
// and the helper programs are built into the same folder.
std::wstring BinFolder();

struct DeliverableUnderTest {
    const wchar_t* file;          // the DLL's file name in BinFolder()
    const wchar_t* friendlyName;  // its device's name
    bool vantorel;
    CLSID mediaSource;            // its Media Foundation media source class
};
const DeliverableUnderTest& NX7FilterUnderTest();
const DeliverableUnderTest& VantorelUnderTest();
const DeliverableUnderTest& TestedDeliverable();

std::wstring DeliverablePath();
std::wstring DeliverablePath(const DeliverableUnderTest& deliverable);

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
