// One simulated camera's settings and the rules by which they answer. Not locked:
// the library holds its state lock around every call.
#ifndef QUILLON_SIM_CAMERA_H
#define QUILLON_SIM_CAMERA_H

#include <string>

#include "quillon/Description.h"
#include "quillon/Picture.h"

namespace quillonsim {

// The integer settings that share one rule: a range, clamped writes, -4 when absent.
enum class IntSetting { AETarget, Analoggain, Gamma, Contrast, Saturation, Blacklevel };

class Camera {
public:
    explicit Camera(const CameraModel& model);

    const CameraModel& Model() const { return m_Model; }
    const Resolution& CurrentResolution() const { return m_Model.resolutions[m_Resolution]; }
    int RecvMemSize() const;
    bool IsResolution(int width, int height) const;

    void ResetSettings(); // back to the described start values

    int ResolutionIndex() const { return m_Resolution; }
    int SetResolution(int index);
    int Pixelclock() const { return m_Pixelclock; }
    int SetPixelclock(int value);
    int SetRawDepth(int bits);

    float Exposure() const { return m_Exposure; }
    int SetExposure(float milliseconds);
    bool AutoExposure() const { return m_AutoExposure; }
    void SetAutoExposure(bool on) { m_AutoExposure = on; }

    const IntRange& Range(IntSetting s) const;
    int Get(IntSetting s) const;
    int Set(IntSetting s, int value);

    bool HasMonochrome() const { return m_Model.colour && m_Model.monochromeSwitch; }
    bool Monochrome() const { return m_Monochrome; }
    void SetMonochrome(bool on) { m_Monochrome = on; }
    int Flip() const { return m_Flip; }
    int SetFlip(int value);

    bool HasChannelGains() const { return m_Model.colour && m_Model.channelGain.present; }
    void ChannelGains(int& b, int& g, int& r) const;
    int SetChannelGains(int b, int g, int r);

    bool FlatfieldState() const { return m_Flatfield; }
    void SetFlatfieldState(bool on) { m_Flatfield = on; }
    void TakeFlatfield() { m_Flatfield = true; }

    // One white balance on the camera's picture; with `lockOnly` (no frame given, on a
    // camera with a lock state) the gains are kept and locked instead.
    void WhiteBalance(bool lockOnly);
    int WhiteBalanceState() const { return m_WhiteBalanceState; }

    double FrameRate() const; // without the test override
    Look PictureLook() const;
    double ReadSetting(const std::string& name) const; // NaN for an unknown name

private:
    int& Field(IntSetting s);
    int Field(IntSetting s) const { return const_cast<Camera*>(this)->Field(s); }

    CameraModel m_Model;
    int m_Resolution = 0;
    int m_Pixelclock = 0;
    int m_RawDepth = 8;
    float m_Exposure = 0;
    bool m_AutoExposure = false;
    int m_AETarget = 0, m_Gain = 0, m_Gamma = 0, m_Contrast = 0, m_Saturation = 0, m_Blacklevel = 0;
    bool m_Monochrome = false;
    int m_Flip = 0;
    int m_Channel[3] = {}; // blue, green, red
    bool m_Flatfield = false;
    int m_WhiteBalanceState = 0; // cameras with a lock: 1 the camera balances, 0 locked
};

} // namespace quillonsim

#endif
