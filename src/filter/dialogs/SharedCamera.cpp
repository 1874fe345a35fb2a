#include "filter/dialogs/SharedCamera.h"

#include <algorithm>
#include <vector>

#include "filter/engine/CameraEngine.h"
#include "platform/Lock.h"

namespace {

// Lives from first use until the module unloads. The lock is held across the call into
// the camera, so a naming that ends meanwhile waits for it; the camera's own calls never
// come back here.
struct Names {
    struct Entry {
        unsigned long id;
        CameraEngine* camera;
    };
    platform::Lock lock;
    std::vector<Entry> entries;  // one per naming, in naming order
    unsigned long lastId = 0;
};

Names& TheNames() {
    static Names names;
    return names;
}

}  // namespace

SharedCamera::Naming SharedCamera::Name(CameraEngine* camera) {
    if (!camera) return Naming();
    Names& names = TheNames();
    platform::AutoLock hold(names.lock);
    names.entries.push_back({++names.lastId, camera});
    return Naming(names.lastId);
}

bool SharedCamera::SetConfig(CameraConfig* config) {
    Names& names = TheNames();
    platform::AutoLock hold(names.lock);
    if (names.entries.empty()) return false;
    names.entries.back().camera->SetConfig(config);
    return true;
}

std::size_t SharedCamera::NamedCount() {
    Names& names = TheNames();
    platform::AutoLock hold(names.lock);
    return names.entries.size();
}

SharedCamera::Naming::~Naming() { Reset(); }

SharedCamera::Naming::Naming(Naming&& other) noexcept : m_Id(other.m_Id) { other.m_Id = 0; }

SharedCamera::Naming& SharedCamera::Naming::operator=(Naming&& other) noexcept {
    if (this != &other) {
        Reset();
        m_Id = other.m_Id;
        other.m_Id = 0;
    }
    return *this;
}

void SharedCamera::Naming::Reset() {
    if (!m_Id) return;
    Names& names = TheNames();
    platform::AutoLock hold(names.lock);
    const unsigned long id = m_Id;
    auto it = std::find_if(names.entries.begin(), names.entries.end(),
                           [id](const Names::Entry& entry) { return entry.id == id; });
    if (it != names.entries.end()) names.entries.erase(it);
    m_Id = 0;
}
