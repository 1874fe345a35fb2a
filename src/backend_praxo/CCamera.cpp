#include "backend_praxo/CCamera.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "backend_praxo/CameraDevice.h"
#include "filter/engine/FrameHeader.h"
#include "platform/Debug.h"
#include "platform/DeviceWatch.h"
#include "platform/ModuleValues.h"

// The first engine of the process opens the device; the others share it.
CCamera::CCamera() {
    platform::DebugOutput("CCamera::CCamera");
    m_DeviceLease = SharedDevice::Process().Acquire();
    CameraDevice& device = Device();
    CopyText(device.m_Name, sizeof device.m_Name, device.DeviceName(0));
    device.LoadSetRes();
    RestoreSavedResolution();
}

// The record file keeps the resolution the pins were last set to, while the camera
// comes up at its own. The pins offer the camera's resolution but accept only the
// record's, so a camera left at another one could never connect: put it back first.
// Another engine's stream keeps its resolution (SetResolution refuses to move it). Either
// way Confg names the camera's resolution, so a later SetConfig asking for another one is
// not taken as no change.
void CCamera::RestoreSavedResolution() {
    CameraDevice& device = Device();
    CameraConfig saved;
    if (saved.LoadFile(nullptr)) {
        int index = saved.m_Format.m_Resolution;
        if (index >= 0 && index < device.GetResolutionCount() && index != device.GetResolution())
            device.SetResolution(index);
    }
    Confg.m_Format.m_Resolution = device.GetResolution();
}

CCamera::~CCamera() {
    platform::DebugOutput("CCamera::~CCamera");
    if (m_Playing) Stop();
    if (m_Inited) UnInit();
    platform::device_watch::End();
    // Capture may go on for other engines or a settings dialog: the drawing thread
    // lets go of this buffer before it goes.
    Device().SetOutput(this, nullptr, 0);
    m_Frame.reset();
    m_DeviceLease.Release();  // the last engine stops capture and closes the device
}

int CCamera::Init(int) {
    platform::DebugOutput("CCamera::Init");
    if (platform::InteractiveSwitch() && !platform::device_watch::Running()) platform::device_watch::Start();

    platform::AutoLock hold(m_Lock);
    if (m_Inited == 1) return 1;
    CameraDevice& device = Device();
    device.m_Name[0] = '\0';
    if (device.DeviceCount() < 1) return 0;
    CopyText(device.m_Name, sizeof device.m_Name, device.DeviceName(0));
    // A camera that is there but did not open (busy elsewhere) captures nothing.
    if (!device.m_Handle) return 0;

    SetConfig(&Confg);
    Confg.m_Format.m_Resolution = device.GetResolution();
    m_Width = device.GetResWidth(Confg.m_Format.m_Resolution);
    m_Height = device.GetResHeight(Confg.m_Format.m_Resolution);

    // No size (or one the device call failed to read) leaves an empty frame, as ever.
    if (m_Width <= 0 || m_Height <= 0) platform::DebugOutputF("CCamera::Init: no frame size [%d,%d]\n", m_Width, m_Height);
    if (!FrameFitsAnInt(m_Width, m_Height)) {
        platform::DebugOutputF("CCamera::Init: frame size [%d,%d] too large\n", m_Width, m_Height);
        return 0;
    }
    int frameSize = std::max(m_Width, 0) * std::max(m_Height, 0) * 3;
    std::size_t capacity = std::size_t(2) * std::size_t(frameSize);
    // No memory here is the host's E_OUTOFMEMORY at the pin's COM boundary, not a failed
    // Init, whose message box would stand in the host's way.
    auto frame = std::make_unique<unsigned char[]>(capacity);
    // The drawing thread may still be writing into the old buffer: it is handed the new
    // one under its lock, and the old one goes only after that.
    {
        platform::AutoLock output(device.m_OutputLock);
        m_Frame.swap(frame);
        m_FrameSize = frameSize;
        device.SetOutput(this, m_Frame.get(), capacity, &m_FrameReady);
    }
    m_Inited = 1;
    platform::DebugOutputF("\nImageSize [%d,%d]\n", m_Width, m_Height);
    return 1;
}

int CCamera::UnInit() {
    platform::DebugOutput("CCamera::UnInit");
    platform::device_watch::End();
    platform::AutoLock hold(m_Lock);
    m_Inited = 0;
    return 1;
}

int CCamera::Play() {
    platform::DebugOutput("CCamera::Play");
    platform::AutoLock hold(m_Lock);
    if (m_Playing == 0) {
        m_Playing = 1;
        Device().JoinCapture();
        Device().BeginFrames(m_FrameReady);
    }
    return 1;
}

int CCamera::Stop() {
    platform::DebugOutput("CCamera::Stop");
    platform::AutoLock hold(m_Lock);
    if (m_Playing == 1) {
        m_Playing = 0;
        // Readers stop waiting now, not once the drawing thread has been joined; capture
        // may run on for other engines.
        m_FrameReady.End();
        Device().LeaveCapture();
    }
    return 1;
}

int CCamera::GetConfig(CameraConfig* config) {
    platform::DebugOutput("CCamera::GetConfig");
    if (!config) return 0;
    const bool loaded = config->LoadFile(nullptr) != 0;

    platform::AutoLock hold(m_Lock);
    CameraDevice& device = Device();
    // The record's resolution is the pins' choice, but none at all (no file yet) or one
    // this camera does not list (another camera's record, a damaged file) would leave them
    // no type to accept: the camera's own stands in, and the next save records it. A
    // negative one still asks the pins for the whole list.
    const int resolutions = device.GetResolutionCount();
    if (resolutions > 0 && (!loaded || config->m_Format.m_Resolution >= resolutions))
        config->m_Format.m_Resolution = device.GetResolution();
    int team = device.GetTeamIndex();
    // A running stream keeps its resolution whatever the team carries (LoadTeam).
    if (team != -1) device.LoadTeam(team);

    config->m_AutoExposure = device.GetAutoExposure();
    config->m_Target = device.GetAETarget();
    config->m_Gain = static_cast<uint16_t>(device.GetAnaloggain());
    config->m_Exposure = static_cast<int32_t>(device.GetExposure());
    device.GetChannelGain();
    config->m_BGain = static_cast<int32_t>(device.m_ChannelGain[2]);
    config->m_GGain = static_cast<int32_t>(device.m_ChannelGain[1]);
    config->m_RGain = static_cast<int32_t>(device.m_ChannelGain[0]);
    config->m_Gamma = device.GetGamma();
    config->m_Contrast = device.GetContrast();
    config->m_Saturation = device.GetSaturation();
    config->m_BlackLevel = device.GetBlacklevel();
    config->m_Team = team;
    config->m_Speed = device.GetPixelclock();
    config->m_Format.m_Reserved2 = 0;
    config->m_Format.m_Reserved3 = 0;
    config->m_Format.m_Reserved4 = 0;
    config->m_Format.m_Reserved5 = 0;

    Confg = *config;
    return 1;
}

// Only the resolution is applied here; the settings interfaces write the rest directly.
// While any engine streams, the camera keeps the stream's resolution: the request is
// kept in the file only, and Confg keeps the running one, so a later SetConfig applies
// it once no stream runs.
int CCamera::SetConfig(CameraConfig* config) {
    platform::DebugOutput("CCamera::SetConfig");
    if (!config) return 0;
    config->SaveFile(nullptr);

    platform::AutoLock hold(m_Lock);
    if (config->m_Format.m_Resolution != Confg.m_Format.m_Resolution) {
        CameraDevice& device = Device();
        platform::AutoLock play(device.m_PlayLock);
        if (device.Streaming()) return 1;
        device.SetResolution(config->m_Format.m_Resolution);
        Confg = *config;
    }
    return 1;
}

int CCamera::FrameBytes() { return m_FrameSize; }

// Takes no engine lock: Stop, which ends the wait, holds m_Lock meanwhile.
uint64_t CCamera::WaitNewerFrame(uint64_t lastFrame, uint32_t timeoutMs, const std::atomic<bool>& cancelled) {
    return m_FrameReady.WaitNewer(lastFrame, timeoutMs, &cancelled);
}

void CCamera::WakeWaiters() { m_FrameReady.Wake(); }

uint64_t CCamera::CopyFrame(unsigned char* destination, int capacity) {
    platform::AutoLock hold(m_Lock);
    CameraDevice& device = Device();
    platform::AutoLock output(device.m_OutputLock);
    int bytes = std::min<int>(m_FrameSize, std::max(capacity, 0));
    if (destination && m_Frame && bytes > 0) std::memcpy(destination, m_Frame.get(), std::size_t(bytes));
    // The drawing thread publishes under m_OutputLock after writing: this count is the
    // frame just copied.
    return m_FrameReady.Count();
}

int CCamera::GetImageInfo(BITMAPINFOHEADER* header) {
    if (!header) return 0;
    platform::AutoLock hold(m_Lock);
    *header = FrameHeader(m_Width, m_Height);
    return 1;
}

void CCamera::RefreshName() {
    CameraDevice& device = Device();
    if (device.DeviceCount() < 1)
        device.m_Name[0] = '\0';
    else
        CopyText(device.m_Name, sizeof device.m_Name, device.DeviceName(0));
}

int CCamera::GetImageInfos(BITMAPINFOHEADER* headers, int* count) {
    platform::DebugOutput("CCamera::GetImageInfos");
    if (!count) return 0;
    platform::AutoLock hold(m_Lock);
    RefreshName();
    CameraDevice& device = Device();
    int capacity = headers ? *count : 0;
    int resolutions = device.GetResolutionCount();
    for (int i = 0; i < resolutions; ++i) {
        if (i + 1 > capacity) {
            *count = i;
            return 1;
        }
        headers[i] = FrameHeader(device.GetResWidth(i), device.GetResHeight(i));
    }
    *count = resolutions;
    return 1;
}

bool CCamera::LoadSetRes() { return Device().LoadSetRes(); }

bool CCamera::KeptSetRes() { return Device().m_SetRes; }

std::unique_ptr<CameraEngine> MakeCameraEngine() { return std::make_unique<CCamera>(); }
