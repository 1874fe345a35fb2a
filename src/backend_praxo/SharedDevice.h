#pragma once
// The one open device of the process, shared by every engine: the first engine's
// lease opens it, the last one's closes and releases it. Hosts create and release
// filter instances while another instance streams (device lists, format probes), so
// no engine may close the library under the others.
#include <memory>
#include <mutex>

class CameraDevice;

class SharedDevice {
public:
    // Held by an engine for its whole life; the destructor gives the device back.
    class Lease {
    public:
        Lease() = default;
        ~Lease() { Release(); }
        Lease(Lease&& other) noexcept : m_Owner(other.m_Owner), m_Device(other.m_Device) {
            other.m_Owner = nullptr;
            other.m_Device = nullptr;
        }
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        CameraDevice& Device() const { return *m_Device; }
        // Gives the device back now; the last lease closes it.
        void Release();

    private:
        friend class SharedDevice;
        Lease(SharedDevice* owner, CameraDevice* device) : m_Owner(owner), m_Device(device) {}
        SharedDevice* m_Owner = nullptr;
        CameraDevice* m_Device = nullptr;
    };

    // The process's one owner; it lives until the module goes.
    static SharedDevice& Process();

    // The first lease creates the device if needed and opens it.
    Lease Acquire();
    // The device, created unopened when none exists (pages and pins only ask while a
    // filter, and so a lease, exists).
    CameraDevice* Instance();
    int Leases();

private:
    void Return();

    std::mutex m_Mutex;  // held while the device opens or closes, so those never overlap
    std::unique_ptr<CameraDevice> m_Device;
    int m_Leases = 0;
};
