#pragma once
// The process-wide adapter over the camera library: numbered capabilities and
// properties become named operations, with the range caches and availability
// flags the settings interfaces read afterwards.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend_praxo/praxo_api.h"
#include "filter/engine/CameraEngine.h"
#include "filter/engine/FrameSignal.h"
#include "platform/Event.h"
#include "platform/Lock.h"
#include "platform/Thread.h"

// The adapter's "no value" for reads that have nothing to report.
constexpr int kNoValue = static_cast<int>(0x80000000u);

struct ValueRange {
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 0.0;
    double defaultValue = 0.0;
};

// One engine's frame buffer, which the drawing thread fills, and the signal that hears
// of each frame written into it.
struct FrameOutput {
    const void* owner = nullptr;
    unsigned char* buffer = nullptr;
    std::size_t capacity = 0;
    FrameSignal* signal = nullptr;
};

class CameraDevice : public CameraDeviceAccess {
public:
    static constexpr int kNameLength = 256;
    static constexpr int kSlotLength = 20;

    // The process-wide adapter kept by SharedDevice, which the engines lease; the last
    // lease to go closes and destroys it.
    static CameraDevice* Instance();

    CameraDevice();
    ~CameraDevice() override;
    CameraDevice(const CameraDevice&) = delete;
    CameraDevice& operator=(const CameraDevice&) = delete;

    // Lifetime and device.
    int Open();
    int Close();
    int DeviceCount() override;
    const char* DeviceName(int index) override;
    int DeviceProduct();

    // Resolutions (capability 0).
    int GetResolutionCount() override;
    const char* GetResItemName(int index) override;
    int GetResWidth(int index) override;
    int GetResHeight(int index) override;
    int GetResolution() override;
    int SetResolution(int index) override;

    // Capabilities (integer values).
    int GetPixelclock();
    int SetPixelclock(int value);
    int GetPixelclockCount();
    const char* GetPixelclockName(int index);
    int SetRawDepth(int depth);
    int GetAutoExposure();
    int SetAutoExposure(int on);
    int GetHFlip();
    int SetHFlip(int on);
    int GetVFlip();
    int SetVFlip(int on);
    int GetWhiteBalanceState();
    int SetWhiteBalanceState(int state);
    int QueryWhiteBalance();
    int GetFlatfieldState();
    int SetFlatfieldState(int state);
    int QueryFlatfield();
    int GetMonochrome();
    int SetMonochrome(int on);
    int QueryMonochrome();

    // Properties (double values, truncated toward zero where the result is int).
    int GetAnaloggain();
    int SetAnaloggain(int gain);
    int GetAnaloggainRange();
    double GetExposure();
    int SetExposure(float milliseconds);
    int GetExposureRange();
    int GetAETarget();
    int SetAETarget(int target);
    int GetAETargetRange();
    int GetBlacklevel();
    int SetBlacklevel(int level);
    int GetBlacklevelRange();
    int GetSharpness();
    int SetSharpness(float sharpness);
    int GetSharpnessRange();
    int GetGamma();
    int SetGamma(int gamma);
    int GetGammaRange();
    int GetContrast();
    int SetContrast(int contrast);
    int GetContrastRange();
    int GetSaturation();
    int SetSaturation(int saturation);
    int GetSaturationRange();
    // Reads red, green, blue into m_ChannelGain.
    void GetChannelGain();
    int SetChannelGain(int red, int green, int blue);
    int GetChannelGainRange();

    // Capture.
    void ToggleCapture();
    // Capture shared by the engines: it runs while at least one of them plays. The
    // first player starts it unless it runs already; the last one stops it.
    void JoinCapture();
    void LeaveCapture();
    // Whether an engine plays; hold m_PlayLock to keep the answer while acting on it.
    bool Streaming() override;
    // Where the drawing thread copies frames for `owner` (one buffer per engine) and
    // which signal it publishes them into; a null output removes the owner's buffer and
    // ends its signal: once this returns nothing writes into either.
    void SetOutput(const void* owner, unsigned char* output, std::size_t capacity, FrameSignal* signal = nullptr);
    // An engine that plays waits for frames from now on, unless capture is off or the
    // camera was lost (its waits then end at once).
    void BeginFrames(FrameSignal& signal);

    // Parameter teams and start-up settings.
    int SaveTeam(int index);
    int LoadTeam(int index);
    int GetTeamIndex();
    void SaveSetRes(bool flag);
    bool LoadSetRes(bool* flag = nullptr);

    // Locks first: they are destroyed last.
    platform::Lock m_OutputLock;
    platform::Lock m_TeamLock;
    platform::Lock m_WhiteBalanceLock;
    platform::Lock m_FlatfieldLock;
    platform::Lock m_PlayLock;  // the player count and the capture start or stop it decides

    uint32_t m_CameraCount = 0;
    std::string m_SettingsFolder;
    PRAXO_HANDLE m_Handle = nullptr;

    char m_Name[kNameLength] = {};
    const char* m_NameText = nullptr;
    char m_ResItemName[kSlotLength] = {};
    char m_PixelclockName[kSlotLength] = {};

    ValueRange m_GainRange;
    ValueRange m_ExposureRange;
    ValueRange m_AETargetRange;
    ValueRange m_BlacklevelRange;
    ValueRange m_SharpnessRange;
    ValueRange m_GammaRange;
    ValueRange m_ContrastRange;
    ValueRange m_SaturationRange;
    ValueRange m_ChannelGainRange;  // no default

    int m_HasBlacklevel = 0;
    int m_HasContrast = 0;
    int m_HasAutoExposure = 0;
    int m_HasAETarget = 0;
    int m_HasFlatfield = 0;
    int m_HasSharpness = 0;
    int m_HasChannelGain = 0;
    int m_HasSaturation = 0;
    int m_HasGamma = 0;
    int m_HasMonochrome = 0;
    int m_HasOnePushWhiteBalanceOnly = 0;
    int m_HasAutoWhiteBalance = 0;
    int m_HighNormalSpeed = 0;
    int m_MainsFrequencySpeed = 0;
    int m_GainIsMode = 0;

    double m_ChannelGain[3] = {0.0, 0.0, 0.0};

    std::string m_TeamName;
    bool m_SetRes = false;

    std::atomic<int> m_Running{0};
    std::atomic<bool> m_Lost{false};  // the camera went during this capture run
    std::unique_ptr<platform::Event> m_DrawingEnded;  // null while no drawing thread exists
    PRAXO_FRAME m_FrameRecord = {};
    std::vector<FrameOutput> m_Outputs;  // under m_OutputLock; changes only off the frame path
    int m_Players = 0;                   // engines playing, under m_PlayLock

protected:
    // Starts the drawing thread; false when the system could not.
    virtual bool StartDrawingThread();
    // The library's wait for the next frame, which fills `frame`; on the drawing thread.
    virtual int WaitForFrame(PRAXO_FRAME& frame);

private:
    bool StartDrawingThreadOrNot();
    void StartSequence();
    void StopSequence();
    void DrawingThread();
    void CopyFrame();
    // The bytes of the largest resolution the camera lists.
    uint64_t LargestListedFrameBytes();
    // After a failed wait while capture is to run: whether the camera still answers.
    bool CameraAnswers();
    // The camera is gone: every engine's wait ends, and none waits again this run.
    void CameraLost();

    int CapaGet(int32_t id, int failValue = 0);
    int CapaSet(int32_t id, int value);
    int CapaAttr(int32_t id, int32_t* minimum, int32_t* maximum);
    bool ValueText(int32_t id, int value, char (&slot)[kSlotLength]);
    int PropGet(int32_t id);
    int PropSet(int32_t id, double value);
    int PropRange(int32_t id, ValueRange& cache, int* flag);
    int InfoValue(int32_t id, int32_t argument);
    int TeamCall(int index, int (*call)(PRAXO_HANDLE, const char*));

    platform::Thread m_DrawingThread;  // joined by the stop sequence, before the buffer goes
    // What the library's buffer holds this capture run, and whether the last frame did
    // not fit it: set before the drawing thread starts, then the drawing thread's own.
    uint64_t m_FrameBufferBytes = 0;
    bool m_FrameDropped = false;
};

// Copies at most size-1 characters and a terminator; a null source gives an empty text.
void CopyText(char* destination, std::size_t size, const char* source);
