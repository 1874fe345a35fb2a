#pragma once
// The camera that the start-up "Setting" dialog hands its choice to: the one named by the
// most recent OutPushPin::Init whose pin is still alive. A pin's naming lasts as long as
// the pin (which goes before its filter's engine), and a call through SharedCamera holds
// the names, so a filter released on another thread waits for a call in progress and no
// call ever reaches a freed engine.
#include <cstddef>

class CameraConfig;
class CameraEngine;

class SharedCamera {
public:
    // Un-names its camera when it goes. Move-only.
    class Naming {
    public:
        Naming() = default;
        ~Naming();
        Naming(Naming&& other) noexcept;
        Naming& operator=(Naming&& other) noexcept;
        Naming(const Naming&) = delete;
        Naming& operator=(const Naming&) = delete;

    private:
        friend class SharedCamera;
        explicit Naming(unsigned long id) : m_Id(id) {}
        void Reset();
        unsigned long m_Id = 0;  // 0: names nothing
    };

    // The camera becomes the shared one until the naming goes (or a later one is made).
    static Naming Name(CameraEngine* camera);
    // CCamera::SetConfig of the shared camera; false (and no call) when none is named.
    static bool SetConfig(CameraConfig* config);
    // How many namings are alive (two per filter).
    static std::size_t NamedCount();
};
