#pragma once
// The camera engine of the legacy build: owns the frame buffer the acquisition threads
// convert into and the frame signal they raise, starts and stops acquisition, and moves
// the configuration record between the camera, its file and the pin.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "filter/engine/FrameSignal.h"
#include "filter/engine/CameraConfig.h"
#include "filter/engine/CameraEngine.h"
#include "platform/Lock.h"

class CameraDevice;
class EngineHold;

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
    // Into a destination, the first copy of each frame number (the empty frame before
    // any, 0, too) writes the build's two debugger texts after the copy; further copies
    // of that frame, by this pin or another, write nothing.
    uint64_t CopyFrame(unsigned char* destination, int capacity) override;
    // The "SetRes" switch as the file holds it now.
    bool LoadSetRes() override;
    // The module-wide value: read from the file by every engine's construction, and
    // set by the pin dialog's "Not set resolution next time".
    bool KeptSetRes() override;
    // The file's value, for callers without an engine at hand.
    static bool StoredSetRes();
    // Writes the file only; the caller keeps the module-wide value itself.
    static void SaveSetRes(bool on);
    static void KeepSetRes(bool on);

    // Re-entrant: Init calls SetConfig while holding it. Taken as an EngineHold, which
    // the adapter's operations on the engine's behalf ask for: it comes before theirs.
    platform::Lock m_Lock;
    bool m_SdkOpen = false;
    // Zero-filled; its contents are guarded by the adapter's m_OutputLock.
    std::unique_ptr<unsigned char[]> m_Frame;
    std::size_t m_FrameCapacity = 0;
    int m_Inited = 0;
    int m_Playing = 0;
    std::atomic<int> m_FrameSize{0};  // read without the lock by FrameBytes
    int m_Width = 0;
    int m_Height = 0;
    FrameSignal m_FrameReady;  // the adapter publishes into it
    CameraConfig Confg;

private:
    CameraDevice& Device() const;
    // At construction: the camera goes to the resolution the record file holds.
    void RestoreSavedResolution();
    // Under m_Lock: m_Frame and its sizes for the camera's current resolution, handed
    // to the adapter. The old buffer's frame is kept, as far as it fits. False when the
    // camera reports a frame too large to hold (the frame is then empty).
    bool SizeFrame(const EngineHold& hold);
    // Under m_Lock: a resolution change while inited re-sizes the frame for it. False
    // when refused because another engine streams.
    bool ApplyResolution(const EngineHold& hold, int index);

    // The frame number CopyFrame last wrote the debugger texts for (none yet: the
    // largest), under m_Lock.
    uint64_t m_SaidFrame = UINT64_MAX;
};
