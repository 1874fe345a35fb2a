#include "backend_praxo/SharedDevice.h"

#include "backend_praxo/CameraDevice.h"

SharedDevice& SharedDevice::Process() {
    static SharedDevice shared;
    return shared;
}

SharedDevice::Lease& SharedDevice::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        Release();
        m_Owner = other.m_Owner;
        m_Device = other.m_Device;
        other.m_Owner = nullptr;
        other.m_Device = nullptr;
    }
    return *this;
}

void SharedDevice::Lease::Release() {
    if (!m_Owner) return;
    SharedDevice* owner = m_Owner;
    m_Owner = nullptr;
    m_Device = nullptr;
    owner->Return();
}

SharedDevice::Lease SharedDevice::Acquire() {
    std::lock_guard<std::mutex> hold(m_Mutex);
    if (!m_Device) m_Device = std::make_unique<CameraDevice>();
    if (m_Leases == 0) m_Device->Open();  // Init decides by the camera count and the handle
    ++m_Leases;
    return Lease(this, m_Device.get());
}

// Closing stops a capture still running first (a settings dialog may have restarted
// it), so the library sees stop, then close.
void SharedDevice::Return() {
    std::lock_guard<std::mutex> hold(m_Mutex);
    if (--m_Leases > 0) return;
    m_Device->Close();
    m_Device.reset();
}

CameraDevice* SharedDevice::Instance() {
    std::lock_guard<std::mutex> hold(m_Mutex);
    if (!m_Device) m_Device = std::make_unique<CameraDevice>();
    return m_Device.get();
}

int SharedDevice::Leases() {
    std::lock_guard<std::mutex> hold(m_Mutex);
    return m_Leases;
}
