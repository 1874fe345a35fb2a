// camtool settings: the filter's (or its capture pin's) property pages in the system's
// property frame, the way capture applications open them.
#include "camtool/Commands.h"

#include "camtool/Devices.h"
#include "camtool/Pins.h"
#include "camtool/WindowThread.h"

#include <olectl.h>

#include <cstdio>
#include <memory>
#include <string>

namespace camtool {
namespace {

struct PageListDeleter {
    void operator()(GUID* pages) const { CoTaskMemFree(pages); }
};

void ShowPages(const Options& options) {
    const Device device = FindVideoInput(options.device);
    ComPtr<IBaseFilter> filter = BindFilter(device);
    ComPtr<IUnknown> object;
    std::string whose = "filter";
    if (options.pin) {
        ComPtr<IPin> pin = RequireOutputPin(filter.Get(), PIN_CATEGORY_CAPTURE, "capture");
        whose = "capture pin \"" + PinName(pin.Get()) + "\"";
        Check(pin.As(&object), "querying the capture pin's IUnknown");
    } else {
        Check(filter.As(&object), "querying the filter's IUnknown");
    }

    ComPtr<ISpecifyPropertyPages> specify;
    if (FAILED(object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(specify.GetAddressOf()))))
        throw ToolError("the " + whose + " has no property pages (no ISpecifyPropertyPages)");
    CAUUID ids{};
    Check(specify->GetPages(&ids), ("listing the property pages of the " + whose).c_str());
    const std::unique_ptr<GUID, PageListDeleter> pages(ids.pElems);
    if (ids.cElems == 0)
        throw ToolError("the " + whose + " lists no property pages");

    std::printf("device: %s\nsettings: %lu page%s of the %s; the program ends when the window closes\n",
                device.name.c_str(), static_cast<unsigned long>(ids.cElems), ids.cElems == 1 ? "" : "s",
                whose.c_str());
    std::fflush(stdout);
    IUnknown* objects[] = {object.Get()};
    const std::wstring caption = Wide(device.name);
    Check(OleCreatePropertyFrame(nullptr, 0, 0, caption.c_str(), 1, objects, ids.cElems, pages.get(),
                                 LOCALE_USER_DEFAULT, 0, nullptr),
          "showing the property frame");
    std::printf("settings closed\n");
}

} // namespace

void SettingsPages(const Options& options) {
    RunOnWindowThread([&] { ShowPages(options); });
}

} // namespace camtool
