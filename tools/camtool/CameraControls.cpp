/*
 * Lists a camera's adjustable properties, or changes the requested ones and reports what the
 * camera then holds. A request names its property through a ControlName, whose family picks one of
 * two COM interfaces and whose id is passed to it. Changes go through two passes: the first checks
 * each request against the filter's range and works out what to send, the second sends it. A
 * refusal in the first pass therefore leaves the camera as it was, while a failure in the second
 * can leave some properties changed.
 */
#include "camtool/CameraControls.h"

#include "camtool/Commands.h"
#include "camtool/Devices.h"

#include <cstdio>
#include <string>

namespace camtool {
namespace {

// Flags go to either interface unconverted, so one pair of constants has to match both sets of SDK
// values.
static_assert(kAutoFlag == VideoProcAmp_Flags_Auto && kManualFlag == VideoProcAmp_Flags_Manual &&
                  kAutoFlag == CameraControl_Flags_Auto && kManualFlag == CameraControl_Flags_Manual,
              "both interfaces share the flag bits");
static_assert(VideoProcAmp_Gain == 9 && CameraControl_Exposure == 4 && CameraControl_Focus == 6,
              "the name table holds the interfaces' ids");

// The two interfaces behind one shape; either may be missing.
class ControlInterfaces {
public:
    // The query results are ignored on purpose: a failed query leaves its pointer null, and the
    // methods below answer E_NOINTERFACE for that family. The filter itself must not be null.
    explicit ControlInterfaces(IBaseFilter* filter) {
        filter->QueryInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(m_ProcAmp.GetAddressOf()));
        filter->QueryInterface(IID_IAMCameraControl, reinterpret_cast<void**>(m_Camera.GetAddressOf()));
    }

    HRESULT GetRange(const ControlName& c, ControlRange& r) const {
        if (c.family == ControlFamily::VideoProcAmp)
            return m_ProcAmp ? m_ProcAmp->GetRange(c.id, &r.minimum, &r.maximum, &r.step, &r.defaultValue, &r.flags)
                             : E_NOINTERFACE;
        return m_Camera ? m_Camera->GetRange(c.id, &r.minimum, &r.maximum, &r.step, &r.defaultValue, &r.flags)
                        : E_NOINTERFACE;
    }
    HRESULT Get(const ControlName& c, long& value, long& flags) const {
        if (c.family == ControlFamily::VideoProcAmp)
            return m_ProcAmp ? m_ProcAmp->Get(c.id, &value, &flags) : E_NOINTERFACE;
        return m_Camera ? m_Camera->Get(c.id, &value, &flags) : E_NOINTERFACE;
    }
    HRESULT Set(const ControlName& c, long value, long flags) const {
        if (c.family == ControlFamily::VideoProcAmp)
            return m_ProcAmp ? m_ProcAmp->Set(c.id, value, flags) : E_NOINTERFACE;
        return m_Camera ? m_Camera->Set(c.id, value, flags) : E_NOINTERFACE;
    }
    bool Any() const { return m_ProcAmp || m_Camera; }

private:
    ComPtr<IAMVideoProcAmp> m_ProcAmp;
    ComPtr<IAMCameraControl> m_Camera;
};

// E_NOINTERFACE is what ControlInterfaces returns for a missing interface, so it is worded as a
// lack of the whole family rather than of this one property.
std::string Unoffered(const ControlName& c, HRESULT hr) {
    std::string why;
    if (hr == E_NOINTERFACE)
        why = std::string("the filter has no ") + FamilyName(c.family);
    else if (hr == E_PROP_ID_UNSUPPORTED)
        why = "the filter answers E_PROP_ID_UNSUPPORTED";
    else
        why = "GetRange answers " + HexResult(hr);
    return std::string(c.name) + " is unsupported by this camera (" + why + ")";
}

// The capabilities come from GetRange and say whether auto is possible at all; the flags come from
// Get and say whether it is on now. Without the capability the current flags are not looked at.
const char* AutoText(long capabilities, long flags) {
    if (!(capabilities & kAutoFlag))
        return "-";
    return (flags & kAutoFlag) ? "on" : "off";
}

void PrintReadings(const std::vector<ControlReading>& readings) {
    std::printf("%-22s %-16s %7s %7s %5s %8s %7s  %s\n", "property", "interface", "min", "max", "step", "default",
                "value", "auto");
    for (const ControlReading& r : readings) {
        std::printf("%-22s %-16s %7ld %7ld %5ld %8ld ", r.control->name, FamilyName(r.control->family),
                    r.range.minimum, r.range.maximum, r.range.step, r.range.defaultValue);
        if (SUCCEEDED(r.valueResult))
            std::printf("%7ld  %s\n", r.value, AutoText(r.range.flags, r.flags));
        else
            std::printf("%7s  %s (Get answers %s)\n", "?", AutoText(r.range.flags, 0), HexResult(r.valueResult).c_str());
    }
    std::printf("auto: on or off where the camera can control the property itself, '-' where it cannot\n");
}

} // namespace

std::vector<ControlReading> ReadControls(IBaseFilter* filter) {
    const ControlInterfaces controls(filter);
    std::vector<ControlReading> readings;
    for (const ControlName& c : AllControls()) {
        ControlReading r;
        r.control = &c;
        // A property without a range is left out, but one whose Get fails below is still listed:
        // its failure stays in valueResult, and the table shows '?' with the result code.
        if (FAILED(controls.GetRange(c, r.range)))
            continue;
        r.valueResult = controls.Get(c, r.value, r.flags);
        readings.push_back(r);
    }
    return readings;
}

void ApplyControls(IBaseFilter* filter, const std::vector<ControlRequest>& requests) {
    const ControlInterfaces controls(filter);
    // Each request's value and flags, worked out before the camera hears of any.
    struct Planned { const ControlRequest* request; long value; long flags; };
    std::vector<Planned> plan;
    for (const ControlRequest& request : requests) {
        const ControlName& c = *request.control;
        ControlRange range;
        const HRESULT hr = controls.GetRange(c, range);
        if (FAILED(hr))
            throw ToolError(Unoffered(c, hr) + "; nothing was set");
        const std::string refusal = RefusalReason(request, range);
        if (!refusal.empty())
            throw ToolError(refusal + "; nothing was set");
        // Manual with the requested value is the starting point; an automatic request replaces
        // both below.
        Planned p{&request, request.value, kManualFlag};
        if (request.automatic) {
            // Auto keeps the value the camera holds; the interfaces want one all the same.
            long flags = 0;
            // This read still belongs to the planning pass, before the first Set call, so no
            // property has been changed yet.
            Check(controls.Get(c, p.value, flags), ("reading " + std::string(c.name)).c_str());
            p.flags = kAutoFlag;
        }
        plan.push_back(p);
    }
    for (size_t i = 0; i < plan.size(); ++i) {
        const ControlName& c = *plan[i].request->control;
        // Properties are set in request order and earlier ones are not rolled back when one fails.
        // If the third of A, B and C fails, the error says that A and B are already set, so the
        // user knows what state the camera is in.
        const HRESULT hr = controls.Set(c, plan[i].value, plan[i].flags);
        if (FAILED(hr)) {
            std::string done;
            for (size_t j = 0; j < i; ++j)
                done += std::string(done.empty() ? "" : ", ") + plan[j].request->control->name;
            throw HrError("setting " + std::string(c.name) +
                              (done.empty() ? " (nothing was set)" : " (already set: " + done + ")"),
                          hr);
        }
    }
}

// Without requests the command only lists the properties. With them it applies all, then reads
// each one back, because the camera's own answer is what gets printed, not the number asked for.
void CameraControls(const Options& options) {
    const Device device = FindVideoInput(options.device);
    ComPtr<IBaseFilter> filter = BindFilter(device);
    std::printf("device: %s\n", device.name.c_str());
    if (!ControlInterfaces(filter.Get()).Any())
        throw ToolError("the filter offers neither IAMVideoProcAmp nor IAMCameraControl");
    if (options.controls.empty()) {
        PrintReadings(ReadControls(filter.Get()));
        return;
    }
    ApplyControls(filter.Get(), options.controls);
    const ControlInterfaces controls(filter.Get());
    for (const ControlRequest& request : options.controls) {
        long value = 0, flags = 0;
        // The set has already succeeded by now, so a failed read is printed as a remark and does
        // not fail the command.
        const HRESULT hr = controls.Get(*request.control, value, flags);
        if (SUCCEEDED(hr))
            std::printf("%s: %ld%s\n", request.control->name, value, (flags & kAutoFlag) ? " (auto)" : "");
        else
            std::printf("%s: set; reading it back answers %s\n", request.control->name, HexResult(hr).c_str());
    }
}

} // namespace camtool
