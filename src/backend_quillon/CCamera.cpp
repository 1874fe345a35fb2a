#include "backend_quillon/CCamera.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "backend_quillon/CameraDevice.h"
#include "backend_quillon/Models.h"
#include "filter/engine/FrameHeader.h"
#include "filter/engine/UserSettings.h"
#include "platform/Debug.h"
#include "platform/DeviceWatch.h"
#include "platform/Folders.h"
#include "platform/ModuleValues.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"

namespace {

constexpr int kStartupResolutionString = 4;


}  // namespace

CCamera::CCamera() {
    CameraDevice& device = Device();
    device.InitSdk();
    m_SdkOpen = true;
    device.SetName(device.DeviceName(0));
    device.ResumeDevice();
    device.GetExposure();
    KeepSetRes(StoredSetRes());
    RestoreSavedResolution();
}

// The camera comes up at its own resolution, while the record file keeps the one last
// chosen (the "Setting" dialog, the format page). Without this, a stream that does not
// ask again would start at the camera's own and save that over the choice. Another
// engine's stream keeps its size (ApplyResolution refuses). Either way Confg names the
// camera's resolution, so a later SetConfig asking for another one is not taken as no
// change.
void CCamera::RestoreSavedResolution() {
    EngineHold hold(m_Lock);
    CameraDevice& device = Device();
    const int resolutions = device.GetResolutionCount();
    if (resolutions < 1) return;
    CameraConfig saved;
    if (saved.LoadFile(nullptr)) {
        const int index = saved.m_Format.m_Resolution;
        // An index this camera does not list (another camera's record, a damaged file)
        // leaves the camera's own; the next save then records that one.
        if (index >= 0 && index < resolutions && index != device.GetResolution()) ApplyResolution(hold, index);
    }
    Confg.m_Format.m_Resolution = device.GetResolution();
}

// Acquisition may go on for another engine: the adapter lets go of this engine's buffer
// and signal before they go.
CCamera::~CCamera() {
    if (m_Playing) Stop();
    if (m_Inited) UnInit();
    EngineHold hold(m_Lock);
    Device().SetOutput(hold, this, nullptr, 0, nullptr);
}

CameraDevice& CCamera::Device() const { return CameraDevice::Instance(); }

int CCamera::Init(int) {
    CameraDevice& device = Device();
    if (!m_SdkOpen) {
        device.InitSdk();
        m_SdkOpen = true;
    }
    if (platform::InteractiveSwitch() && !platform::device_watch::Running()) platform::device_watch::Start();

    EngineHold hold(m_Lock);
    if (m_Inited) return 1;
    const int cameras = device.DeviceCount();
    device.SetName("");
    if (cameras < 1) return 0;
    device.SetName(device.DeviceName(0));

    SetConfig(&Confg);
    // Another engine's stream has fixed the camera's size: this one streams at it too.
    if (device.Players() > m_Playing) Confg.m_Format.m_Resolution = device.GetResolution();
    // A camera that reports a frame too large to hold is not streamed.
    if (!SizeFrame(hold)) return 0;
    m_Inited = 1;
    return 1;
}

bool CCamera::SizeFrame(const EngineHold& hold) {
    CameraDevice& device = Device();
    const int resolution = device.GetResolution();
    const int width = device.GetResWidth(resolution);
    const int height = device.GetResHeight(resolution);
    const bool fits = FrameFitsAnInt(width, height);
    const models::EnlargedMode* enlarged = device.Enlarged();
    if (!fits && !enlarged) platform::DebugOutputF("SizeFrame: frame size [%d,%d] too large\n", width, height);
    int frameSize = fits ? std::max(width, 0) * std::max(height, 0) * 3 : 0;
    std::size_t capacity = std::size_t(2) * std::size_t(frameSize);
    // The resized frame is written whole: the buffer holds exactly one.
    if (enlarged) {
        frameSize = int(enlarged->FrameBytes());
        capacity = enlarged->FrameBytes();
    }

    std::unique_ptr<unsigned char[]> frame;
    if (!m_Frame || capacity != m_FrameCapacity) {
        try {
            frame = std::make_unique<unsigned char[]>(capacity);  // zero-filled
        } catch (const std::bad_alloc&) {
            // The old buffer stays in use; the pin copies what it holds, cut to the sample.
            capacity = m_FrameCapacity;
        }
    }
    // The acquisition threads may be converting into the old buffer: the adapter is handed
    // the new one under its lock, and the old one goes only after that.
    device.ReplaceOutput(hold, this, &m_FrameReady, [&] {
        if (frame) {
            if (m_Frame) std::memcpy(frame.get(), m_Frame.get(), std::min(capacity, m_FrameCapacity));
            m_Frame.swap(frame);
            m_FrameCapacity = capacity;
        }
        m_Width = width;
        m_Height = height;
        m_FrameSize = int(std::min<std::size_t>(std::size_t(frameSize), m_FrameCapacity));
        return CameraDevice::OutputBuffer{m_Frame.get(), m_FrameCapacity};
    });
    return fits || enlarged;
}

// The adapter stops converting into this engine's buffer (acquisition may run on for
// others); a reader still waiting returns with the last frame held.
int CCamera::UnInit() {
    platform::device_watch::End();
    EngineHold hold(m_Lock);
    m_Inited = 0;
    Device().SetOutput(hold, this, nullptr, 0, nullptr);
    return 1;
}

int CCamera::Play() {
    EngineHold hold(m_Lock);
    if (m_Playing) return 1;
    m_Playing = 1;
    CameraDevice& device = Device();
    // Another engine alone may have changed the camera's size since this one's Init.
    if (m_Inited && (device.GetResWidth(device.GetResolution()) != m_Width ||
                     device.GetResHeight(device.GetResolution()) != m_Height))
        SizeFrame(hold);
    device.SetRawDepth(8);
    // Acquisition another engine started keeps running; the first player starts it.
    device.JoinCapture(hold);
    // Joining a running acquisition begins this engine's signal again after its own Stop
    // ended it.
    if (m_Inited) device.BeginIfRunning(hold, m_FrameReady);
    if (device.GetTeamIndex() == -1) {
        // The adapter takes m_RawReady itself under its lock; this only says which buffer.
        if (unsigned char* ready = device.ReadyRaw()) device.CalcWhiteBalance(ready, 0);
    }
    return 1;
}

int CCamera::Stop() {
    EngineHold hold(m_Lock);
    if (m_Playing) {
        m_Playing = 0;
        // Readers stop waiting now, not once the acquisition threads have been joined
        // (a wait for the camera's next frame may hold them a whole frame period).
        m_FrameReady.End();
        // Only the last player stops acquisition; after a lost camera nothing starts it.
        Device().LeaveCapture(hold);
    }
    return 1;
}

int CCamera::GetConfig(CameraConfig* config) {
    if (!config) return 0;
    config->LoadFile(nullptr);

    EngineHold hold(m_Lock);
    CameraDevice& device = Device();
    const models::ModelRow& model = device.Model();
    const int team = device.GetTeamIndex();
    if (team != -1) device.LoadTeam(team);

    if (team == -1) {
        char text[16];
        platform::LoadText(kStartupResolutionString, text, sizeof text);
        const int startup = std::atoi(text);
        config->m_Format.m_Resolution = startup;
        if (startup <= 0 || !ApplyResolution(hold, startup)) config->m_Format.m_Resolution = device.GetResolution();
        device.SetPixelclock(model.startClock);
        device.SetAutoExposure(1);
    } else if (!(model.enlarged && config->m_Format.m_Resolution == model.enlarged->index)) {
        config->m_Format.m_Resolution = device.GetResolution();
    }

    unsigned char autoExposure = 0;
    device.GetAutoExposure(&autoExposure);
    config->m_AutoExposure = autoExposure;
    config->m_Target = device.GetAETarget();
    config->m_Gain = static_cast<uint16_t>(device.GetAnaloggain());
    config->m_Exposure = static_cast<int32_t>(device.GetExposure());

    if (team == -1) {
        if (model.startGain != models::kOwnGain) config->m_Gain = static_cast<uint16_t>(model.startGain);
        device.SetAnaloggain(config->m_Gain);
        config->m_Exposure = 50;
        device.SetExposure(50.0f);
    }

    int blue = 0, green = 0, red = 0;
    device.GetChannelGain(&blue, &green, &red);
    config->m_BGain = blue;
    config->m_GGain = green;
    config->m_RGain = red;
    config->m_Gamma = device.GetGamma();
    config->m_Contrast = device.GetContrast();
    config->m_Saturation = device.GetSaturation();
    config->m_BlackLevel = device.GetBlacklevel();
    config->m_Team = device.GetTeamIndex();
    config->m_Speed = device.GetPixelclock();
    config->m_Format.m_Reserved2 = 0;
    config->m_Format.m_Reserved3 = 0;
    config->m_Format.m_Reserved4 = 0;
    config->m_Format.m_Reserved5 = 0;

    Confg = *config;
    return 1;
}

// Only the resolution is applied here; the settings interfaces write the rest directly.
// While another engine streams the request stays in the file only, and Confg keeps the
// camera's resolution, so the same request applies once that stream has ended.
int CCamera::SetConfig(CameraConfig* config) {
    if (!config) return 0;
    config->SaveFile(nullptr);

    EngineHold hold(m_Lock);
    const bool applied = config->m_Format.m_Resolution == Confg.m_Format.m_Resolution ||
                         ApplyResolution(hold, config->m_Format.m_Resolution);
    if (config != &Confg) Confg = *config;
    if (!applied) Confg.m_Format.m_Resolution = Device().GetResolution();
    return 1;
}

// The adapter restarts a running acquisition at the new size; the frame follows it, so
// frames keep coming (the pin cuts them to its sample). False when another engine's
// stream keeps the camera at its size.
bool CCamera::ApplyResolution(const EngineHold& hold, int index) {
    return Device().ApplyResolution(hold, index, m_Playing, [&] {
        if (m_Inited) SizeFrame(hold);
    });
}

int CCamera::FrameBytes() { return m_FrameSize; }

// A frame decoded while nobody waited is converted as the wait begins; while it lasts,
// each new frame is converted as it comes.
uint64_t CCamera::WaitNewerFrame(uint64_t lastFrame, uint32_t timeoutMs, const std::atomic<bool>& cancelled) {
    CameraDevice& device = Device();
    device.Attend(this, 1);
    const uint64_t newest = m_FrameReady.WaitNewer(lastFrame, timeoutMs, &cancelled);
    device.Attend(this, -1);
    return newest;
}

void CCamera::WakeWaiters() { m_FrameReady.Wake(); }

uint64_t CCamera::CopyFrame(unsigned char* destination, int capacity) {
    EngineHold hold(m_Lock);
    const int bytes = std::min<int>(m_FrameSize, std::max(capacity, 0));
    const uint64_t copied =
        Device().CopyOutput(hold, m_Frame.get(), destination, std::size_t(std::max(bytes, 0)), m_FrameReady);
    // Two pins copy every frame, and a pin copies the last one again while none comes:
    // one pair per frame, not per copy.
    if (destination && copied != m_SaidFrame) {
        m_SaidFrame = copied;
        platform::DebugOutput("\n------------ Over --------------\n");
        platform::DebugOutput("\nXXXXXXXXXXXXXXXXX Over XXXXXXXXXXXX\n");
    }
    return copied;
}

int CCamera::GetImageInfo(BITMAPINFOHEADER* header) {
    if (!header) return 0;
    EngineHold hold(m_Lock);
    *header = FrameHeader(m_Width, m_Height);
    return 1;
}

int CCamera::GetImageInfos(BITMAPINFOHEADER* headers, int* count) {
    if (!count) return 0;
    CameraDevice& device = Device();
    device.SetName(device.DeviceCount() >= 1 ? device.DeviceName(0) : "NoCameral");

    EngineHold hold(m_Lock);
    const int capacity = headers ? *count : 0;
    const int resolutions = device.GetResolutionCount();
    for (int i = 0; i < resolutions; ++i) {
        if (capacity < i + 1) {
            *count = i;
            return 1;
        }
        headers[i] = FrameHeader(device.GetResWidth(i), device.GetResHeight(i));
    }
    *count = std::max(resolutions, 0);
    return 1;
}

namespace {

std::atomic<bool> g_SetRes{true};  // the module-wide "SetRes" value

}  // namespace

bool CCamera::StoredSetRes() { return user_settings::ReadSetRes(); }

bool CCamera::LoadSetRes() { return StoredSetRes(); }

bool CCamera::KeptSetRes() { return g_SetRes.load(); }

void CCamera::KeepSetRes(bool on) { g_SetRes.store(on); }

void CCamera::SaveSetRes(bool on) { user_settings::WriteSetRes(on); }
