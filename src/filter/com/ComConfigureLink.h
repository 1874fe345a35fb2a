#pragma once
// The pages' ConfigureLink over the connected object's IConfigure.
#ifdef _WIN32
#include <memory>

#include "dshow/ComPtr.h"
#include "filter/engine/IConfigure.h"
#include "filter/engine/ConfigureLink.h"

class ComConfigureLink final : public ConfigureLink {
public:
    explicit ComConfigureLink(ComPtr<IConfigure> configure) : m_Configure(std::move(configure)) {}
    long GetConfig(CameraConfig* config) override { return m_Configure->GetConfig(config); }
    long SetConfig(CameraConfig* config) override { return m_Configure->SetConfig(config); }

private:
    ComPtr<IConfigure> m_Configure;
};

// Asks the object for IConfigure into `configure`; a link over it, or null when the object
// has none. The query's result goes to *hr.
inline std::unique_ptr<ConfigureLink> QueryConfigure(IUnknown* object, ComPtr<IConfigure>& configure, HRESULT* hr) {
    *hr = object->QueryInterface(IID_IConfigure, configure.ReleaseAndGetVoidAddress());
    if (FAILED(*hr) || !configure) {
        configure.Reset();
        return nullptr;
    }
    return std::make_unique<ComConfigureLink>(configure);
}

#endif
