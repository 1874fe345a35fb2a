/*
 * Draws frames from cached layers, so that a frame costs little once the look has settled. SetLook
 * stores the settings and marks which layers are stale; the next Render rebuilds them through
 * BuildStill, which calls BuildScene first when the geometry changed. Render then brings the
 * caller's buffer up to date from m_Still, draws the particle and stamps the counter marks last.
 * The version number and dirty rectangle in each Target tell Render how much of that buffer must
 * be restored.
 */
#include "praxo/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace praxosim {
namespace {

struct Cell {
    double u, v, radius; // centre as a fraction of width/height, radius as a fraction of height
};

const Cell kCells[] = {
    {0.18, 0.30, 0.09}, {0.42, 0.24, 0.07}, {0.70, 0.33, 0.10}, {0.86, 0.62, 0.08}, {0.28, 0.66, 0.11},
    {0.55, 0.58, 0.08}, {0.12, 0.86, 0.06}, {0.64, 0.86, 0.07}, {0.90, 0.18, 0.05},
};

const double kBars[6][3] = {{0.85, 0.15, 0.15}, {0.15, 0.85, 0.15}, {0.15, 0.15, 0.85},
                            {0.15, 0.85, 0.85}, {0.85, 0.15, 0.85}, {0.85, 0.85, 0.15}};
const double kBarsHeight = 0.08;
const double kParticleColour[3] = {0.30, 0.95, 0.40};

double Clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

// Rounds to nearest, so 0.5 gives 127.5 + 0.5 = 128. The clamp keeps the cast within 0 to 255.
uint8_t ToByte(double x) { return static_cast<uint8_t>(Clamp01(x) * 255.0 + 0.5); }

// A cell that crosses the row being drawn, in pixel units.
struct RowCell {
    // Distances and radii are held squared, so SceneColour can compare them without a square root
    // per pixel.
    double cx, dy2, wall2, body2, nucleus2;
};

const double kNucleus[3] = {0.35, 0.20, 0.45}, kBody[3] = {0.80, 0.55, 0.65}, kWall[3] = {0.50, 0.30, 0.40};

// The slide at (u, v), top-down fractions, before vignetting: a warm slide
// background (so white balance has something to correct), colour bars along the top
// edge and a few stained cells.
void SceneColour(double u, double v, double px, const std::vector<RowCell>& cells, double rgb[3]) {
    if (v < kBarsHeight) {
        // u = 0.5 picks bar 3; the min keeps the index inside kBars should u reach 1.
        const double* bar = kBars[std::min(5, static_cast<int>(u * 6))];
        std::copy(bar, bar + 3, rgb);
        return;
    }
    for (const RowCell& c : cells) {
        double d2 = (px - c.cx) * (px - c.cx) + c.dy2;
        // Cells are tried in kCells order and the first hit returns, so an earlier cell covers a
        // later one where they overlap.
        if (d2 >= c.wall2) continue;
        const double* shade = d2 < c.nucleus2 ? kNucleus : (d2 < c.body2 ? kBody : kWall);
        std::copy(shade, shade + 3, rgb);
        return;
    }
    rgb[0] = 0.62 + 0.18 * u;
    rgb[1] = 0.55 + 0.15 * v;
    rgb[2] = 0.45 + 0.12 * (1 - u);
}

} // namespace

// Each field is compared by hand. A field added to PictureLook must be added here too, or SetLook
// takes a change in it for the same look and keeps the old still.
bool PictureLook::operator==(const PictureLook& o) const {
    return width == o.width && height == o.height && hflip == o.hflip && vflip == o.vflip &&
           flatFieldCorrected == o.flatFieldCorrected && monochrome == o.monochrome &&
           autoBrightness == o.autoBrightness && targetMean == o.targetMean && brightness == o.brightness &&
           std::equal(channel, channel + 3, o.channel) && blackOffset == o.blackOffset && contrast == o.contrast &&
           saturation == o.saturation && gamma == o.gamma;
}

// Writes each level three times, which gives the equal bytes ReadCounterMark insists on.
void MakeCounterMark(uint32_t counter, uint8_t mark[kMarkPixels * 3]) {
    uint8_t levels[kMarkPixels];
    simcommon::MarkLevels(counter, levels);
    for (int i = 0; i < kMarkPixels; ++i) std::memset(mark + i * 3, levels[i], 3);
}

int ReadCounterMark(const uint8_t* pixels, int width, int height, int x, int y) {
    // Width is checked before x, so the subtraction cannot go negative and the whole mark lies
    // inside the row.
    if (!pixels || x < 0 || y < 0 || y >= height || width < kMarkPixels || x > width - kMarkPixels) return -1;
    const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
    bool bits[kMarkPixels];
    for (int i = 0; i < kMarkPixels; ++i, p += 3) {
        // Only pure black or pure white pixels count as bits; one blended or overdrawn pixel makes
        // the whole mark unreadable.
        if (p[0] != p[1] || p[1] != p[2] || (p[0] != 0 && p[0] != 255)) return -1;
        bits[i] = p[0] == 255;
    }
    return simcommon::MarkCounter(bits);
}

void Picture::SetLook(const PictureLook& look) {
    // Equality alone is not enough: before the first build a default look equals m_Look although
    // no still exists.
    if (look == m_Look && m_StillValid) return;
    // Only these fields reach BuildScene. A change of brightness or gamma, for example, keeps
    // m_Scene and reruns just BuildStill.
    bool sceneChanged = !m_SceneValid || look.width != m_Look.width || look.height != m_Look.height ||
                        look.hflip != m_Look.hflip || look.vflip != m_Look.vflip ||
                        look.flatFieldCorrected != m_Look.flatFieldCorrected;
    m_Look = look;
    if (sceneChanged) m_SceneValid = false;
    m_StillValid = false;
}

void Picture::BuildScene() {
    const int w = m_Look.width, h = m_Look.height;
    m_Scene.resize(static_cast<size_t>(w) * h * 3);
    std::vector<RowCell> cells;
    double lumaSum = 0;
    for (int row = 0; row < h; ++row) {
        int y = h - 1 - row; // memory rows run bottom-up
        // Flips change which slide point is looked up, not where bytes are written. With h = 4,
        // row 0 has y = 3 and reads slide row 3, or row 0 when flipped.
        int sy = m_Look.vflip ? h - 1 - y : y;
        double v = (sy + 0.5) / h;
        cells.clear();
        for (const Cell& c : kCells) {
            double r = c.radius * h, dy = sy + 0.5 - c.v * h;
            // Keeps only cells that cross this row. The radius scales with height on both axes, so
            // cells stay round in a wide picture.
            if (std::fabs(dy) < r) cells.push_back({c.u * w, dy * dy, r * r, 0.85 * 0.85 * r * r, 0.35 * 0.35 * r * r});
        }
        uint8_t* out = &m_Scene[static_cast<size_t>(row) * w * 3];
        for (int x = 0; x < w; ++x, out += 3) {
            int sx = m_Look.hflip ? w - 1 - x : x;
            double u = (sx + 0.5) / w;
            double rgb[3];
            SceneColour(u, v, sx + 0.5, cells, rgb);
            // Falls from 1 at the centre towards 1 - 0.7 * 0.5 = 0.65 in the corners.
            double vignette = m_Look.flatFieldCorrected ? 1.0 : 1.0 - 0.7 * ((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5));
            for (double& c : rgb) c *= vignette;
            out[0] = ToByte(rgb[2]);
            out[1] = ToByte(rgb[1]);
            out[2] = ToByte(rgb[0]);
            lumaSum += 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
        }
    }
    // The floor of 0.01 keeps the division by m_SceneMean in BuildStill bounded; an empty picture
    // gets 0.5.
    m_SceneMean = w * h > 0 ? std::max(0.01, lumaSum / (static_cast<double>(w) * h)) : 0.5;
    m_SceneValid = true;
}

void Picture::BuildStill() {
    if (!m_SceneValid) BuildScene();
    const PictureLook& k = m_Look;
    // With a target of 0.5 and a scene mean of 0.4 the factor is 1.25, and the brightness field is
    // ignored.
    double factor = k.autoBrightness ? k.targetMean / m_SceneMean : k.brightness;
    // Per-channel steps go through tables; only the channel mixing is done per pixel.
    static thread_local float level[3][256];
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) {
            double x = Clamp01(v / 255.0 * factor * k.channel[c] - k.blackOffset);
            // Contrast pivots on 0.5 and may leave 0..1; finish clamps only after mixing the
            // channels.
            level[c][v] = static_cast<float>(0.5 + (x - 0.5) * k.contrast);
        }
    }
    const int kGammaSteps = 4096;
    static thread_local uint8_t gammaTable[kGammaSteps + 1];
    // With gamma 2, an input of 0.25 (entry 1024) becomes 0.5 and is stored as 128.
    for (int i = 0; i <= kGammaSteps; ++i) gammaTable[i] = ToByte(std::pow(static_cast<double>(i) / kGammaSteps, 1.0 / k.gamma));
    auto finish = [&](float r, float g, float b, uint8_t* bgr) {
        float luma = 0.299f * r + 0.587f * g + 0.114f * b;
        float s = k.monochrome ? 0.0f : static_cast<float>(k.saturation);
        // Each channel moves along its distance from luma: 0 gives grey, 1 leaves the colour
        // alone, more than 1 exaggerates it.
        float mixed[3] = {luma + (r - luma) * s, luma + (g - luma) * s, luma + (b - luma) * s};
        for (int c = 0; c < 3; ++c) {
            float x = mixed[c] < 0 ? 0 : (mixed[c] > 1 ? 1 : mixed[c]);
            // An input of 1.0 reaches index 4096, which is why the table has one entry more than
            // kGammaSteps.
            bgr[2 - c] = gammaTable[static_cast<int>(x * kGammaSteps + 0.5f)];
        }
    };
    m_Still.resize(m_Scene.size());
    const uint8_t* in = m_Scene.data();
    uint8_t* out = m_Still.data();
    for (size_t i = 0; i < m_Scene.size(); i += 3) finish(level[2][in[i + 2]], level[1][in[i + 1]], level[0][in[i]], out + i);

    uint8_t p[3];
    finish(level[0][ToByte(kParticleColour[0])], level[1][ToByte(kParticleColour[1])],
           level[2][ToByte(kParticleColour[2])], p);
    // DrawParticle copies at most 2 * radius + 1 pixels per row, so this length must follow
    // ParticleRadius.
    m_ParticleRow.resize(static_cast<size_t>(2 * ParticleRadius() + 1) * 3);
    for (size_t i = 0; i < m_ParticleRow.size(); i += 3) std::copy(p, p + 3, &m_ParticleRow[i]);
    m_StillValid = true;
    // The first build yields version 1, so a fresh Target with version 0 gets a full copy.
    ++m_StillVersion;
}

int Picture::ParticleRadius() const { return std::max(4, m_Look.height / 12); }

void Picture::DrawParticle(uint8_t* pixels, Target& target, uint32_t counter) const {
    const int w = m_Look.width, h = m_Look.height;
    int radius = ParticleRadius();
    int stepX = std::max(4, w / 120);
    // Runs from -radius to w + radius - 1, then starts again at the left. At 640x480 the radius is
    // 40, the step 5 and the span 720, so counter 10 gives x = 10 and counter 144 gives -40 again.
    // The 64-bit product keeps large counters from overflowing.
    int cx = static_cast<int>((static_cast<uint64_t>(counter) * stepX) % static_cast<uint64_t>(w + 2 * radius)) - radius;
    int cy = h / 2 + static_cast<int>(h / 6.0 * std::sin(counter * 0.05));
    // Records a half-open rectangle clipped to the picture, which the next Render into this target
    // restores.
    target.dirtyX0 = std::max(0, cx - radius);
    target.dirtyX1 = std::min(w, cx + radius + 1);
    target.dirtyY0 = std::max(0, cy - radius);
    target.dirtyY1 = std::min(h, cy + radius + 1);
    for (int y = target.dirtyY0; y < target.dirtyY1; ++y) {
        int dy = y - cy;
        // Half the width of the disc at this row; dy stays within the radius, so the root is never
        // taken of a negative number.
        int half = static_cast<int>(std::sqrt(static_cast<double>(radius * radius - dy * dy)));
        int x0 = std::max(0, cx - half), x1 = std::min(w, cx + half + 1);
        // A disc partly off the side can have rows with nothing visible; without the test a
        // negative width would become a huge size.
        if (x1 > x0) std::memcpy(pixels + (static_cast<size_t>(y) * w + x0) * 3, m_ParticleRow.data(), static_cast<size_t>(x1 - x0) * 3);
    }
}

// A Target must stay with the same buffer, and the caller must leave the pixels alone between
// calls, because an unchanged version restores only the particle's last rectangle.
void Picture::Render(uint8_t* pixels, Target& target, uint32_t counter) {
    if (!m_StillValid) BuildStill();
    const int w = m_Look.width, h = m_Look.height;
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    if (target.stillVersion != m_StillVersion) {
        std::memcpy(pixels, m_Still.data(), m_Still.size());
        target.stillVersion = m_StillVersion;
    } else {
        for (int y = target.dirtyY0; y < target.dirtyY1; ++y) {
            size_t at = y * rowBytes + static_cast<size_t>(target.dirtyX0) * 3;
            std::memcpy(pixels + at, m_Still.data() + at, static_cast<size_t>(target.dirtyX1 - target.dirtyX0) * 3);
        }
    }
    // Must follow the restore above, since it overwrites the dirty rectangle with the new
    // position.
    DrawParticle(pixels, target, counter);
    uint8_t mark[kMarkPixels * 3];
    MakeCounterMark(counter, mark);
    // Stamped last so that the particle cannot cover a mark. The marks sit in the same places
    // while the size holds, so each frame simply overwrites the old ones.
    simcommon::ForEachMark(w, h, [&](int x, int y) { std::memcpy(pixels + y * rowBytes + x * 3, mark, sizeof mark); });
}

} // namespace praxosim
