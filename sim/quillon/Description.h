// What the simulated cameras are: a catalogue of models and the text format of
// README.md that picks and adjusts them.
#ifndef QUILLON_SIM_DESCRIPTION_H
#define QUILLON_SIM_DESCRIPTION_H

#include <string>
#include <vector>

#include "common/DescriptionText.h"

namespace quillonsim {

using Resolution = simcommon::Resolution;

// An integer setting: its range as the range query reports it, and its start value.
struct IntRange {
    bool present = true;
    int minimum = 0;
    int maximum = 0;
    int third = 0; // the range query's third value: the camera's factory default
    int initial = 0;
};

struct ExposureRange {
    float minimum = 0.1f;
    float maximum = 2000.0f;
    float step = 0.1f;
    float initial = 40.0f;
    float settle = 0.0f; // what the camera adds to a requested exposure
};

struct CameraModel {
    std::string model;  // catalogue name, e.g. "PVM500"
    std::string serial; // name = model "." serial unless a name is given
    std::string name;
    int product = 0;
    std::vector<Resolution> resolutions;
    int initialResolution = 0;
    double frameRate = 30.0;
    std::vector<double> clockRates; // frames per second per pixel clock from the minimum; empty: frameRate
    int clockMinimum = 0, clockMaximum = 3, clockInitial = 1;
    bool colour = true; // false: one byte per pixel
    bool monochromeSwitch = true;
    bool resume = true;
    bool flatField = true;
    bool whiteBalanceLock = false; // the camera keeps a lock state for its channel gains
    bool autoExposure = false;     // start value
    int flip = 0;
    IntRange aeTarget{true, 16, 220, 110, 110};
    IntRange analogGain{true, 0, 255, 30, 30};
    IntRange gamma{true, 10, 300, 100, 100};
    IntRange contrast{true, 0, 255, 128, 128};
    IntRange saturation{true, 0, 255, 100, 100};
    IntRange blackLevel{true, 0, 255, 0, 0};
    IntRange channelGain{true, 0, 255, 64, 64}; // 64 is a gain of 1
    ExposureRange exposure;
    // A faulty camera: the sizes GetResWidth/GetResHeight report per resolution instead
    // of the labels' (empty: the labels'), and what RecvMemSize answers instead of the
    // true raw frame size (-1: the true size).
    struct Size {
        int width = 0;
        int height = 0;
    };
    std::vector<Size> reportedSizes;
    bool faultyRanges = false; // ranges upside down, starts outside
    long reportedRecvMemSize = -1;
};

// The text of the built-in description, also the example in README.md.
const char* DefaultDescriptionText();
// Model names of the catalogue, in the order README.md lists them.
std::vector<std::string> CatalogueNames();

// Returns false (with a one-line reason in `error`) when the text is malformed.
bool ParseDescription(const std::string& text, std::vector<CameraModel>& cameras, std::string& error);

} // namespace quillonsim

#endif
