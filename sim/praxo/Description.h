// What the simulated cameras are: parsed from the text format of README.md.
#ifndef PRAXO_SIM_DESCRIPTION_H
#define PRAXO_SIM_DESCRIPTION_H

#include <array>
#include <string>
#include <vector>

#include "common/DescriptionText.h"

namespace praxosim {

constexpr int kPropertySlots = 14; // property ids 0..13

using Resolution = simcommon::Resolution;

struct FrameSpeed {
    std::string text;
    double fps = 30.0;
};

struct PropertyRange {
    bool present = false;
    double minimum = 0;
    double maximum = 0;
    double step = 0;
    double defaultValue = 0;
};

struct CameraModel {
    std::string name;
    int product = 0;
    std::vector<Resolution> resolutions;
    std::vector<FrameSpeed> speeds;
    int initialResolution = 0;
    int initialSpeed = 0;
    int initialDepth = 8; // capability 2, 8..12
    bool autoExposure = false;
    int whiteBalance = 0; // 0 none, 1 one-push only, 2 one-push and continuous
    bool flatField = false;
    bool monochrome = false;
    std::array<PropertyRange, kPropertySlots> properties{};
    // Bytes before the pixels in every frame buffer, as each frame wait reports them.
    int headerLength = 64;
    // A faulty camera: sizes the info query reports per resolution instead of the
    // labels' (empty: the labels'), and what each frame wait writes into the record's
    // header length, width and height instead of the frame's own.
    struct Size {
        int width = 0;
        int height = 0;
    };
    std::vector<Size> reportedSizes;
    bool faultyRanges = false; // ranges upside down, with negative steps, defaults outside
    bool frameRecordGiven = false;
    int recordHeaderLength = 0;
    int recordWidth = 0;
    int recordHeight = 0;
};

// The text of the built-in camera, also the example in README.md.
const char* DefaultDescriptionText();

// Returns false (with a one-line reason in `error`) when the text is malformed.
bool ParseDescription(const std::string& text, std::vector<CameraModel>& cameras, std::string& error);

} // namespace praxosim

#endif
