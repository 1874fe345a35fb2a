// Any bytes as the 94-byte configuration file (shorter and longer ones too): what
// LoadFile makes of them, what SaveFile writes back, and the record reaching the
// NX7Filter engine as the engine's constructor and a host's IConfigure::SetConfig hand
// it on, over the camera-library simulator. The first input byte picks the camera.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "backend_praxo/CCamera.h"
#include "filter/engine/CameraConfig.h"
#include "support/FuzzSupport.h"
#include "platform/Folders.h"
#include "platform/ModuleValues.h"
#include "platform/StringTable.h"
#include "praxo/praxo_sim.h"

namespace {

// One simulated camera: the text handed to the simulator, and the same resolution list again as
// numbers for the checks. Only the first `resolutions` entries of widths and heights count. The
// two lists are kept in step by hand, in the same order, since the simulator's resolution index is
// used directly as the index here.
struct Camera {
    const char* description;
    int resolutions;
    int widths[4];
    int heights[4];
};

// Picked by the first input byte modulo 3, so a fourth entry would also need that divisor changed.
// The last entry has no camera, and over it Init has to fail.
const Camera kCameras[] = {
    {"cameras = 1\n[camera]\nname = NX7-CAM.1\nresolutions = 64X48, 32X24, 16X12, 8X6\nresolution = 1\n",
     4, {64, 32, 16, 8}, {48, 24, 12, 6}},
    {"cameras = 1\n[camera]\nname = ONE\nresolutions = 40X30\nresolution = 0\ngain = 0 2 1 0\nspeeds = none\n",
     1, {40}, {30}},
    {"cameras = 0\n", 0, {}, {}},
};

// A freshly constructed record as the file holds it.
const unsigned char kDefaultFile[CameraConfig::kFileSize] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 0, 0, 0, 100, 0, 0, 0, 40, 0, 20, 0, 0, 0, 88, 0, 0, 0, 88, 0, 0, 0, 100, 0, 0, 0,
    0, 0, 0, 0, 128, 0, 0, 0, 1, 0, 0, 0, 64, 0, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// The strings the backend reads; the interactive switch off, so no device-watch thread.
const platform::StringEntry kStrings[] = {
    {3, "Vantorel Camera (Praxo)"},
    {5, "\\PlugIn Configue\\"},
    {6, "DshowConfig.ini"},
    {7, "0"},
};

// Built on the first call and kept until the process ends; LLVMFuzzerInitialize makes that call
// before anything else.
const fuzz::PrivateFolders& Folders() {
    static const fuzz::PrivateFolders folders("config_file_fuzz");
    return folders;
}

void Check(bool holds, const char* what) { fuzz::Check("config_file", holds, what); }

// Reads little-endian, byte by byte, because fields such as the one at offset 34 are not aligned
// for an int. FF FF FF FF gives -1.
int32_t Int(const unsigned char* at) {
    return int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}

// An empty input still makes a file of zero bytes and counts as success. The result of fclose
// matters too: buffered bytes may fail to reach the disk only there.
bool WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

// A file that cannot be opened reads as empty, which the caller's size check then rejects.
std::vector<unsigned char> ReadFile(const std::string& name) {
    std::vector<unsigned char> bytes;
    if (FILE* f = std::fopen(name.c_str(), "rb")) {
        // An int, so that a byte of 0xFF stays distinct from EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    return bytes;
}

int CameraResolution() { return static_cast<int>(PraxoSim_ReadSetting(0, 0)); }

// The record through the engine as a host would hand it on: its constructor restores the
// file's resolution, SetConfig applies the record's, Init sizes the frame after it.
void DriveEngine(const Camera& camera, const CameraConfig& loaded, int capacity) {
    // Any 32-bit value can come from the file. With four resolutions, 0 to 3 must be applied
    // exactly; for -1 or 4 the camera need only stay somewhere on its list.
    const int index = loaded.m_Format.m_Resolution;
    const bool listed = index >= 0 && index < camera.resolutions;
    CCamera engine;
    if (camera.resolutions > 0) {
        const int at = CameraResolution();
        Check(at >= 0 && at < camera.resolutions, "the constructor left the camera off its list");
        if (listed) Check(at == index, "the constructor did not restore a listed resolution");
    }
    // SetConfig takes a non-const pointer, so it gets a copy.
    CameraConfig record = loaded;
    Check(engine.SetConfig(&record) == 1, "SetConfig failed");
    if (camera.resolutions > 0) {
        const int at = CameraResolution();
        Check(at >= 0 && at < camera.resolutions, "SetConfig moved the camera off its list");
        if (listed) Check(at == index, "SetConfig did not apply a listed resolution");
    }
    if (engine.Init(0) == 1) {
        Check(camera.resolutions > 0, "Init without a camera");
        BITMAPINFOHEADER header = {};
        Check(engine.GetImageInfo(&header) == 1, "no frame header");
        const int at = CameraResolution();
        Check(header.biWidth == camera.widths[at] && header.biHeight == camera.heights[at],
              "the frame is not the camera's size");
        const int frameSize = engine.FrameBytes();
        // Three bytes a pixel without row padding: 64x48 gives 9216. This holds because each width
        // in kCameras is a multiple of 4; another width could need padded rows counted here.
        Check(frameSize == camera.widths[at] * camera.heights[at] * 3, "the frame size is not the camera's");
        Check(header.biSizeImage == uint32_t(frameSize), "the header's image size is not the frame's");
        // One guard byte follows the capacity, so even capacity 0 has a valid buffer. The largest
        // capacity, 63 * 97 = 6111, is less than a 64x48 frame, so copies that must be cut short
        // are covered as well.
        std::vector<unsigned char> sample(std::size_t(capacity > 0 ? capacity : 0) + 1, 0x5A);
        engine.CopyFrame(sample.data(), capacity);
        Check(sample.back() == 0x5A, "CopyFrame wrote beyond its capacity");
        engine.UnInit();
    } else {
        Check(camera.resolutions == 0, "Init failed over a camera");
    }
    CameraConfig back;
    Check(engine.GetConfig(&back) == 1, "GetConfig failed");
    // Must hold whatever team number the file carried; -1 is accepted beside the four teams.
    Check(back.m_Team >= -1 && back.m_Team <= 3, "GetConfig gave a team that is none of A..D");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Folders();
    platform::UseStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
    platform::LoadModuleValues();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte serves twice: 13 picks camera 1 (13 % 3) and a capacity of 291 (13 >> 2 is 3,
    // times 97). The remaining bytes are the file.
    const Camera& camera = kCameras[size > 0 ? data[0] % 3 : 0];
    const int capacity = size > 1 ? (data[0] >> 2) * 97 : 0;
    const uint8_t* file = size > 0 ? data + 1 : data;
    const size_t fileBytes = size > 0 ? size - 1 : 0;

    const std::string name = platform::TempFolder() + CameraConfig::kFileName;
    // A name of its own, so that SaveFile leaves the input file as it was for the engine's
    // constructor.
    const std::string copy = platform::TempFolder() + "copy.config";
    Check(WriteFile(name, file, fileBytes), "the file could not be written");

    // The file replaces what it covers, the rest keeps the defaults; SaveFile writes
    // the same 94 bytes back.
    unsigned char expected[CameraConfig::kFileSize];
    std::memcpy(expected, kDefaultFile, sizeof expected);
    // A 30-byte file leaves the default gain 40 at offset 32 and exposure 20 at offset 34; bytes
    // past the 94th are ignored.
    std::memcpy(expected, file, fileBytes < sizeof expected ? fileBytes : sizeof expected);
    CameraConfig loaded;
    Check(loaded.LoadFile(nullptr) == 1, "LoadFile refused a file that is there");
    Check(loaded.m_Format.m_Resolution == Int(expected) && loaded.m_Exposure == Int(expected + 34) &&
              loaded.m_Gain == (expected[32] | expected[33] << 8) && loaded.m_Camera == Int(expected + 90),
          "LoadFile put the bytes in the wrong fields");
    Check(loaded.SaveFile(copy.c_str()) == 1, "SaveFile failed");
    const std::vector<unsigned char> saved = ReadFile(copy);
    // Comparing the whole file also covers the fields not checked one by one above.
    Check(saved.size() == sizeof expected && std::memcmp(saved.data(), expected, sizeof expected) == 0,
          "SaveFile did not write back what LoadFile read");

    // Has to precede DriveEngine, whose engine meets the camera in its constructor. A failure here
    // means a bad entry in kCameras, not a finding about the input.
    if (PraxoSim_Reset(camera.description) != 1) std::abort();
    PraxoSim_ClearCallLog();
    DriveEngine(camera, loaded, capacity);
    std::remove(copy.c_str());
    // Removed only now, because the engine's constructor in DriveEngine still needs the file.
    std::remove(name.c_str());
    return 0;
}
