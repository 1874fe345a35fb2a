// One simulated camera's settings and the rules by which they answer. Not locked:
// the library holds its state lock around every call.
#ifndef PRAXO_SIM_CAMERA_H
#define PRAXO_SIM_CAMERA_H

#include <cstdint>
#include <string>

#include "backend_praxo/praxo_api.h"
#include "praxo/Description.h"
#include "praxo/Picture.h"

namespace praxosim {

class Camera {
public:
    explicit Camera(const CameraModel& model);

    const CameraModel& Model() const { return m_Model; }
    const Resolution& CurrentResolution() const { return m_Model.resolutions[m_Resolution]; }

    int GetInfo(int32_t id, int32_t argument, int32_t& value, const char*& text) const;
    int GetCapaAttr(int32_t id, int32_t& minimum, int32_t& maximum) const;
    int GetCapa(int32_t id, int32_t& value); // a read advances a running one-push or flat-field step
    int SetCapa(int32_t id, int32_t value);
    int GetValueText(int32_t id, double valueIndex, std::string& text) const;
    int GetPropAttr(int32_t id, int32_t channel, PRAXO_PROP_ATTR& attr) const;
    int GetProp(int32_t id, int32_t channel, double& value) const;
    int SetProp(int32_t id, int32_t channel, double value);

    double ReadSetting(int id, int channel) const; // -1 when the camera has no such setting

    std::string SaveProfile() const;
    bool LoadProfile(const std::string& text); // all or nothing

    PictureLook Look() const;
    double FramePeriodMs() const;

private:
    bool HasCapa(int32_t id, int32_t& minimum, int32_t& maximum) const;
    int32_t CapaValue(int32_t id) const;
    const PropertyRange* Range(int32_t id) const;
    double Factor(int32_t id, double value) const;
    void BalanceChannels();

    CameraModel m_Model;
    int32_t m_Resolution = 0;
    int32_t m_Speed = 0;
    int32_t m_Depth = 8;
    int32_t m_AutoExposure = 0;
    int32_t m_HFlip = 0;
    int32_t m_VFlip = 0;
    int32_t m_WhiteBalance = 0;
    int m_WhiteBalanceReads = 0;
    int32_t m_FlatField = 0;
    int m_FlatFieldReads = 0;
    bool m_FlatFieldReference = false;
    int32_t m_Monochrome = 0;
    double m_Properties[kPropertySlots] = {};
    double m_Channel[3] = {}; // red, green, blue
};

} // namespace praxosim

#endif
