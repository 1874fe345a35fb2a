// The exported functions: camera lookup by name, the call log, faults, paced raw
// frames, decoding and the test controls.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/CallIntake.h"
#include "common/DescriptionText.h"
#include "common/Format.h"
#include "quillon/Camera.h"
#include "quillon/Description.h"
#include "quillon/Picture.h"
#include "quillon/quillon_sim.h"

namespace quillonsim {
namespace {

using simcommon::Format;
using Clock = std::chrono::steady_clock;

// ---- cameras -------------------------------------------------------------------------

struct Device {
    Device(const CameraModel& model, uint32_t t) : camera(model), token(t) {}
    Camera camera;
    uint32_t token; // written into every raw frame, so a decoder knows its own frames
    bool removed = false;
    bool delivered = false; // a frame was handed out; the next is due one period later
    // Start of the period the last frame belongs to, which can be earlier than the moment it was
    // handed out. The next due time is counted from here.
    Clock::time_point lastFrame;
    uint32_t frameCounter = 0;
    // Picture that RenderRaw turns into a frame, kept until the size or flip changes. Shared, so a
    // grab can go on drawing from it after the lock is dropped.
    std::shared_ptr<const RawStill> still;
};

struct Library {
    // Guards the fields below and the devices with their cameras.
    std::mutex mutex;
    std::condition_variable wake; // frame and decode waits end early on removal, release, reset
    bool loaded = false;
    std::vector<std::unique_ptr<Device>> devices; // in described order, removed ones included
    bool unpaced = false;
    double frameRate = 0; // 0: the described rates
    bool holdDecode = false;
    // Raised by a reset. A waiting call compares it with its own copy to learn that its Device has
    // been destroyed.
    uint64_t generation = 0;
    uint32_t lastToken = 0; // never reset, so frames of an earlier description stay foreign
    int decodeCalls = 0;
    int framesDelivered = 0;
};

Library& Lib() {
    static Library lib;
    return lib;
}

// The call log and the faults, under their own lock.
simcommon::CallIntake& Calls() {
    static simcommon::CallIntake intake;
    return intake;
}

// Appends to devices and leaves clearing to the caller. The description is parsed in full before
// the first Device is made, so a failed one adds none.
bool LoadDescription(Library& lib, const char* description) {
    std::vector<CameraModel> models;
    if (!simcommon::LoadModels(description, "QUILLON_SIM_CONFIG", DefaultDescriptionText(), "quillon simulator", ParseDescription,
                               models)) {
        return false;
    }
    for (const CameraModel& model : models) lib.devices.push_back(std::make_unique<Device>(model, ++lib.lastToken));
    return true;
}

void EnsureLoaded(Library& lib) {
    if (lib.loaded) return;
    // Set whatever the outcome: a description that fails is not tried again on the next call, and
    // the library stays without cameras until a reset brings a good one.
    lib.loaded = true;
    LoadDescription(lib, nullptr);
}

// Passes over removed cameras. The pointer holds while the lock is held; after a wait that dropped
// the lock, compare generation before using it.
Device* Find(Library& lib, const char* name) {
    EnsureLoaded(lib);
    if (!name) return nullptr;
    for (const std::unique_ptr<Device>& d : lib.devices) {
        if (!d->removed && d->camera.Model().name == name) return d.get();
    }
    return nullptr;
}

// Turns a position among the attached cameras into a device. With A removed and B and C attached,
// 0 gives B and 1 gives C, so positions shift when a camera goes or comes back.
Device* Attached(Library& lib, int index) {
    EnsureLoaded(lib);
    for (const std::unique_ptr<Device>& d : lib.devices) {
        if (d->removed) continue;
        if (index-- == 0) return d.get();
    }
    return nullptr;
}

// A rate set by the test controls beats the camera's own. 30 frames per second give about 33.3 ms,
// cut to whole clock ticks.
Clock::duration FramePeriod(const Library& lib, const Device& dev) {
    const double fps = lib.frameRate > 0 ? lib.frameRate : dev.camera.FrameRate();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
}

// What a fault's result becomes for an export of each result type.
template <class R>
R FaultValue(int result) {
    // A pointer cannot carry the number, so a fault on DeviceName or GetResItemName answers null
    // whatever result was set.
    if constexpr (std::is_pointer_v<R>) {
        return nullptr;
    } else {
        return static_cast<R>(result);
    }
}

// Every export logs the call first and answers a fault set on it before touching any
// state; the rest runs under the library lock. A body that has to wait takes the lock
// itself, so that it can drop it.
template <class R, class Body>
R Serve(const char* name, const std::string& args, Body body) {
    // Done before taking the library lock, so a call held up by that lock is already logged. A
    // call answered by a fault does not load the description either.
    if (std::optional<int> fault = Calls().Receive(name, args)) return FaultValue<R>(*fault);
    Library& lib = Lib();
    std::unique_lock<std::mutex> lock(lib.mutex);
    EnsureLoaded(lib);
    // The body's parameters decide: one that also takes the lock may wait on it or release it
    // early, as GetRawData does by way of ServeCamera. The unique_lock does not unlock again at
    // the end if the body already has.
    if constexpr (std::is_invocable_v<Body, Library&, std::unique_lock<std::mutex>&>) {
        return body(lib, lock);
    } else {
        return body(lib);
    }
}

// Exports on one camera by name: a name that names no attached camera answers
// `missing` before the body runs.
template <class R, class Body>
R ServeCamera(const char* fn, const std::string& args, const char* cameraName, R missing, Body body) {
    return Serve<R>(fn, args, [&](Library& lib, std::unique_lock<std::mutex>& lock) -> R {
        Device* dev = Find(lib, cameraName);
        if (!dev) return missing;
        if constexpr (std::is_invocable_v<Body, Library&, Device&, std::unique_lock<std::mutex>&>) {
            return body(lib, *dev, lock);
        } else {
            return body(*dev);
        }
    });
}

// get is a plain function pointer, so the lambdas passed in cannot capture anything. A getter that
// needs an argument goes through ServeCamera instead.
int IntGetter(const char* fn, const char* name, int (*get)(const Camera&)) {
    return ServeCamera<int>(fn, "", name, -1, [&](Device& dev) { return get(dev.camera); });
}

int GetInt(const char* fn, IntSetting s, const char* name) {
    return ServeCamera<int>(fn, "", name, -1, [&](Device& dev) { return dev.camera.Get(s); });
}

int SetInt(const char* fn, IntSetting s, int value, const char* name) {
    return ServeCamera<int>(fn, Format("%d", value), name, -1, [&](Device& dev) { return dev.camera.Set(s, value); });
}

int GetRange(const char* fn, IntSetting s, int* minimum, int* maximum, int* third, const char* name) {
    return ServeCamera<int>(fn, "", name, -1, [&](Device& dev) -> int {
        const IntRange& r = dev.camera.Range(s);
        // A missing feature leaves the outputs untouched. Otherwise a null pointer just skips its
        // value.
        if (!r.present) return kLacksFeature;
        if (minimum) *minimum = r.minimum;
        if (maximum) *maximum = r.maximum;
        if (third) *third = r.third;
        return 1;
    });
}

// Logs whether a buffer was given and not its address, which could differ from run to run.
const char* RawArg(const unsigned char* raw) { return raw ? "raw" : "null"; }

// A raw buffer that holds a whole frame this camera made, at one of its sizes.
bool OwnFrame(const Device& dev, const unsigned char* raw, RawHeader& header) {
    // ReadRawHeader must go first, as it fills the header the other tests read. The token refuses
    // frames of other cameras and frames from before a reset. A frame grabbed before SetResolution
    // still counts, since its size need not be the current one.
    return ReadRawHeader(raw, header) && header.token == dev.token &&
           dev.camera.IsResolution(header.width, header.height);
}

} // namespace
} // namespace quillonsim

using namespace quillonsim;

int InitDevice(const char* settingsFolder) {
    // The folder is just logged; null is accepted too. Like the other exports run by Serve, this
    // loads the description if that has not been done yet.
    return Serve<int>("InitDevice", settingsFolder ? settingsFolder : "(null)", [](Library&) { return 1; });
}

int DeviceCount(void) {
    return Serve<int>("DeviceCount", "", [](Library& lib) {
        int n = 0;
        for (const std::unique_ptr<Device>& d : lib.devices) n += d->removed ? 0 : 1;
        return n;
    });
}

const char* DeviceName(int index) {
    return Serve<const char*>("DeviceName", Format("%d", index), [&](Library& lib) -> const char* {
        Device* dev = Attached(lib, index);
        // The text is not copied for the caller: it lasts no longer than the Device, which a reset
        // destroys.
        return dev ? dev->camera.Model().name.c_str() : nullptr;
    });
}

int DeviceProduct(const char* name) {
    return IntGetter("DeviceProduct", name, [](const Camera& c) { return c.Model().product; });
}

int ResumeDevice(const char* name) {
    return IntGetter("ResumeDevice", name, [](const Camera& c) { return c.Model().resume ? 1 : kLacksFeature; });
}

int ResetDevice(const char* name) {
    // Resets the camera's settings alone; the token, the frame counter and the frame schedule in
    // Device carry on.
    return ServeCamera<int>("ResetDevice", "", name, -1, [](Device& dev) {
        dev.camera.ResetSettings();
        return 1;
    });
}

int GetResolutionCount(const char* name) {
    return IntGetter("GetResolutionCount", name,
                     [](const Camera& c) { return static_cast<int>(c.Model().resolutions.size()); });
}

const char* GetResItemName(int index, const char* name) {
    return ServeCamera<const char*>("GetResItemName", Format("%d", index), name, nullptr,
                                    [&](Device& dev) -> const char* {
                                        const auto& list = dev.camera.Model().resolutions;
                                        if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
                                        return list[static_cast<size_t>(index)].label.c_str();
                                    });
}

int GetResWidth(int index, const char* name) {
    return ServeCamera<int>("GetResWidth", Format("%d", index), name, -1, [&](Device& dev) {
        const auto& list = dev.camera.Model().resolutions;
        // A bad index answers 0, an unknown camera -1. Testing against the label list covers
        // reported as well, because ParseDescription insists on equal lengths.
        if (index < 0 || index >= static_cast<int>(list.size())) return 0;
        const auto& reported = dev.camera.Model().reportedSizes;
        return reported.empty() ? list[static_cast<size_t>(index)].width : reported[static_cast<size_t>(index)].width;
    });
}

int GetResHeight(int index, const char* name) {
    return ServeCamera<int>("GetResHeight", Format("%d", index), name, -1, [&](Device& dev) {
        const auto& list = dev.camera.Model().resolutions;
        if (index < 0 || index >= static_cast<int>(list.size())) return 0;
        const auto& reported = dev.camera.Model().reportedSizes;
        return reported.empty() ? list[static_cast<size_t>(index)].height : reported[static_cast<size_t>(index)].height;
    });
}

int GetResolution(const char* name) {
    return IntGetter("GetResolution", name, [](const Camera& c) { return c.ResolutionIndex(); });
}

int SetResolution(int index, const char* name) {
    return ServeCamera<int>("SetResolution", Format("%d", index), name, -1,
                            [&](Device& dev) { return dev.camera.SetResolution(index); });
}

int SetPixelclock(int value, const char* name) {
    return ServeCamera<int>("SetPixelclock", Format("%d", value), name, -1,
                            [&](Device& dev) { return dev.camera.SetPixelclock(value); });
}

int GetPixelclock(const char* name) {
    return IntGetter("GetPixelclock", name, [](const Camera& c) { return c.Pixelclock(); });
}

int SetRawDepth(int bits, const char* name) {
    return ServeCamera<int>("SetRawDepth", Format("%d", bits), name, -1,
                            [&](Device& dev) { return dev.camera.SetRawDepth(bits); });
}

int RecvMemSize(const char* name) {
    // A faulty camera may answer another size; GetRawData still needs room for the true one.
    return IntGetter("RecvMemSize", name, [](const Camera& c) {
        const long reported = c.Model().reportedRecvMemSize;
        return reported >= 0 ? static_cast<int>(reported) : c.RecvMemSize();
    });
}

int DataHeadLen(const char* name) {
    // Not the decoded image's pixel offset: only each image's own header gives that.
    return IntGetter("DataHeadLen", name, [](const Camera&) { return 0; });
}

int GetRawData(unsigned char* buffer, int size, const char* name) {
    // Claims a slot on the camera's schedule under the lock, then draws the frame without it. 0
    // means a frame was written, -1 that the camera was removed or the library reset during the
    // wait, kBadArgument that the buffer is null or too small.
    auto grab = [&](Library& lib, Device& dev, std::unique_lock<std::mutex>& lock) -> int {
        // Asked before the wait and again after it, when SetResolution may have raised the size
        // needed.
        auto fits = [&] { return buffer && size >= dev.camera.RecvMemSize(); };
        if (!fits()) return kBadArgument;
        const uint64_t generation = lib.generation;
        // Frames come on the camera's own clock, one period apart: a reader that wakes
        // a little late keeps the schedule (no drift from wake-up delays); one that is
        // a whole period or more behind gets a frame at once and the clock restarts
        // there (never two for one period).
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (lib.unpaced || !dev.delivered) {
                dev.lastFrame = now;
                break;
            }
            const Clock::duration period = FramePeriod(lib, dev);
            const Clock::time_point due = dev.lastFrame + period;
            if (due <= now) {
                // At 10 frames per second with the last slot at 0 ms, a frame is due at 100. A
                // reader at 130 is 30 late: the slot becomes 100 and the next is due at 200. A
                // reader at 250 is 150 late, more than a period, so the slot becomes 250 and the
                // next is due at 350.
                dev.lastFrame = now - due < period ? due : now;
                break;
            }
            // The settings this wait is based on. A change ends the wait, and the loop then works
            // out a new due time.
            const bool unpaced = lib.unpaced;
            const double rate = lib.frameRate;
            // The condition variable drops the state lock while the wait blocks.
            lib.wake.wait_until(lock, due, [&] {
                // The generation is compared first, so that a Device destroyed by a reset is not
                // read.
                return lib.generation != generation || dev.removed || lib.unpaced != unpaced || lib.frameRate != rate;
            });
            if (lib.generation != generation) return -1; // reset under a wait: dev is gone
            if (dev.removed) return -1;
        }
        // The resolution may have changed while the call waited.
        const Resolution& res = dev.camera.CurrentResolution();
        if (!fits()) return kBadArgument;
        const int flip = dev.camera.Flip();
        if (!dev.still || dev.still->width != res.width || dev.still->height != res.height || dev.still->flip != flip) {
            dev.still = std::make_shared<const RawStill>(BuildRawStill(res.width, res.height, flip));
        }
        // The frame counts as given from here on: both counters move before the pixels are
        // written.
        dev.delivered = true;
        const RawHeader header{++dev.frameCounter, res.width, res.height, dev.token};
        ++lib.framesDelivered;
        // A second owner keeps the picture alive if another grab replaces dev.still or a reset
        // destroys the Device during the drawing.
        std::shared_ptr<const RawStill> still = dev.still;
        // Drawing works on locals and the caller's buffer, so other calls need not wait for it.
        // dev and lib must not be touched after this line.
        lock.unlock();
        RenderRaw(*still, header.counter, buffer + kRawHeaderLength);
        WriteRawHeader(buffer, header);
        return 0;
    };
    return ServeCamera<int>("GetRawData", Format("%d", size), name, -1, grab);
}

// Does the steps of Serve by hand, because a call answered by a fault must still raise
// decodeCalls, which needs the library lock.
int DecodeRaw2Image(unsigned char* raw, unsigned char* image, const char* name) {
    // Counted after the log line, so a test that sees the count also sees the line.
    const std::optional<int> fault = Calls().Receive("DecodeRaw2Image", "");
    Library& lib = Lib();
    std::unique_lock<std::mutex> lock(lib.mutex);
    EnsureLoaded(lib);
    ++lib.decodeCalls;
    if (fault) return *fault;
    Device* dev = Find(lib, name);
    if (!dev) return -1;
    const uint64_t generation = lib.generation;
    // A release, a reset or a removal ends the hold. The generation is compared before dev is
    // read, here and in the next line, because a reset destroys the Device.
    lib.wake.wait(lock, [&] { return !lib.holdDecode || lib.generation != generation || dev->removed; });
    if (lib.generation != generation || dev->removed) return -1;
    RawHeader header;
    if (!raw || !image) return kBadArgument;
    if (!OwnFrame(*dev, raw, header)) return kNotAFrame;
    // The look is the one at decoding time, not at the grab. The tables are built under the lock,
    // so a setter that runs during DecodeImage does not change the picture halfway.
    const Tables tables = BuildTables(dev->camera.PictureLook());
    const bool colour = dev->camera.Model().colour;
    lock.unlock();
    DecodeImage(header, raw + kRawHeaderLength, colour, tables, image);
    return 0;
}

int ResizeImage(unsigned char* src, unsigned char* dst, int width, int height) {
    // Works on the two buffers and names no camera, so it takes no library lock and loads no
    // description.
    if (std::optional<int> fault = Calls().Receive("ResizeImage", Format("%d %d", width, height))) return *fault;
    return ResizeDecoded(src, dst, width, height);
}

int SetExposure(float milliseconds, const char* name) {
    return ServeCamera<int>("SetExposure", Format("%g", static_cast<double>(milliseconds)), name, -1,
                            [&](Device& dev) { return dev.camera.SetExposure(milliseconds); });
}

float GetExposure(const char* name) {
    return ServeCamera<float>("GetExposure", "", name, -1.0f, [](Device& dev) { return dev.camera.Exposure(); });
}

int GetExposureRange(float* minimum, float* maximum, float* step, const char* name) {
    return ServeCamera<int>("GetExposureRange", "", name, -1, [&](Device& dev) {
        // Leaves out settle, so a caller does not learn from the range that the camera adds to a
        // requested exposure.
        const ExposureRange& e = dev.camera.Model().exposure;
        if (minimum) *minimum = e.minimum;
        if (maximum) *maximum = e.maximum;
        if (step) *step = e.step;
        return 1;
    });
}

int SetAutoExposure(int on, const char* name) {
    return ServeCamera<int>("SetAutoExposure", Format("%d", on), name, -1, [&](Device& dev) {
        dev.camera.SetAutoExposure(on != 0);
        return 1;
    });
}

int GetAutoExposure(unsigned char* on, const char* name) {
    return ServeCamera<int>("GetAutoExposure", "", name, -1, [&](Device& dev) {
        if (on) *on = dev.camera.AutoExposure() ? 1 : 0;
        return 1;
    });
}

// The functions from here to GetBlacklevelRange differ in their IntSetting and in the name they
// pass on. That name goes to the call log and the fault lookup, so it has to match the function.
int SetAETarget(int value, const char* name) { return SetInt("SetAETarget", IntSetting::AETarget, value, name); }
int GetAETarget(const char* name) { return GetInt("GetAETarget", IntSetting::AETarget, name); }
int GetAETargetRange(int* minimum, int* maximum, int* third, const char* name) {
    return GetRange("GetAETargetRange", IntSetting::AETarget, minimum, maximum, third, name);
}
int SetAnaloggain(int value, const char* name) { return SetInt("SetAnaloggain", IntSetting::Analoggain, value, name); }
int GetAnaloggain(const char* name) { return GetInt("GetAnaloggain", IntSetting::Analoggain, name); }
int GetAnaloggainRange(int* minimum, int* maximum, int* third, const char* name) {
    return GetRange("GetAnaloggainRange", IntSetting::Analoggain, minimum, maximum, third, name);
}
int SetGamma(int value, const char* name) { return SetInt("SetGamma", IntSetting::Gamma, value, name); }
int GetGamma(const char* name) { return GetInt("GetGamma", IntSetting::Gamma, name); }
int GetGammaRange(int* minimum, int* maximum, int* third, const char* name) {
    return GetRange("GetGammaRange", IntSetting::Gamma, minimum, maximum, third, name);
}
int SetContrast(int value, const char* name) { return SetInt("SetContrast", IntSetting::Contrast, value, name); }
int GetContrast(const char* name) { return GetInt("GetContrast", IntSetting::Contrast, name); }
int GetContrastRange(int* minimum, int* maximum, int* third, const char* name) {
    return GetRange("GetContrastRange", IntSetting::Contrast, minimum, maximum, third, name);
}
int SetSaturation(int value, const char* name) { return SetInt("SetSaturation", IntSetting::Saturation, value, name); }
int GetSaturation(const char* name) { return GetInt("GetSaturation", IntSetting::Saturation, name); }
int GetSaturationRange(int* minimum, int* maximum, int* third, const char* name) {
    return GetRange("GetSaturationRange", IntSetting::Saturation, minimum, maximum, third, name);
}
int SetBlacklevel(int value, const char* name) { return SetInt("SetBlacklevel", IntSetting::Blacklevel, value, name); }
int GetBlacklevel(const char* name) { return GetInt("GetBlacklevel", IntSetting::Blacklevel, name); }
int GetBlacklevelRange(int* minimum, int* maximum, int* third, const char* name) {
    return GetRange("GetBlacklevelRange", IntSetting::Blacklevel, minimum, maximum, third, name);
}

int SetMonochrome(int on, const char* name) {
    return ServeCamera<int>("SetMonochrome", Format("%d", on), name, -1, [&](Device& dev) {
        // Asked before the state is touched; GetMonochrome asks the same, so both answer alike
        // where the switch is missing.
        if (!dev.camera.HasMonochrome()) return kLacksFeature;
        dev.camera.SetMonochrome(on != 0);
        return 1;
    });
}

int GetMonochrome(unsigned char* on, const char* name) {
    return ServeCamera<int>("GetMonochrome", "", name, -1, [&](Device& dev) {
        if (!dev.camera.HasMonochrome()) return kLacksFeature;
        if (on) *on = dev.camera.Monochrome() ? 1 : 0;
        return 1;
    });
}

int SetFlip(int value, const char* name) {
    return ServeCamera<int>("SetFlip", Format("%d", value), name, -1,
                            [&](Device& dev) { return dev.camera.SetFlip(value); });
}

int GetFlip(const char* name) {
    return IntGetter("GetFlip", name, [](const Camera& c) { return c.Flip(); });
}

int SetChannelGain(int b, int g, int r, const char* name) {
    return ServeCamera<int>("SetChannelGain", Format("%d %d %d", b, g, r), name, -1,
                            [&](Device& dev) { return dev.camera.SetChannelGains(b, g, r); });
}

int GetChannelGain(int* b, int* g, int* r, const char* name) {
    return ServeCamera<int>("GetChannelGain", "", name, -1, [&](Device& dev) {
        if (!dev.camera.HasChannelGains()) return kLacksFeature;
        // The camera fills references, so locals take the values and the caller may pass null for
        // those it does not want.
        int cb = 0, cg = 0, cr = 0;
        dev.camera.ChannelGains(cb, cg, cr);
        if (b) *b = cb;
        if (g) *g = cg;
        if (r) *r = cr;
        return 1;
    });
}

int GetChannelGainRange(int* minimum, int* maximum, int* third, const char* name) {
    return ServeCamera<int>("GetChannelGainRange", "", name, -1, [&](Device& dev) {
        if (!dev.camera.HasChannelGains()) return kLacksFeature;
        const IntRange& range = dev.camera.Model().channelGain;
        if (minimum) *minimum = range.minimum;
        if (maximum) *maximum = range.maximum;
        if (third) *third = range.third;
        return 1;
    });
}

int SetFlatfieldState(int on, const char* name) {
    return ServeCamera<int>("SetFlatfieldState", Format("%d", on), name, -1, [&](Device& dev) {
        if (!dev.camera.Model().flatField) return kLacksFeature;
        dev.camera.SetFlatfieldState(on != 0);
        return 1;
    });
}

int GetFlatfieldState(unsigned char* on, const char* name) {
    return ServeCamera<int>("GetFlatfieldState", "", name, -1, [&](Device& dev) {
        if (!dev.camera.Model().flatField) return kLacksFeature;
        if (on) *on = dev.camera.FlatfieldState() ? 1 : 0;
        return 1;
    });
}

int CalcFlatfield(unsigned char* raw, int mode, const char* name) {
    // mode is just logged. The buffer serves to prove that the frame is this camera's;
    // TakeFlatfield is not given its pixels. Success is 0 here, not the 1 of the state setters.
    return ServeCamera<int>("CalcFlatfield", Format("%s %d", RawArg(raw), mode), name, -1, [&](Device& dev) {
        if (!dev.camera.Model().flatField) return kLacksFeature;
        RawHeader header;
        if (!OwnFrame(dev, raw, header)) return kNotAFrame;
        dev.camera.TakeFlatfield();
        return 0;
    });
}

int CalcWhiteBalance(unsigned char* raw, int mode, const char* name) {
    return ServeCamera<int>("CalcWhiteBalance", Format("%s %d", RawArg(raw), mode), name, -1, [&](Device& dev) {
        if (!dev.camera.HasChannelGains()) return kLacksFeature;
        RawHeader header;
        // Null skips the test because it is a valid request, but a buffer that is given must hold
        // a frame of this camera.
        if (raw && !OwnFrame(dev, raw, header)) return kNotAFrame;
        // Without a frame the camera balances on its own newest picture.
        dev.camera.WhiteBalance(raw == nullptr);
        return 0;
    });
}

int GetWhiteBalanceState(int* state, const char* name) {
    return ServeCamera<int>("GetWhiteBalanceState", "", name, -1, [&](Device& dev) {
        if (!dev.camera.HasChannelGains()) return kLacksFeature;
        if (state) *state = dev.camera.WhiteBalanceState();
        return 1;
    });
}

int SaveConfiguration(int value, const char* name) {
    // Stores nothing: a known camera answers 1, and value goes no further than the log.
    return ServeCamera<int>("SaveConfiguration", Format("%d", value), name, -1, [](Device&) { return 1; });
}

// ---- test controls -----------------------------------------------------------------------

int QuillonSim_Reset(const char* description) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // Waiting calls cannot go on until this lock is released. By then the generation differs, so
    // they leave without touching the Devices cleared below.
    ++lib.generation;
    lib.wake.notify_all();
    lib.devices.clear();
    lib.unpaced = false;
    lib.frameRate = 0;
    lib.holdDecode = false;
    lib.decodeCalls = 0;
    lib.framesDelivered = 0;
    // Keeps EnsureLoaded from loading on top of this description. If the load below fails, the
    // library is left without cameras.
    lib.loaded = true;
    // The log's own lock is taken here under the library lock. Code that nests the two the other
    // way round could deadlock with this.
    Calls().Clear(true);
    return LoadDescription(lib, description) ? 1 : 0;
}

void QuillonSim_SetFault(const char* function, int result, int skip, int count) {
    // The test controls bypass Serve, so they leave no line in the call log and answer no faults.
    Calls().SetFault(function, simcommon::Fault{result, skip, count});
}

void QuillonSim_RemoveCamera(int index) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    EnsureLoaded(lib);
    // index counts in described order with removed cameras included, unlike the one of DeviceName,
    // so it stays the same when cameras come and go. The Device is kept, with its settings and
    // counter, for a later attach. An index outside the list is ignored.
    if (index >= 0 && index < static_cast<int>(lib.devices.size())) lib.devices[static_cast<size_t>(index)]->removed = true;
    // A grab or held decode on this camera now returns -1. Waits on other cameras wake, find
    // nothing changed for them and go on.
    lib.wake.notify_all();
}

void QuillonSim_AttachCamera(int index) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    EnsureLoaded(lib);
    // The camera comes back as it was. If its next frame fell due during the absence, that frame
    // is handed out at once.
    if (index >= 0 && index < static_cast<int>(lib.devices.size())) lib.devices[static_cast<size_t>(index)]->removed = false;
    lib.wake.notify_all();
}

// Answers the full length without the closing zero, whatever was copied, so a call with a null
// buffer tells how much to allocate, less one. With size 5 the buffer gets Init and the zero.
int QuillonSim_GetExportNames(char* buffer, int size) {
    // Kept by hand: a new export has to be added here as well.
    static const char* const kExports[] = {
        "InitDevice", "DeviceCount", "DeviceName", "DeviceProduct", "ResumeDevice", "ResetDevice",
        "GetResolutionCount", "GetResItemName", "GetResWidth", "GetResHeight", "GetResolution", "SetResolution",
        "SetPixelclock", "GetPixelclock", "SetRawDepth", "RecvMemSize", "DataHeadLen", "GetRawData",
        "DecodeRaw2Image", "ResizeImage", "SetExposure", "GetExposure", "GetExposureRange", "SetAutoExposure",
        "GetAutoExposure", "SetAETarget", "GetAETarget", "GetAETargetRange", "SetAnaloggain", "GetAnaloggain",
        "GetAnaloggainRange", "SetGamma", "GetGamma", "GetGammaRange", "SetContrast", "GetContrast",
        "GetContrastRange", "SetSaturation", "GetSaturation", "GetSaturationRange", "SetBlacklevel",
        "GetBlacklevel", "GetBlacklevelRange", "SetMonochrome", "GetMonochrome", "SetFlip", "GetFlip",
        "SetChannelGain", "GetChannelGain", "GetChannelGainRange", "SetFlatfieldState", "GetFlatfieldState",
        "CalcFlatfield", "CalcWhiteBalance", "GetWhiteBalanceState", "SaveConfiguration",
    };
    std::string list;
    for (const char* export_ : kExports) list.append(export_).push_back('\n');
    if (buffer && size > 0) {
        size_t n = std::min(list.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, list.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(list.size());
}

void QuillonSim_SetUnpaced(int unpaced) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    lib.unpaced = unpaced != 0;
    lib.wake.notify_all();
}

void QuillonSim_SetFrameRate(double framesPerSecond) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // Zero, negative, infinite and not-a-number values bring back the described rates. FramePeriod
    // divides by this number, and infinity would make the period zero.
    lib.frameRate = framesPerSecond > 0 && std::isfinite(framesPerSecond) ? framesPerSecond : 0;
    lib.wake.notify_all();
}

int QuillonSim_GetCallLog(char* buffer, int size) { return Calls().CopyLog(buffer, size); }

void QuillonSim_ClearCallLog(void) { Calls().Clear(false); }

void QuillonSim_HoldDecode(int hold) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    lib.holdDecode = hold != 0;
    lib.wake.notify_all();
}

int QuillonSim_DecodeCalls(void) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    return lib.decodeCalls;
}

int QuillonSim_RawFramesDelivered(void) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // Sums over the cameras since the last reset. A frame counts when its slot is taken, just
    // before its pixels are written.
    return lib.framesDelivered;
}

int QuillonSim_FrameCounterAt(const unsigned char* pixels, int width, int height, int x, int y) {
    return ReadMark(pixels, 3, width, height, x, y);
}

int QuillonSim_RawFrameCounter(const unsigned char* raw, int size) {
    RawHeader header;
    if (!raw || size < kRawHeaderLength || !ReadRawHeader(raw, header)) return -1;
    // A raw pixel is one byte, so 640 by 480 needs 307200 bytes after the header.
    if (size < kRawHeaderLength + header.width * header.height) return -1;
    // The pixels must carry the same frame as the header: a torn frame reads as none.
    // The raw picture's top row is its first memory row, which reads as a one-row image.
    if (header.width >= kMarkPixels &&
        ReadMark(raw + kRawHeaderLength, 1, header.width, 1, 0, 0) != static_cast<int>(header.counter)) {
        return -1;
    }
    // -1 stands for no frame, so a counter above 2147483647, which an int cannot hold, answers -1
    // too. A frame narrower than kMarkPixels gets here on its header alone.
    return header.counter > 0x7FFFFFFFu ? -1 : static_cast<int>(header.counter);
}

double QuillonSim_ReadSetting(const char* setting) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    EnsureLoaded(lib);
    if (!setting || lib.devices.empty()) return std::numeric_limits<double>::quiet_NaN();
    // Reads the first described camera, even while it is removed.
    return lib.devices[0]->camera.ReadSetting(setting);
}
