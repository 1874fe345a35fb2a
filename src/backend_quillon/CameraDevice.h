#pragma once
// The process-wide adapter over the legacy camera library: it supplies the camera name
// to every call, corrects the resolution list by the model table, adds the enlarged mode,
// runs acquisition (GrabThread fetches raw frames, ShowThread decodes them and converts
// each into the buffer of every engine that waits for one; an engine that does not keeps
// the newest decoded frame due, converted once it asks) and keeps the parameter teams in
// the INI file.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backend_quillon/Models.h"
#include "filter/engine/FrameSignal.h"
#include "backend_quillon/quillon_api.h"
#include "filter/engine/CameraEngine.h"
#include "platform/Event.h"
#include "platform/Lock.h"
#include "platform/Thread.h"

// The adapter's no-values.
constexpr int kCameraGone = -1;
constexpr int kNotRunning = -3;
constexpr int kNoFeature = -4;

// Largest image header the adapter accepts from the library.
constexpr int kMaxHeadLength = 64 * 1024;

// An engine's own lock, held. The adapter's operations that take its play or output lock
// for an engine ask for one, so an engine's lock is always taken before the adapter's.
// The acquisition threads never take an engine's lock: an engine may wait for them.
class EngineHold {
public:
    explicit EngineHold(platform::Lock& engineLock) : m_Hold(engineLock) {}
    EngineHold(const EngineHold&) = delete;
    EngineHold& operator=(const EngineHold&) = delete;

private:
    platform::AutoLock m_Hold;
};

// The adapter implements what the shared filter code needs of it directly.
class CameraDevice : public CameraDeviceAccess {
public:
    static constexpr int kNameLength = 256;

    // The one adapter of the process: a function-local static made on first call. It
    // is not destroyed before the process ends; its destructor (run at exit) stops an
    // acquisition still running and joins both threads, so none runs past it.
    static CameraDevice& Instance();

    CameraDevice();
    ~CameraDevice() override;
    CameraDevice(const CameraDevice&) = delete;
    CameraDevice& operator=(const CameraDevice&) = delete;

    // The current camera's name, cut to 255 characters; null gives an empty name.
    // Returns the characters kept.
    int SetName(const char* name);
    // The name every per-camera call passes; empty when no camera is attached.
    const char* Name() const { return m_Name; }
    // The name up to, not including, its last "." (the whole name without one).
    std::string ModelName() const;
    // The current camera's row of the model table.
    const models::ModelRow& Model() const;

    // Builds the settings folder, creates it if missing and opens the library with it.
    void InitSdk();

    // Plain wrappers: the library function of the same name with m_Name appended.
    int DeviceCount() override;
    const char* DeviceName(int index) override;
    int DeviceProduct();
    int ResumeDevice();
    int ResetDevice();
    int RecvMemSize();
    int DataHeadLen();
    int SetPixelclock(int value);
    int GetPixelclock();
    int SetRawDepth(int bits);
    int GetRawData(unsigned char* buffer, int size);
    int DecodeRaw2Image(unsigned char* raw, unsigned char* image);
    float GetExposure();
    int GetExposureRange(float* minimum, float* maximum, float* step);
    int SetAutoExposure(int on);
    int GetAutoExposure(unsigned char* on);
    int SetAETarget(int value);
    int GetAETarget();
    int GetAETargetRange(int* minimum, int* maximum, int* third);
    int GetAnaloggain();
    int GetAnaloggainRange(int* minimum, int* maximum, int* third);
    int GetGamma();
    int GetGammaRange(int* minimum, int* maximum, int* third);
    int SetContrast(int value);
    int GetContrast();
    int GetContrastRange(int* minimum, int* maximum, int* third);
    int SetSaturation(int value);
    int GetSaturation();
    int GetSaturationRange(int* minimum, int* maximum, int* third);
    int SetBlacklevel(int value);
    int GetBlacklevel();
    int GetBlacklevelRange(int* minimum, int* maximum, int* third);
    int SetFlip(int value);
    int GetFlip();
    int SetMonochrome(int on);
    int GetMonochrome(unsigned char* on);
    int SetChannelGain(int blue, int green, int red);
    int GetChannelGain(int* blue, int* green, int* red);
    int GetChannelGainRange(int* minimum, int* maximum, int* third);
    int SetFlatfieldState(int on);
    int GetFlatfieldState(unsigned char* on);
    // Takes the name from its callers, who pass m_Name.
    int GetWhiteBalanceState(int* state, const char* name);

    // Resolutions, with the model corrections and the enlarged mode.
    int GetResolutionCount() override;
    const char* GetResItemName(int index) override;
    int GetResWidth(int index) override;
    int GetResHeight(int index) override;
    int GetResolution() override;
    // The enlarged mode the last resolution change chose; null when it is off.
    const models::EnlargedMode* Enlarged() const { return m_Enlarged; }
    // While acquiring, stops the threads, changes the resolution and starts again with
    // buffers sized for it. Refused (0, nothing changed) while a start or stop is in
    // progress, whose buffers could otherwise be sized for the wrong resolution, and,
    // for another index than the current one, while any engine plays: the running
    // streams' types and buffers were sized for it.
    int SetResolution(int index) override;
    // The same for an engine that asks for itself: `ownPlayers` (0 or 1) is whether
    // that engine plays; only the players of other engines keep the camera's size.
    int SetResolution(int index, int ownPlayers);
    // An engine's resolution change: refused (false, nothing changed) for another index
    // than the current one while other engines play; else the change, then `resized`
    // (the engine sizing its frame for it), with no engine starting to play in between.
    bool ApplyResolution(const EngineHold& engine, int index, int ownPlayers, const std::function<void()>& resized);

    // Settings with behaviour of their own.
    int SetExposure(float milliseconds);
    int SetAnaloggain(int value);
    int SetGamma(int value);
    // -3 while not acquiring. A non-null raw stands for m_RawReady: the buffer is taken
    // under m_RawLock, since a swap may have moved the pointer the caller read.
    int CalcWhiteBalance(unsigned char* raw, int mode);
    // m_RawReady's storage as it is now, read under m_RawLock: what callers of the two
    // calculations pass (null before the first start).
    unsigned char* ReadyRaw();
    int CalcFlatfield();

    // Acquisition.
    // The acquisition threads are to run (cleared by a stop and by a lost camera).
    bool Acquiring() const { return m_Running; }
    void ToggleCapture();
    // Engines playing: the first one to join starts acquisition, the last one to leave
    // stops it. Leaving never starts it (after a lost camera it is off already).
    void JoinCapture(const EngineHold& engine);
    void LeaveCapture(const EngineHold& engine);
    int Players();
    bool Streaming() override { return Players() > 0; }
    bool PrepareCapture();
    // Frees the raw and decoded buffers (once; a second call finds nothing) and clears
    // m_Running. The locks live as long as the adapter.
    void ReleaseCapture();
    // One engine's frame buffer and frame signal: registered, or updated, for `owner`;
    // a null buffer removes the owner's. Once this returns nothing writes into the old
    // buffer or publishes into the old signal; a removed signal is ended, a registered one
    // starts out in the state acquisition is in. False when the list could not grow.
    struct FrameOutput {
        const void* owner = nullptr;
        unsigned char* buffer = nullptr;
        std::size_t capacity = 0;
        FrameSignal* signal = nullptr;
        // Kept by the adapter across updates of the registration:
        int waiters = 0;       // the engine's waits for a frame going on now
        uint64_t due = 0;      // frames decoded since the engine's buffer got the newest
    };
    bool SetOutput(const EngineHold& engine, const void* owner, unsigned char* buffer, int capacity,
                   FrameSignal* signal);
    // An engine's buffer as it hands it over.
    struct OutputBuffer {
        unsigned char* bytes = nullptr;
        std::size_t capacity = 0;
    };
    // Replaces the owner's frame buffer: `exchange` runs under the output lock, where no
    // conversion writes into the buffer the engine lets go, and what it returns is
    // registered for the owner with `signal`, as SetOutput does.
    bool ReplaceOutput(const EngineHold& engine, const void* owner, FrameSignal* signal,
                       const std::function<OutputBuffer()>& exchange);
    // Copies `bytes` of an engine's frame to `destination` under the output lock, after
    // converting the newest decoded frame into it when one is due; the signal's count then
    // names the frame copied (frames are published after they are written).
    uint64_t CopyOutput(const EngineHold& engine, const unsigned char* frame, unsigned char* destination,
                        std::size_t bytes, const FrameSignal& signal);
    // A wait of the owner's engine for a frame begins (+1) or ends (-1). A beginning
    // converts the frame due, if any, so the wait finds it; while a wait goes on,
    // ShowThread converts each frame as it comes. Takes only the output lock.
    void Attend(const void* owner, int waits);
    // Frames converted or copied into engines' buffers since the adapter was made.
    uint64_t OutputWrites() const { return m_OutputWrites.load(); }
    // Begins an engine's signal again if acquisition runs. Under the output lock: a loss
    // clears m_Running before it ends the signals there, so a lost camera is never begun again.
    void BeginIfRunning(const EngineHold& engine, FrameSignal& signal);
    // The owner's registration (an empty one when it has none), read under m_OutputLock.
    FrameOutput OutputOf(const void* owner);
    std::size_t OutputCount();

    // Parameter teams (the INI file).
    int GetTeamIndex();
    int SaveTeam(int index);
    int LoadTeam(int index);

private:
    // The backend tests look at the buffers and events of acquisition through it.
    friend class CameraDeviceProbe;

    void StartAcquisition();
    void StopAcquisition();
    // Stops a running acquisition and records its resolution; never starts one.
    void StopCapture();
    int ChangeResolution(int index);
    void JoinEnded();
    void FreeBuffers();
    void EndSignal();
    void CameraLost();
    void ThreadEnded();
    void GrabThread();
    void ShowThread();
    void ConvertFrame();
    // Under m_OutputLock: the newest decoded frame into `output`, published with the frames
    // it did not take; `converted` and `bytes` carry a frame already converted this pass.
    void Deliver(FrameOutput& output, const unsigned char*& converted, std::size_t& bytes);
    // The same for one output alone (nothing when no frame is due for it).
    void Deliver(FrameOutput& output);
    // Under m_OutputLock: every frame due is converted, then the newest decoded frame goes.
    void DeliverDue();
    void WriteResolutionKey();

    // Ended events: set by a thread that ends because of a stop, not after a loss.
    platform::Event m_GrabEnded{platform::Event::ManualReset};
    platform::Event m_ShowEnded{platform::Event::ManualReset};
    char m_Name[kNameLength] = {};
    std::atomic<bool> m_Running{false};

    // The three raw buffers rotate by swap under m_RawLock (no copy); each is held by
    // one role at a time. All buffers are zero-filled when allocated.
    std::vector<unsigned char> m_RawGrab;
    std::vector<unsigned char> m_Image;  // 3 x m_RecvSize
    std::vector<unsigned char> m_RawReady;
    std::vector<unsigned char> m_RawShow;
    // Every engine's m_Frame with its capacity and frame signal, under m_OutputLock: the
    // process may hold several filters, each streaming from the one camera.
    std::vector<FrameOutput> m_Outputs;
    std::vector<unsigned char> m_Resize;  // header + the enlarged frame, kept once made
    // The newest decoded (or enlarged) frame, swapped in by ShowThread, under m_OutputLock:
    // the twins of m_Image and m_Resize, and which of them holds it (null: none).
    std::vector<unsigned char> m_NewestImage;
    std::vector<unsigned char> m_NewestResize;
    const std::vector<unsigned char>* m_Newest = nullptr;
    std::atomic<uint64_t> m_OutputWrites{0};
    int m_RecvSize = 0;
    bool m_NewRaw = false;                // under m_RawLock
    // The enlarged mode on (a row of the model table, with its size), or null.
    std::atomic<const models::EnlargedMode*> m_Enlarged{nullptr};
    platform::Lock m_RawLock;
    platform::Lock m_OutputLock;
    // Serialises joining and leaving acquisition with resolution changes; taken after an
    // engine's lock (EngineHold), before m_RawLock and m_OutputLock.
    platform::Lock m_PlayLock;

    // Releases done so far (a loss must release exactly once).
    std::atomic<int> m_Releases{0};

    std::string m_ItemName;     // GetResItemName's text, valid until the next call
    std::string m_StreamName;   // the camera the running threads call
    bool m_Prepared = false;    // buffers allocated, under m_RawLock
    platform::Event m_RawArrived{platform::Event::AutoReset};  // GrabThread to ShowThread
    std::atomic<bool> m_Lost{false};  // a frame call answered -1
    std::atomic<int> m_ThreadsAlive{0};
    int m_Players = 0;  // engines playing, under m_PlayLock
    platform::Thread m_GrabThread;  // joined before the buffers go
    platform::Thread m_ShowThread;
};

// Converts a decoded image (layout of the library's decoder) into an RGB24 frame: grey
// pixels become three equal bytes, colour pixels are copied unchanged, rows as they are.
// Returns the bytes written, or 0 when the frame is dropped because its header puts the
// pixels outside the image or the frame does not fit the output.
std::size_t ConvertToRgb24(const unsigned char* image, std::size_t imageBytes, unsigned char* output,
                           std::size_t capacity);
