#include "support/Deliverable.h"

namespace support {

std::wstring BinFolder() {
    WCHAR path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path, length);
    return text.substr(0, text.find_last_of(L'\\') + 1);
}

std::wstring DeliverablePath() { return BinFolder() + L"NX7Filter.dll"; }

HRESULT Library::Call(const char* name) const {
    if (!m_Module) return HRESULT_FROM_WIN32(GetLastError());
    using Simple = HRESULT(STDAPICALLTYPE*)();
    auto entry = Entry<Simple>(name);
    return entry ? entry() : E_NOINTERFACE;
}

HRESULT RegisterDeliverable() { return Library(DeliverablePath()).Call("DllRegisterServer"); }
HRESULT UnregisterDeliverable() { return Library(DeliverablePath()).Call("DllUnregisterServer"); }

}  // namespace support
