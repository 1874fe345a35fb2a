#pragma once
// What the shared filter code calls on a build's camera engine and device adapter.
// Each backend implements both and the two factory functions at the end.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/Bitmap.h"

class CameraConfig;

// Results: 1 success, 0 failure, as the engines report them.
class CameraEngine {
public:
    virtual ~CameraEngine() = default;

    virtual int Init(int unused) = 0;
    virtual int UnInit() = 0;
    virtual int Play() = 0;
    virtual int Stop() = 0;
    virtual int GetConfig(CameraConfig* config) = 0;
    virtual int SetConfig(CameraConfig* config) = 0;
    // The bytes of one frame, as CopyFrame copies them given room: 0 while there is no
    // frame to hold (no camera, a size of 0 or below, one too large to hold). Answers at
    // once, also while a stream waits for frames. Not always the current header's
    // biSizeImage: that one is worked out from whatever size the camera reports.
    virtual int FrameBytes() = 0;
    virtual int GetImageInfo(BITMAPINFOHEADER* header) = 0;
    // count: capacity in, headers written out.
    virtual int GetImageInfos(BITMAPINFOHEADER* headers, int* count) = 0;

    // Frames as the camera makes them: every frame the engine receives gets the next
    // number (1, 2, ...); each caller keeps the number of the frame it copied last.
    // Waits, on the engine's frame signal, never by polling, until a frame newer than
    // `lastFrame` is in, acquisition is not running or ends (a stop, a lost camera),
    // `cancelled` holds (set, then WakeWaiters), or `timeoutMs` passes. Returns the
    // newest frame's number.
    virtual uint64_t WaitNewerFrame(uint64_t lastFrame, uint32_t timeoutMs, const std::atomic<bool>& cancelled) = 0;
    // Every WaitNewerFrame of this engine looks at its `cancelled` again.
    virtual void WakeWaiters() = 0;
    // Copies the newest frame, at most `capacity` and at most FrameBytes() bytes (none for
    // a null destination), without waiting for one; returns the number of the frame
    // copied (0 while there is none). A caller that wants the next frame waits for it
    // with WaitNewerFrame first.
    virtual uint64_t CopyFrame(unsigned char* destination, int capacity) = 0;

    // The "SetRes" switch: read now from the settings file, and as kept by the build.
    virtual bool LoadSetRes() = 0;
    virtual bool KeptSetRes() = 0;
};

// The device operations the shared code needs of the process-wide adapter.
class CameraDeviceAccess {
public:
    virtual ~CameraDeviceAccess() = default;

    virtual int DeviceCount() = 0;
    virtual const char* DeviceName(int index) = 0;
    virtual int GetResolutionCount() = 0;
    // Valid until the next call.
    virtual const char* GetResItemName(int index) = 0;
    virtual int GetResWidth(int index) = 0;
    virtual int GetResHeight(int index) = 0;
    virtual int GetResolution() = 0;
    virtual int SetResolution(int index) = 0;
    // An engine of the process streams: the camera keeps the size its stream started at.
    virtual bool Streaming() = 0;
};

// Implemented by the backend the deliverable links.
std::unique_ptr<CameraEngine> MakeCameraEngine();
// The process-wide adapter of the build (created on first use).
CameraDeviceAccess& CurrentCameraDevice();
