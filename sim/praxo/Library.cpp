// The exported functions: handles, the call log, faults, capture and frame delivery.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "common/CallIntake.h"
#include "common/DescriptionText.h"
#include "common/Format.h"
#include "praxo/Camera.h"
#include "praxo/Description.h"
#include "praxo/Picture.h"
#include "praxo/Status.h"
#include "praxo/praxo_sim.h"

namespace praxosim {
namespace {

using simcommon::Format;
using Clock = std::chrono::steady_clock;

// The header's own fields; a shorter header keeps as many of them as fit.
constexpr size_t kHeaderFields = 13;

// ---- devices ---------------------------------------------------------------------------

// Frame memory of one capture: two buffers, so a delivered frame stays intact while
// the next one is drawn. Sized for the largest resolution, so a resolution change
// during capture needs no new memory. Touched only under its own lock.
struct FrameStore {
    FrameStore(uint16_t header, size_t pixelBytes) : headerLength(header) {
        for (std::vector<uint8_t>& b : buffers) b.assign(header + pixelBytes, 0);
    }
    const uint16_t headerLength;
    std::mutex mutex;
    Picture picture;
    std::vector<uint8_t> buffers[2];
    Picture::Target targets[2];
    int next = 0;
};

// One camera and the state of its single possible handle. The settings in camera outlive closing,
// reopening and unplugging; a reset builds new devices and so starts them afresh.
struct Device {
    explicit Device(const CameraModel& model) : camera(model) {}
    Camera camera;
    bool removed = false;
    bool staleHandle = false; // opened before a removal: dead until closed, also once attached again
    uintptr_t openToken = 0; // 0 = not open
    bool capturing = false;
    bool abortPending = false; // an abort that found no wait to end
    // Raised by an abort that finds waits in progress. Each wait compares it with the value it saw
    // at its start, so one abort ends all the waits then running, but none that begins later.
    uint64_t abortGeneration = 0;
    int waiters = 0;
    Clock::time_point lastFrame;
    // Counts on across stops, restarts and reopening. The first frame after a reset is number 1.
    uint32_t frameCounter = 0;
    std::shared_ptr<FrameStore> frames;
};

struct Library {
    std::mutex mutex;
    std::condition_variable wake; // waits end early on abort, stop, removal, reset
    bool loaded = false;
    std::vector<std::unique_ptr<Device>> devices;
    bool initialised = false;
    bool haveFolder = false;
    std::string folder;
    bool unpaced = false;
    uint64_t generation = 0;
    uintptr_t lastToken = 0; // never reset, so handles of an earlier run stay invalid
    // Texts handed out since Api_Init. Api_Uninit overwrites them and keeps their memory
    // until the next reset, so a caller that kept one reads garbage, not freed memory.
    std::vector<std::unique_ptr<std::string>> texts;
    std::vector<std::unique_ptr<std::string>> spentTexts;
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

// Devices are added only after the whole description has loaded, so a refused one adds no camera
// at all.
bool LoadDescription(Library& lib, const char* description) {
    std::vector<CameraModel> models;
    if (!simcommon::LoadModels(description, "PRAXO_SIM_CONFIG", DefaultDescriptionText(), "praxo simulator", ParseDescription,
                               models)) {
        return false;
    }
    for (const CameraModel& model : models) lib.devices.push_back(std::make_unique<Device>(model));
    return true;
}

void EnsureLoaded(Library& lib) {
    if (lib.loaded) return;
    // Set before loading, so a description that fails is not tried again on every call. The
    // library then has no cameras until a reset brings a good description.
    lib.loaded = true;
    LoadDescription(lib, nullptr);
}

// Tokens start at 1, so the first handle is 0x10 and a handle is never null. The low four bits are
// always zero, which Resolve uses to turn down values that were not made here.
PRAXO_HANDLE ToHandle(uintptr_t token) { return reinterpret_cast<PRAXO_HANDLE>(token << 4); }

// Finds the open device behind a handle, or says why there is none.
int Resolve(Library& lib, PRAXO_HANDLE h, Device*& dev) {
    EnsureLoaded(lib);
    dev = nullptr;
    if (!lib.initialised || !h) return kBadHandle;
    uintptr_t token = reinterpret_cast<uintptr_t>(h) >> 4;
    for (const std::unique_ptr<Device>& d : lib.devices) {
        // Converting the token back catches stray low bits: 0x13 shifts down to token 1 but is not
        // the handle 0x10. It also keeps a value such as 0x5, which shifts down to 0, from
        // matching a closed device, whose token is 0.
        if (d->openToken == token && ToHandle(token) == h) {
            dev = d.get();
            // dev is set even when the camera has gone, so that PRAXO_Dev_Close can still release
            // it.
            return d->removed || d->staleHandle ? kCameraGone : kOk;
        }
    }
    return kBadHandle;
}

// Needs the library lock. Waits on this camera wake, find capturing false and return kWrongState.
// The frame memory stays, so a later start can use it again.
void StopCapture(Library& lib, Device& dev) {
    dev.capturing = false;
    lib.wake.notify_all();
}

void CloseDevice(Library& lib, Device& dev) {
    StopCapture(lib, dev);
    // Drops only the device's share. A delivery that is still drawing holds its own pointer and
    // keeps the memory alive until it is done.
    dev.frames.reset();
    dev.openToken = 0;
    dev.staleHandle = false;
}

// Profiles live as "<folder><team>.profile"; team names are plain words so that
// they cannot reach outside the folder.
bool ProfilePath(const Library& lib, const char* team, std::string& path) {
    // An empty folder string still counts as a folder and gives a path relative to the working
    // directory. Without any folder from PRAXO_Api_Init, no profile can be saved or loaded.
    if (!lib.haveFolder || !team || !*team || std::strlen(team) > 64) return false;
    for (const char* c = team; *c; ++c) {
        bool plain = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_' || *c == '-';
        if (!plain) return false;
    }
    path = lib.folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path.push_back('/');
    path += team;
    path += ".profile";
    return true;
}

// Outside Windows a backslash is an ordinary character in a file name, so a path written with
// backslashes would name one odd file instead of nested folders.
std::string NativeFolder(const char* folder) {
    std::string path = folder;
#ifndef _WIN32
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
#endif
    return path;
}

void WriteHeader(uint8_t* header, uint16_t length, uint32_t counter, int width, int height) {
    uint8_t fields[kHeaderFields] = {};
    std::memcpy(fields, "PXSM", 4);
    std::memcpy(fields + 4, &counter, 4);
    uint16_t w = static_cast<uint16_t>(width), hgt = static_cast<uint16_t>(height);
    std::memcpy(fields + 8, &w, 2);
    std::memcpy(fields + 10, &hgt, 2);
    fields[12] = PRAXO_FORMAT_RGB24;
    std::memset(header, 0, length);
    std::memcpy(header, fields, std::min<size_t>(length, kHeaderFields));
}

void Deliver(FrameStore& store, const PictureLook& look, uint32_t counter, PRAXO_FRAME* frame) {
    std::lock_guard<std::mutex> lock(store.mutex);
    store.picture.SetLook(look);
    int index = store.next;
    store.next ^= 1;
    uint8_t* base = store.buffers[index].data();
    store.picture.Render(base + store.headerLength, store.targets[index], counter);
    WriteHeader(base, store.headerLength, counter, look.width, look.height);
    frame->headerLength = store.headerLength;
    frame->width = static_cast<uint16_t>(look.width);
    frame->height = static_cast<uint16_t>(look.height);
    frame->buffer = base;
}

// Unpaced, a frame is due at once; paced, one frame period after the last.
Clock::time_point NextFrameDue(const Library& lib, const Device& dev) {
    const Clock::time_point now = Clock::now();
    if (lib.unpaced) return now;
    auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(dev.camera.FramePeriodMs()));
    // The later of the two times wins, so missed frames are not made up in a burst. With a period
    // of 20 ms and the last frame at 100, a call at 110 is due at 120, but a call at 200 is due at
    // 200.
    return std::max(now, dev.lastFrame + period);
}

size_t LargestFrameBytes(const CameraModel& model) {
    size_t largest = 0;
    // The cast comes first so that the product is worked out in size_t; 65535 x 65535 does not fit
    // a 32-bit int.
    for (const Resolution& r : model.resolutions) largest = std::max(largest, static_cast<size_t>(r.width) * r.height * 3);
    return largest;
}

// Every export logs the call first and answers a fault set on it before touching any
// state; the rest runs under the library lock. A body that has to wait takes the lock
// itself, so that it can drop it.
template <class Body>
int Serve(const char* name, const std::string& args, Body body) {
    // Comes before the library lock and before any check of the arguments, so a fault is answered
    // even for a null record or a bad handle.
    if (std::optional<int> fault = Calls().Receive(name, args)) return *fault;
    Library& lib = Lib();
    std::unique_lock<std::mutex> lock(lib.mutex);
    // The body's parameters choose the branch: one that takes the lock as well may release it, and
    // the unique_lock copes with either state on return.
    if constexpr (std::is_invocable_v<Body, Library&, std::unique_lock<std::mutex>&>) {
        return body(lib, lock);
    } else {
        return body(lib);
    }
}

// Exports that work on an open camera: a handle naming none, or a camera that has gone,
// answers its status before the body runs.
template <class Body>
int ServeOpen(const char* name, const std::string& args, PRAXO_HANDLE h, Body body) {
    return Serve(name, args, [&](Library& lib, std::unique_lock<std::mutex>& lock) -> int {
        Device* dev = nullptr;
        int status = Resolve(lib, h, dev);
        if (status != kOk) return status;
        if constexpr (std::is_invocable_v<Body, Library&, Device&, std::unique_lock<std::mutex>&>) {
            return body(lib, *dev, lock);
        } else {
            return body(lib, *dev);
        }
    });
}

// Building a std::string from a null pointer is undefined, so null names are turned into readable
// text before they are logged.
const char* OrNull(const char* text) { return text ? text : "(null)"; }

const char* HandOut(Library& lib, const char* text) {
    for (const std::unique_ptr<std::string>& t : lib.texts) {
        if (*t == text) return t->c_str();
    }
    lib.texts.push_back(std::make_unique<std::string>(text));
    return lib.texts.back()->c_str();
}

void SpendTexts(Library& lib) {
    for (std::unique_ptr<std::string>& t : lib.texts) {
        std::fill(t->begin(), t->end(), '#');
        lib.spentTexts.push_back(std::move(t));
    }
    lib.texts.clear();
}

} // namespace
} // namespace praxosim

using namespace praxosim;

int PRAXO_Api_Init(PRAXO_INIT* init) {
    return Serve("PRAXO_Api_Init", init ? OrNull(init->settingsFolder) : "(no record)", [&](Library& lib) -> int {
        if (!init) return kBadArgument;
        EnsureLoaded(lib);
        // Calling this again while cameras are open keeps their handles; only the settings folder
        // and the reported count are renewed.
        lib.initialised = true;
        lib.haveFolder = init->settingsFolder != nullptr;
        lib.folder = lib.haveFolder ? NativeFolder(init->settingsFolder) : std::string();
        uint32_t count = 0;
        for (const std::unique_ptr<Device>& d : lib.devices) count += d->removed ? 0 : 1;
        init->cameraCount = count;
        return kOk;
    });
}

int PRAXO_Api_Uninit(void) {
    return Serve("PRAXO_Api_Uninit", "", [](Library& lib) -> int {
        for (const std::unique_ptr<Device>& d : lib.devices) CloseDevice(lib, *d);
        SpendTexts(lib);
        lib.initialised = false;
        return kOk;
    });
}

int PRAXO_Dev_Open(PRAXO_OPEN* open) {
    return Serve("PRAXO_Dev_Open", open ? Format("%u", open->index) : "(no record)", [&](Library& lib) -> int {
        if (!open) return kBadArgument;
        // Cleared before the checks, so a refused open does not leave an old handle in the record.
        open->handle = nullptr;
        EnsureLoaded(lib);
        if (!lib.initialised) return kBadHandle;
        if (open->index >= lib.devices.size()) return kBadArgument;
        Device& dev = *lib.devices[open->index];
        if (dev.removed) return kCameraGone;
        if (dev.openToken) return kWrongState; // one handle per camera, a stale one too until closed
        dev.openToken = ++lib.lastToken;
        open->handle = ToHandle(dev.openToken);
        return kOk;
    });
}

int PRAXO_Dev_Close(PRAXO_HANDLE h) {
    return Serve("PRAXO_Dev_Close", "", [&](Library& lib) -> int {
        Device* dev = nullptr;
        int status = Resolve(lib, h, dev);
        if (dev) CloseDevice(lib, *dev); // a vanished camera can still be closed
        return dev ? kOk : status;
    });
}

int PRAXO_Dev_GetInfo(PRAXO_HANDLE h, PRAXO_INFO* info) {
    return ServeOpen("PRAXO_Dev_GetInfo", info ? Format("%d %d", info->id, info->argument) : "(no record)", h,
                     [&](Library&, Device& dev) -> int {
                         if (!info) return kBadArgument;
                         // This query gives the value only; a text comes from GetInfoEx.
                         int32_t value = info->value;
                         const char* text = nullptr;
                         const int status = dev.camera.GetInfo(info->id, info->argument, value, text);
                         if (status == kOk) info->value = value;
                         return status;
                     });
}

int PRAXO_Dev_GetInfoEx(uint32_t cameraIndex, PRAXO_INFO* info) {
    const std::string args =
        info ? Format("%u %d %d", cameraIndex, info->id, info->argument) : Format("%u (no record)", cameraIndex);
    return Serve("PRAXO_Dev_GetInfoEx", args, [&](Library& lib) -> int {
        EnsureLoaded(lib);
        if (!lib.initialised) return kBadHandle;
        if (!info || cameraIndex >= lib.devices.size()) return kBadArgument;
        const Device& dev = *lib.devices[cameraIndex];
        if (dev.removed) return kCameraGone;
        // This query gives the text only (the camera's name, id 9); values come from GetInfo.
        int32_t value = 0;
        const char* text = info->text;
        const int status = dev.camera.GetInfo(info->id, info->argument, value, text);
        if (status == kOk && text) info->text = HandOut(lib, text);
        return status;
    });
}

int PRAXO_Capa_GetAttr(PRAXO_HANDLE h, PRAXO_CAPA_ATTR* attr) {
    return ServeOpen("PRAXO_Capa_GetAttr", attr ? Format("%d", attr->id) : "(no record)", h,
                     [&](Library&, Device& dev) -> int {
                         if (!attr) return kBadArgument;
                         return dev.camera.GetCapaAttr(attr->id, attr->minimum, attr->maximum);
                     });
}

int PRAXO_Capa_GetValue(PRAXO_HANDLE h, int32_t id, int32_t* value) {
    return ServeOpen("PRAXO_Capa_GetValue", Format("%d", id), h, [&](Library&, Device& dev) -> int {
        if (!value) return kBadArgument;
        return dev.camera.GetCapa(id, *value);
    });
}

int PRAXO_Capa_SetValue(PRAXO_HANDLE h, int32_t id, int32_t value) {
    return ServeOpen("PRAXO_Capa_SetValue", Format("%d %d", id, value), h,
                     [&](Library&, Device& dev) -> int { return dev.camera.SetCapa(id, value); });
}

int PRAXO_Capa_GetValueText(PRAXO_HANDLE h, PRAXO_VALUE_TEXT* text) {
    const std::string args = text ? Format("%d %g %d", text->id, text->valueIndex, text->bufferSize) : "(no record)";
    return ServeOpen("PRAXO_Capa_GetValueText", args, h, [&](Library&, Device& dev) -> int {
        if (!text || !text->text || text->bufferSize < 1) return kBadArgument;
        std::string value;
        int status = dev.camera.GetValueText(text->id, text->valueIndex, value);
        if (status != kOk) return status;
        // Text that does not fit is cut, and the call still returns kOk: "High" with a bufferSize
        // of 4 arrives as "Hig" plus the terminator.
        size_t n = std::min(value.size(), static_cast<size_t>(text->bufferSize - 1));
        std::memcpy(text->text, value.data(), n);
        text->text[n] = '\0';
        return kOk;
    });
}

int PRAXO_Prop_GetAttr(PRAXO_HANDLE h, PRAXO_PROP_ATTR* attr) {
    return ServeOpen("PRAXO_Prop_GetAttr", attr ? Format("%d %d", attr->id, attr->channel) : "(no record)", h,
                     [&](Library&, Device& dev) -> int {
                         if (!attr) return kBadArgument;
                         // id and channel are passed by value, so filling the same record cannot
                         // change them halfway.
                         return dev.camera.GetPropAttr(attr->id, attr->channel, *attr);
                     });
}

int PRAXO_Prop_GetValue(PRAXO_HANDLE h, int32_t id, double* value, int32_t channel) {
    return ServeOpen("PRAXO_Prop_GetValue", Format("%d %d", id, channel), h, [&](Library&, Device& dev) -> int {
        if (!value) return kBadArgument;
        return dev.camera.GetProp(id, channel, *value);
    });
}

int PRAXO_Prop_SetValue(PRAXO_HANDLE h, int32_t id, double value, int32_t channel) {
    return ServeOpen("PRAXO_Prop_SetValue", Format("%d %g %d", id, value, channel), h,
                     [&](Library&, Device& dev) -> int { return dev.camera.SetProp(id, channel, value); });
}

int PRAXO_Buf_Alloc(PRAXO_HANDLE h, PRAXO_FRAME* frame) {
    const std::string args = frame ? Format("%u %u", frame->requestedFormat, frame->allocation) : "(no record)";
    return ServeOpen("PRAXO_Buf_Alloc", args, h, [&](Library&, Device& dev) -> int {
        if (!frame || frame->requestedFormat != PRAXO_FORMAT_RGB24) return kBadArgument;
        const CameraModel& model = dev.camera.Model();
        if (!dev.frames)
            dev.frames = std::make_shared<FrameStore>(static_cast<uint16_t>(model.headerLength), LargestFrameBytes(model));
        // The buffer pointer is all an allocation promises: the header length and the
        // size come with each frame, so the rest of the record stays the caller's.
        frame->buffer = dev.frames->buffers[0].data();
        return kOk;
    });
}

int PRAXO_Buf_Release(PRAXO_HANDLE h) {
    return ServeOpen("PRAXO_Buf_Release", "", h, [](Library&, Device& dev) -> int {
        // A running capture still draws into the buffers.
        if (dev.capturing || !dev.frames) return kWrongState;
        dev.frames.reset();
        return kOk;
    });
}

int PRAXO_Cap_Start(PRAXO_HANDLE h, int32_t mode) {
    return ServeOpen("PRAXO_Cap_Start", Format("%d", mode), h, [&](Library&, Device& dev) -> int {
        if (mode != 0) return kBadArgument;
        // Starting a running capture changes nothing. A fresh start forgets an abort left over
        // from before and starts the frame clock, so the first paced frame comes one period later.
        if (!dev.capturing) {
            dev.capturing = true;
            dev.abortPending = false;
            dev.lastFrame = Clock::now();
        }
        return kOk;
    });
}

int PRAXO_Cap_Stop(PRAXO_HANDLE h) {
    return ServeOpen("PRAXO_Cap_Stop", "", h, [](Library& lib, Device& dev) -> int {
        StopCapture(lib, dev);
        return kOk;
    });
}

int PRAXO_Buf_AbortWait(PRAXO_HANDLE h) {
    return ServeOpen("PRAXO_Buf_AbortWait", "", h, [](Library& lib, Device& dev) -> int {
        // With no wait pending the abort is kept for the next one, so a reader that was
        // between two waits still leaves at once.
        if (dev.waiters > 0) {
            ++dev.abortGeneration;
        } else {
            // A flag, not a count: several aborts made with no wait running end only the next
            // wait.
            dev.abortPending = true;
        }
        lib.wake.notify_all();
        return kOk;
    });
}

int PRAXO_Buf_WaitForFrame(PRAXO_HANDLE h, PRAXO_FRAME* frame) {
    auto wait = [&](Library& lib, Device& dev, std::unique_lock<std::mutex>& lock) -> int {
        if (!frame || frame->requestedFormat != PRAXO_FORMAT_RGB24) return kBadArgument;
        if (!dev.capturing || !dev.frames) return kWrongState;
        if (dev.abortPending) {
            dev.abortPending = false;
            return kAborted;
        }
        // Fixed once for the whole wait, so waking early for some other camera does not push the
        // frame back.
        const Clock::time_point due = NextFrameDue(lib, dev);
        const uint64_t generation = lib.generation, abortGeneration = dev.abortGeneration;
        ++dev.waiters;
        // The condition variable drops the state lock while the wait blocks.
        bool interrupted = lib.wake.wait_until(lock, due, [&] {
            // The generation is compared first: after a reset dev is destroyed, and the short
            // circuit keeps the rest of the test from reading it.
            return lib.generation != generation || dev.abortGeneration != abortGeneration || !dev.capturing ||
                   dev.removed;
        });
        // Has to come before waiters is lowered, since that already writes to dev.
        if (lib.generation != generation) return kWrongState; // reset under a wait: dev is gone
        --dev.waiters;
        if (interrupted) {
            // Tested first, so an abort wins when the capture was stopped or the camera removed at
            // the same time.
            if (dev.abortGeneration != abortGeneration) return kAborted;
            return dev.removed ? kCameraGone : kWrongState;
        }
        dev.lastFrame = due;
        const uint32_t counter = ++dev.frameCounter;
        const PictureLook look = dev.camera.Look();
        // From here on everything needed is copied out of dev, because a reset or a close may take
        // the device or its memory away once the lock is dropped. The shared pointer keeps the
        // buffers alive while Deliver draws.
        std::shared_ptr<FrameStore> store = dev.frames;
        const CameraModel& model = dev.camera.Model();
        const bool recordGiven = model.frameRecordGiven;
        const uint16_t record[3] = {static_cast<uint16_t>(model.recordHeaderLength),
                                    static_cast<uint16_t>(model.recordWidth), static_cast<uint16_t>(model.recordHeight)};
        lock.unlock();
        Deliver(*store, look, counter, frame);
        // A faulty camera's record: the buffer still holds the frame as drawn.
        if (recordGiven) {
            frame->headerLength = record[0];
            frame->width = record[1];
            frame->height = record[2];
        }
        return kOk;
    };
    return ServeOpen("PRAXO_Buf_WaitForFrame", "", h, wait);
}

int PRAXO_File_SaveProfiles(PRAXO_HANDLE h, const char* teamName) {
    return ServeOpen("PRAXO_File_SaveProfiles", OrNull(teamName), h, [&](Library& lib, Device& dev) -> int {
        std::string path;
        if (!ProfilePath(lib, teamName, path)) return kBadArgument;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << dev.camera.SaveProfile();
        // Closed before the test, so that a failure while the last bytes are flushed is reported
        // too.
        out.close();
        return out ? kOk : kFileError;
    });
}

int PRAXO_File_LoadProfiles(PRAXO_HANDLE h, const char* teamName) {
    return ServeOpen("PRAXO_File_LoadProfiles", OrNull(teamName), h, [&](Library& lib, Device& dev) -> int {
        std::string path;
        if (!ProfilePath(lib, teamName, path)) return kBadArgument;
        std::ifstream in(path, std::ios::binary);
        if (!in) return kFileError;
        std::ostringstream text;
        text << in.rdbuf();
        return dev.camera.LoadProfile(text.str()) ? kOk : kFileError;
    });
}

// ---- test controls -----------------------------------------------------------------------

int PraxoSim_Reset(const char* description) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    ++lib.generation;
    lib.wake.notify_all();
    lib.devices.clear();
    lib.texts.clear();
    lib.spentTexts.clear();
    lib.initialised = false;
    lib.haveFolder = false;
    lib.folder.clear();
    lib.unpaced = false;
    lib.loaded = true;
    Calls().Clear(true);
    return LoadDescription(lib, description) ? 1 : 0;
}

void PraxoSim_SetFault(const char* function, int status, int skip, int count) {
    Calls().SetFault(function, simcommon::Fault{status, skip, count});
}

void PraxoSim_RemoveCamera(void) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    EnsureLoaded(lib);
    // The open token stays, so calls on the handle answer kCameraGone and the handle can still be
    // closed.
    for (const std::unique_ptr<Device>& d : lib.devices) d->removed = true;
    lib.wake.notify_all();
}

void PraxoSim_AttachCamera(void) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    EnsureLoaded(lib);
    for (const std::unique_ptr<Device>& d : lib.devices) {
        if (!d->removed) continue;
        d->removed = false;
        // A camera plugged in again is a new device: what was open on the old one stays gone.
        if (d->openToken) d->staleHandle = true;
    }
    lib.wake.notify_all();
}

int PraxoSim_GetExportNames(char* buffer, int size) {
    static const char* const kExports[] = {
        "PRAXO_Api_Init",          "PRAXO_Api_Uninit",       "PRAXO_Dev_Open",      "PRAXO_Dev_Close",
        "PRAXO_Dev_GetInfo",       "PRAXO_Dev_GetInfoEx",    "PRAXO_Capa_GetAttr",  "PRAXO_Capa_GetValue",
        "PRAXO_Capa_SetValue",     "PRAXO_Capa_GetValueText", "PRAXO_Prop_GetAttr", "PRAXO_Prop_GetValue",
        "PRAXO_Prop_SetValue",     "PRAXO_Buf_Alloc",        "PRAXO_Buf_Release",   "PRAXO_Cap_Start",
        "PRAXO_Cap_Stop",          "PRAXO_Buf_WaitForFrame", "PRAXO_Buf_AbortWait", "PRAXO_File_SaveProfiles",
        "PRAXO_File_LoadProfiles",
    };
    std::string list;
    for (const char* name : kExports) list.append(name).push_back('\n');
    if (buffer && size > 0) {
        size_t n = std::min(list.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, list.data(), n);
        buffer[n] = '\0';
    }
    // The full length without the terminator, whatever was copied. A caller can ask with a null
    // buffer first and then pass a buffer one byte larger than the answer.
    return static_cast<int>(list.size());
}

void PraxoSim_SetUnpaced(int unpaced) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    lib.unpaced = unpaced != 0;
    lib.wake.notify_all();
}

int PraxoSim_GetCallLog(char* buffer, int size) { return Calls().CopyLog(buffer, size); }

void PraxoSim_ClearCallLog(void) { Calls().Clear(false); }

int PraxoSim_FrameCounterAt(const unsigned char* pixels, int width, int height, int x, int y) {
    return ReadCounterMark(pixels, width, height, x, y);
}

double PraxoSim_ReadSetting(int id, int channel) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    EnsureLoaded(lib);
    // Reads the first camera only, whether or not it is open or plugged in. -1 also stands for
    // having no camera.
    if (lib.devices.empty()) return -1.0;
    return lib.devices[0]->camera.ReadSetting(id, channel);
}
