/*
 * Chooses which of two DLL builds the tests use and runs its registration exports, loading it by
 * full path from the test program's own folder.
 */
#include "support/Deliverable.h"

namespace support {

// Keeps the text through the last backslash: C:\t\a.exe gives C:\t\.
std::wstring BinFolder() {
    WCHAR path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path, length);
    return text.substr(0, text.find_last_of(L'\\') + 1);
}

const DeliverableUnderTest& NX7FilterUnderTest() {
    static const DeliverableUnderTest deliverable{L"NX7Filter.dll", L"Vantorel Camera (Praxo)", false,
        {0x5E0C4A71, 0x2B9D, 0x4F36, {0xA8, 0xE2, 0x6C, 0x1D, 0x93, 0xB7, 0xF2, 0x04}}};
    return deliverable;
}

const DeliverableUnderTest& VantorelUnderTest() {
    static const DeliverableUnderTest deliverable{L"Vantorel.dll", L"Vantorel Camera (Strata)", true,
        {0xA3F1D62E, 0x7C48, 0x4B05, {0x9E, 0x1A, 0x2D, 0x7B, 0x5C, 0x08, 0xE6, 0xF9}}};
    return deliverable;
}

const DeliverableUnderTest& TestedDeliverable() {
    char name[32] = {};
    DWORD length = GetEnvironmentVariableA("TEST_DELIVERABLE", name, sizeof name);
    // An unset variable gives length 0; a value too long for the buffer gives the size needed, at
    // least 32, so both fall through to NX7Filter. Case is ignored.
    if (length > 0 && length < sizeof name && lstrcmpiA(name, "Vantorel") == 0) return VantorelUnderTest();
    return NX7FilterUnderTest();
}

std::wstring DeliverablePath(const DeliverableUnderTest& deliverable) { return BinFolder() + deliverable.file; }
std::wstring DeliverablePath() { return DeliverablePath(TestedDeliverable()); }

HRESULT Library::Call(const char* name) const {
    // Reports the error LoadLibraryW left in the constructor, so no call that changes the thread's
    // last error may come in between.
    if (!m_Module) return HRESULT_FROM_WIN32(GetLastError());
    using Simple = HRESULT(STDAPICALLTYPE*)();
    auto entry = Entry<Simple>(name);
    return entry ? entry() : E_NOINTERFACE;
}

// The temporary Library lives to the end of the full expression, so the DLL stays loaded while its
// entry point runs.
HRESULT RegisterDeliverable() { return Library(DeliverablePath()).Call("DllRegisterServer"); }
HRESULT UnregisterDeliverable() { return Library(DeliverablePath()).Call("DllUnregisterServer"); }

}  // namespace support
