// Any bytes as the configuration file, and the record they make reaching the Vantorel
// engine as a host's IConfigure::SetConfig hands it on, over the legacy camera-library
// simulator: the resolution index (the enlarged mode's too), the team, gains, exposure
// and flags out of every range. The first input byte picks the camera and the sample
// capacity.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backend_quillon/CCamera.h"
#include "backend_quillon/CameraDevice.h"
#include "filter/engine/CameraConfig.h"
#include "support/FuzzSupport.h"
#include "platform/Folders.h"
#include "platform/ModuleValues.h"
#include "platform/StringTable.h"
#include "quillon/quillon_sim.h"

namespace {

const char* const kCameras[] = {
    "cameras = 1\n[camera]\nmodel = PVM500\nresolutions = 64X48, 32X24, 16X12, 8X6\n",
    // The enlarged mode is index 2 of this model's list.
    "cameras = 1\n[camera]\nmodel = VividarII.200\nresolutions = 40X30, 20X16\n",
    "cameras = 1\n[camera]\nmodel = PVM120\nresolutions = 24X18\ncolour = no\n",
    "cameras = 0\n",
};
constexpr int kCameraCount = 4;
// The enlarged mode costs two 18 MB buffers an input: its camera comes up one time in eight.
const int kPick[8] = {0, 1, 2, 3, 0, 2, 0, 2};

// The strings the backend reads; the interactive switch off, so no device-watch thread.
const platform::StringEntry kStrings[] = {
    {3, "Vantorel Camera (Strata)"},
    {4, "0"},
    {5, "\\PlugIn Configue\\"},
    {6, "DshowConfig.ini"},
    {7, "0"},
};

const fuzz::PrivateFolders& Folders() {
    static const fuzz::PrivateFolders folders("config_quillon_fuzz");
    return folders;
}

void Check(bool holds, const char* what) { fuzz::Check("config_quillon", holds, what); }

bool WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

// The camera's resolution is one of its list, and the engine's frame is of its size.
void CheckFrame(CCamera& engine, bool inited) {
    CameraDevice& device = CameraDevice::Instance();
    const int count = device.GetResolutionCount();
    const int at = device.GetResolution();
    if (!(at >= 0 && at < count)) std::fprintf(stderr, "resolution %d of %d, enlarged %d, camera %s\n", at, count, int(device.Enlarged() != nullptr), device.Name());
    Check(at >= 0 && at < count, "the camera's resolution is off its list");
    if (!inited) return;
    BITMAPINFOHEADER header = {};
    Check(engine.GetImageInfo(&header) == 1, "no frame header");
    Check(header.biWidth == device.GetResWidth(at) && header.biHeight == device.GetResHeight(at),
          "the frame is not the camera's size");
    const int frameSize = engine.FrameBytes();
    Check(frameSize == (device.Enlarged() ? int(device.Enlarged()->FrameBytes()) : header.biWidth * header.biHeight * 3),
          "the frame size is not the camera's");
    Check(header.biSizeImage == uint32_t(frameSize), "the header's image size is not the frame's");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Folders();
    platform::UseStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
    platform::LoadModuleValues();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int cameraIndex = kPick[size > 0 ? data[0] % 8 : 0];
    const int capacity = size > 0 ? (data[0] >> 2) * 97 : 0;
    const uint8_t* file = size > 0 ? data + 1 : data;
    const size_t fileBytes = size > 0 ? size - 1 : 0;
    const std::string name = platform::TempFolder() + CameraConfig::kFileName;
    Check(WriteFile(name, file, fileBytes), "the file could not be written");

    if (QuillonSim_Reset(kCameras[cameraIndex]) != 1) std::abort();
    QuillonSim_ClearCallLog();
    CameraConfig loaded;
    Check(loaded.LoadFile(nullptr) == 1, "LoadFile refused a file that is there");
    {
        CCamera engine;
        const bool camera = cameraIndex != kCameraCount - 1;
        CameraConfig record = loaded;
        Check(engine.SetConfig(&record) == 1, "SetConfig failed");
        if (camera) {
            CheckFrame(engine, false);
            CameraDevice& device = CameraDevice::Instance();
            const int index = loaded.m_Format.m_Resolution;
            if (index >= 0 && index < device.GetResolutionCount())
            {
                if (device.GetResolution() != index) std::fprintf(stderr, "asked %d got %d of %d, enlarged %d, camera %s\n", index, device.GetResolution(), device.GetResolutionCount(), int(device.Enlarged() != nullptr), device.Name());
                Check(device.GetResolution() == index, "SetConfig did not apply a listed resolution");
            }
        }
        const bool inited = engine.Init(0) == 1;
        Check(inited == camera, "Init and the camera disagree");
        if (camera) CheckFrame(engine, inited);
        if (inited) {
            std::vector<unsigned char> sample(std::size_t(capacity) + 1, 0x5A);
            engine.FrameBytes();
            engine.CopyFrame(sample.data(), capacity);
            Check(sample.back() == 0x5A, "a copy wrote beyond its capacity");
            // A record handed on while inited resizes the frame at once.
            record = loaded;
            record.m_Format.m_Resolution = loaded.m_Format.m_Resolution ^ 1;
            Check(engine.SetConfig(&record) == 1, "SetConfig failed");
            CheckFrame(engine, true);
        }
        CameraConfig back;
        Check(engine.GetConfig(&back) == 1, "GetConfig failed");
        Check(back.m_Team >= -1 && back.m_Team <= 3, "GetConfig gave a team that is none of A..D");
        if (camera) CheckFrame(engine, inited);
        engine.UnInit();
    }
    // The adapter lives as long as the process and keeps the enlarged mode across
    // engines; the next input's camera is another one, which must not start in it.
    if (CameraDevice::Instance().Enlarged()) CameraDevice::Instance().SetResolution(0);
    std::remove(name.c_str());
    return 0;
}
