#pragma once
// What the shared filter code calls on a build's camera engine and device adapter.
// Each backend implements both and the two factory functions at the end.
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
    // A null destination returns the size of one frame; otherwise copies at most capacity bytes.
    virtual int GetImage(unsigned char* destination, int capacity) = 0;
    virtual int GetImageInfo(BITMAPINFOHEADER* header) = 0;
    // count: capacity in, headers written out.
    virtual int GetImageInfos(BITMAPINFOHEADER* headers, int* count) = 0;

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
};

// Implemented by the backend the deliverable links.
std::unique_ptr<CameraEngine> MakeCameraEngine();
// The process-wide adapter of the build (created on first use).
CameraDeviceAccess& CurrentCameraDevice();
