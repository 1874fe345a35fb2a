// The simulated camera's picture: a slide scene processed by the camera settings,
// a moving particle, and frame-counter marks that let a reader check a frame is whole.
#ifndef PRAXO_SIM_PICTURE_H
#define PRAXO_SIM_PICTURE_H

#include <cstdint>
#include <vector>

#include "common/CounterMark.h"

namespace praxosim {

// Everything that shapes the still part of the picture. Values are already turned
// into factors by the camera (1.0 = neutral).
struct PictureLook {
    int width = 0;
    int height = 0;
    bool hflip = false;
    bool vflip = false;
    bool flatFieldCorrected = false;
    bool monochrome = false;
    bool autoBrightness = false; // scale so the mean follows `targetMean`
    double targetMean = 0.5;     // 0..1, used with autoBrightness
    double brightness = 1.0;     // used without autoBrightness
    double channel[3] = {1, 1, 1}; // red, green, blue
    double blackOffset = 0;        // subtracted, 0..1 scale
    double contrast = 1.0;
    double saturation = 1.0;
    double gamma = 1.0; // > 1 brightens the mid-tones
    bool operator==(const PictureLook& o) const;
    bool operator!=(const PictureLook& o) const { return !(*this == o); }
};

// Frame-counter marks, on the grid of common/CounterMark.h in memory rows (bottom row
// first), three equal bytes a pixel.
using simcommon::kMarkPixels;

void MakeCounterMark(uint32_t counter, uint8_t mark[kMarkPixels * 3]);
int ReadCounterMark(const uint8_t* pixels, int width, int height, int x, int y);

// Renders frames into caller buffers of width*height*3 bytes. The still picture is
// rebuilt only when the look changes; per frame only the particle's old and new
// places and the marks are touched, so each target buffer remembers what it holds.
class Picture {
public:
    struct Target {
        uint64_t stillVersion = 0; // 0 = holds nothing usable
        int dirtyX0 = 0, dirtyY0 = 0, dirtyX1 = 0, dirtyY1 = 0;
    };

    void SetLook(const PictureLook& look);
    void Render(uint8_t* pixels, Target& target, uint32_t counter);

private:
    void BuildScene();
    void BuildStill();
    int ParticleRadius() const;
    void DrawParticle(uint8_t* pixels, Target& target, uint32_t counter) const;

    PictureLook m_Look;
    bool m_SceneValid = false;
    bool m_StillValid = false;
    uint64_t m_StillVersion = 0;
    std::vector<uint8_t> m_Scene; // B,G,R in memory order before any setting
    double m_SceneMean = 0.5;
    std::vector<uint8_t> m_Still; // m_Scene with the look applied
    std::vector<uint8_t> m_ParticleRow; // one disc diameter of the particle's colour
};

} // namespace praxosim

#endif
