/*
 * Lists the video input devices registered with the system, picks one by name and creates its
 * filter. Each Device keeps its moniker, so a device found during listing can be bound later
 * without enumerating again.
 */
#include "camtool/Devices.h"

#include <uuids.h>

namespace camtool {
namespace {

// A missing property and one that is not a string both give an empty result; Variant frees the
// value either way.
std::string ReadString(IPropertyBag* bag, const wchar_t* key) {
    Variant value;
    if (FAILED(bag->Read(key, value.Out(), nullptr)) || value.Get().vt != VT_BSTR)
        return {};
    return Utf8(value.Get().bstrVal);
}

Device DescribeMoniker(const ComPtr<IMoniker>& moniker) {
    Device device;
    device.moniker = moniker;
    ComPtr<IPropertyBag> bag;
    // A device whose properties cannot be read is still listed, with an empty name.
    if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag)))) {
        device.name = ReadString(bag.Get(), L"FriendlyName");
        device.clsid = ReadString(bag.Get(), L"CLSID");
    }
    return device;
}

} // namespace

std::vector<Device> ListVideoInputs() {
    ComPtr<ICreateDevEnum> devEnum;
    Check(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                           IID_PPV_ARGS(&devEnum)),
          "creating the system device enumerator");
    ComPtr<IEnumMoniker> monikers;
    const HRESULT hr =
        devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0);
    Check(hr, "enumerating video input devices");
    std::vector<Device> devices;
    // S_FALSE counts as success and passes Check, so it needs its own test.
    if (hr == S_FALSE || !monikers)   // the category is empty or not yet created
        return devices;
    ComPtr<IMoniker> moniker;
    // ReleaseAndGetAddressOf drops the previous moniker before Next stores another; the Device
    // holds its own reference.
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK)
        devices.push_back(DescribeMoniker(moniker));
    return devices;
}

Device FindVideoInput(const std::string& name) {
    std::vector<Device> devices = ListVideoInputs();
    if (devices.empty())
        throw ToolError("no video input device found");
    if (name.empty())
        return devices.front();
    std::string known;
    for (Device& d : devices) {
        // The match is exact and case-sensitive, and among devices sharing a name the first listed
        // wins.
        if (d.name == name)
            return d;
        known += "\n  " + d.name;
    }
    throw ToolError("no video input device named \"" + name + "\"; available:" + known);
}

ComPtr<IBaseFilter> BindFilter(const Device& device) {
    ComPtr<IBaseFilter> filter;
    Check(device.moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&filter)),
          ("creating the filter of \"" + device.name + "\"").c_str());
    return filter;
}

} // namespace camtool
