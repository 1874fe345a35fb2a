#pragma once
// The one record in which a camera's settings travel between the pin, the engine, the
// pages and the dialogs, and its 94-byte file in the temporary folder.
#include <cstddef>
#include <cstdint>

class CameraConfig {
public:
    // Copied as one block by the engine.
    struct Format {
        int32_t m_Resolution = 0;  // index into the camera's resolution list
        int32_t m_Reserved1 = 0;
        int32_t m_Reserved2 = 0;
        int32_t m_Reserved3 = 0;
        int32_t m_Reserved4 = 0;
        int32_t m_Reserved5 = 0;
    };

    // The file written by LoadFile(NULL)/SaveFile(NULL), appended to the temporary folder.
    static constexpr const char* kFileName = "Strata-V Camera.config";
    static constexpr std::size_t kFileSize = 94;
    // The name buffer: longer names (terminator included) are refused, never truncated,
    // so a cut-off name can never reach some other file.
    static constexpr std::size_t kMaxName = 8192;

    CameraConfig() = default;
    CameraConfig(const CameraConfig&) = default;
    CameraConfig& operator=(const CameraConfig&) = default;
    virtual ~CameraConfig();

    // path NULL: the default file in the temporary folder; otherwise the complete file name.
    // 1 when the file was opened and read. 0 when there is no temporary folder, the name is
    // too long, the file cannot be opened or reading fails; the record is then unchanged.
    // A short file replaces only what it covers (a field cut short only its leading bytes).
    int LoadFile(const char* path);
    // 1 when all 94 bytes reached the file; 0 otherwise (also when writing or closing fails).
    int SaveFile(const char* path);

    Format m_Format;
    int32_t m_RGain = 100;
    int32_t m_GGain = 88;
    int32_t m_BGain = 88;
    int32_t m_Gamma = 64;
    int32_t m_Contrast = 0;
    int32_t m_Reserved6 = 1;
    int32_t m_Saturation = 128;
    int32_t m_BlackLevel = 10;
    int32_t m_AutoExposure = 1;
    int32_t m_Target = 100;
    int32_t m_Exposure = 20;   // milliseconds, truncated
    uint16_t m_Gain = 40;      // the only 16-bit field
    int32_t m_Speed = 1;
    int32_t m_HFlip = 0;
    int32_t m_VFlip = 0;
    int32_t m_Mono = 0;
    int32_t m_Team = 0;        // 0..3 = teams A..D, -1 none
    int32_t m_Camera = 0;
};
