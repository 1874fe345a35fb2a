#pragma once
// The camera engine of this build: owns the frame buffer the drawing thread fills and
// the frame signal it publishes into, starts and stops capture, and moves the configuration record between the camera,
// its file and the pin.
#include <atomic>
#include <memory>

#include "backend_praxo/SharedDevice.h"
#include "filter/engine/CameraConfig.h"
#include "filter/engine/CameraEngine.h"
#include "filter/engine/FrameSignal.h"
#include "platform/Lock.h"

class CameraDevice;

class CCamera : public CameraEngine {
public:
    CCamera();
    ~CCamera() override;
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    int Init(int unused) override;
    int UnInit() override;
    int Play() override;
    int Stop() override;
    int GetConfig(CameraConfig* config) override;
    int SetConfig(CameraConfig* config) override;
    int FrameBytes() override;
    int GetImageInfo(BITMAPINFOHEADER* header) override;
    int GetImageInfos(BITMAPINFOHEADER* headers, int* count) override;
    uint64_t WaitNewerFrame(uint64_t lastFrame, uint32_t timeoutMs, const std::atomic<bool>& cancelled) override;
    void WakeWaiters() override;
    uint64_t CopyFrame(unsigned char* destination, int capacity) override;
    bool LoadSetRes() override;
    bool KeptSetRes() override;

    platform::Lock m_Lock;  // re-entrant: Init calls SetConfig while holding it
    SharedDevice::Lease m_DeviceLease;  // this engine's share of the open device
    int m_Inited = 0;
    int m_Playing = 0;
    int m_Width = 0;
    int m_Height = 0;
    std::atomic<int> m_FrameSize{0};  // read without the lock by FrameBytes
    std::unique_ptr<unsigned char[]> m_Frame;  // 2 x m_FrameSize bytes
    FrameSignal m_FrameReady;  // the drawing thread publishes into it
    CameraConfig Confg;

private:
    CameraDevice& Device() const { return m_DeviceLease.Device(); }
    void RefreshName();
    void RestoreSavedResolution();
};
