/*
 * Passes calls to the camera library's C functions, adding the kept camera name wherever a
 * function addresses one camera. SetName therefore decides which camera later calls reach, and
 * through ModelName and Model also which table row corrects the sizes in the resolution list. That
 * row may add an enlarged mode, which is answered from the table because the library does not list
 * it. The white balance and flat field calculations need running acquisition and read the raw
 * frame it shares with them under m_RawLock.
 */
#include "backend_quillon/CameraDevice.h"

#include <cstring>

#include "platform/Debug.h"
#include "platform/Folders.h"
#include "platform/ModuleValues.h"

CameraDevice& CameraDevice::Instance() {
    // C++ lets one thread construct a function-local static while others wait, so simultaneous
    // first calls still get the same adapter.
    static CameraDevice device;
    return device;
}

CameraDevice::CameraDevice() = default;

// Only reached at process exit, or for an adapter of a test's own: the library may be
// gone already, so nothing here calls it.
CameraDevice::~CameraDevice() {
    // The flag goes down before the event is set, so a ShowThread waiting for a raw frame wakes to
    // find acquisition over. Both joins come before ReleaseCapture, since the threads work in the
    // buffers it frees.
    m_Running = false;
    m_RawArrived.Set();
    m_GrabThread.Join();
    m_ShowThread.Join();
    ReleaseCapture();
}

int CameraDevice::SetName(const char* name) {
    std::size_t length = 0;
    // Stops at 255 characters, keeping the last byte of m_Name for the terminator: a name of 300
    // characters is cut and 255 is returned. A null name leaves length at 0.
    if (name)
        while (length + 1 < sizeof m_Name && name[length]) ++length;
    // The same name again leaves the text alone: setting calls from other threads read it.
    if (std::strncmp(m_Name, name ? name : "", length) == 0 && m_Name[length] == '\0')
        return static_cast<int>(length);
    // The library then knows no camera by the name kept: every call by it fails.
    if (name && name[length]) platform::DebugOutputF("SetName: camera name cut to %d characters\n", int(length));
    // Skipped for length 0, where name may be null, which memcpy must not be given even for zero
    // bytes.
    if (length) std::memcpy(m_Name, name, length);
    m_Name[length] = '\0';
    return static_cast<int>(length);
}

// Worked out from m_Name on each call, so a new name changes the model row, and with it the size
// corrections, at once.
std::string CameraDevice::ModelName() const { return models::ModelOfName(m_Name); }

const models::ModelRow& CameraDevice::Model() const { return models::ModelOf(ModelName()); }

void CameraDevice::InitSdk() {
    const std::string folder = platform::SettingsFolder();
    // The folder has to exist before the library is opened with its path.
    platform::CreateFolder(folder);
    ::InitDevice(folder.c_str());
}

// ---- Plain wrappers ----

int CameraDevice::DeviceCount() { return ::DeviceCount(); }
// Depends on the index alone, so an engine can ask for a name here and then hand it to SetName.
const char* CameraDevice::DeviceName(int index) { return ::DeviceName(index); }
int CameraDevice::DeviceProduct() { return ::DeviceProduct(m_Name); }
int CameraDevice::ResumeDevice() { return ::ResumeDevice(m_Name); }
int CameraDevice::ResetDevice() { return ::ResetDevice(m_Name); }
int CameraDevice::RecvMemSize() { return ::RecvMemSize(m_Name); }
int CameraDevice::DataHeadLen() { return ::DataHeadLen(m_Name); }
int CameraDevice::SetPixelclock(int value) { return ::SetPixelclock(value, m_Name); }
int CameraDevice::GetPixelclock() { return ::GetPixelclock(m_Name); }
int CameraDevice::SetRawDepth(int bits) { return ::SetRawDepth(bits, m_Name); }
int CameraDevice::GetRawData(unsigned char* buffer, int size) { return ::GetRawData(buffer, size, m_Name); }
int CameraDevice::DecodeRaw2Image(unsigned char* raw, unsigned char* image) {
    return ::DecodeRaw2Image(raw, image, m_Name);
}
float CameraDevice::GetExposure() { return ::GetExposure(m_Name); }
int CameraDevice::GetExposureRange(float* minimum, float* maximum, float* step) {
    return ::GetExposureRange(minimum, maximum, step, m_Name);
}
int CameraDevice::SetAutoExposure(int on) { return ::SetAutoExposure(on, m_Name); }
int CameraDevice::GetAutoExposure(unsigned char* on) { return ::GetAutoExposure(on, m_Name); }
int CameraDevice::SetAETarget(int value) { return ::SetAETarget(value, m_Name); }
int CameraDevice::GetAETarget() { return ::GetAETarget(m_Name); }
int CameraDevice::GetAETargetRange(int* minimum, int* maximum, int* third) {
    return ::GetAETargetRange(minimum, maximum, third, m_Name);
}
int CameraDevice::GetAnaloggain() { return ::GetAnaloggain(m_Name); }
int CameraDevice::GetAnaloggainRange(int* minimum, int* maximum, int* third) {
    return ::GetAnaloggainRange(minimum, maximum, third, m_Name);
}
int CameraDevice::GetGamma() { return ::GetGamma(m_Name); }
int CameraDevice::GetGammaRange(int* minimum, int* maximum, int* third) {
    return ::GetGammaRange(minimum, maximum, third, m_Name);
}
int CameraDevice::SetContrast(int value) { return ::SetContrast(value, m_Name); }
int CameraDevice::GetContrast() { return ::GetContrast(m_Name); }
int CameraDevice::GetContrastRange(int* minimum, int* maximum, int* third) {
    return ::GetContrastRange(minimum, maximum, third, m_Name);
}
int CameraDevice::SetSaturation(int value) { return ::SetSaturation(value, m_Name); }
int CameraDevice::GetSaturation() { return ::GetSaturation(m_Name); }
int CameraDevice::GetSaturationRange(int* minimum, int* maximum, int* third) {
    return ::GetSaturationRange(minimum, maximum, third, m_Name);
}
int CameraDevice::SetBlacklevel(int value) { return ::SetBlacklevel(value, m_Name); }
int CameraDevice::GetBlacklevel() { return ::GetBlacklevel(m_Name); }
int CameraDevice::GetBlacklevelRange(int* minimum, int* maximum, int* third) {
    return ::GetBlacklevelRange(minimum, maximum, third, m_Name);
}
int CameraDevice::SetFlip(int value) { return ::SetFlip(value, m_Name); }
int CameraDevice::GetFlip() { return ::GetFlip(m_Name); }
int CameraDevice::SetMonochrome(int on) { return ::SetMonochrome(on, m_Name); }
int CameraDevice::GetMonochrome(unsigned char* on) { return ::GetMonochrome(on, m_Name); }
int CameraDevice::SetChannelGain(int blue, int green, int red) { return ::SetChannelGain(blue, green, red, m_Name); }
int CameraDevice::GetChannelGain(int* blue, int* green, int* red) {
    return ::GetChannelGain(blue, green, red, m_Name);
}
int CameraDevice::GetChannelGainRange(int* minimum, int* maximum, int* third) {
    return ::GetChannelGainRange(minimum, maximum, third, m_Name);
}
int CameraDevice::SetFlatfieldState(int on) { return ::SetFlatfieldState(on, m_Name); }
int CameraDevice::GetFlatfieldState(unsigned char* on) { return ::GetFlatfieldState(on, m_Name); }
int CameraDevice::GetWhiteBalanceState(int* state, const char* name) { return ::GetWhiteBalanceState(state, name); }

// ---- Resolutions ----

int CameraDevice::GetResolutionCount() {
    const int count = ::GetResolutionCount(m_Name);
    // With an enlarged mode in the model row, a library count of 4 is reported as 5.
    return Model().enlarged ? count + 1 : count;
}

const char* CameraDevice::GetResItemName(int index) {
    const models::EnlargedMode* enlarged = Model().enlarged;
    if (enlarged && index == enlarged->index) {
        m_ItemName = enlarged->label;
    } else {
        // The enlarged index never reaches the library. A null answer becomes an empty string, so
        // callers always get valid text.
        const char* text = ::GetResItemName(index, m_Name);
        m_ItemName = text ? text : "";
    }
    return m_ItemName.c_str();
}

int CameraDevice::GetResWidth(int index) {
    const models::ModelRow& model = Model();
    // The table's enlarged width is final; the correction below applies only to the library's own
    // modes. With a correction of 8, a library width of 1280 is reported as 1272, and CCamera
    // sizes its frame buffer from that.
    if (model.enlarged && index == model.enlarged->index) return model.enlarged->width;
    return ::GetResWidth(index, m_Name) - model.size.width;
}

int CameraDevice::GetResHeight(int index) {
    const models::ModelRow& model = Model();
    if (model.enlarged && index == model.enlarged->index) return model.enlarged->height;
    return ::GetResHeight(index, m_Name) - model.size.height;
}

int CameraDevice::GetResolution() {
    // Loaded once from the atomic, so the null test and the index use the same pointer even if
    // another thread switches the mode in between.
    const models::EnlargedMode* enlarged = m_Enlarged;
    return enlarged ? enlarged->index : ::GetResolution(m_Name);
}

// ---- Settings with behaviour of their own ----

int CameraDevice::SetExposure(float milliseconds) {
    // Starts at 0, so if the library leaves it unwritten, auto exposure counts as off and the
    // value is set.
    unsigned char on = 0;
    ::GetAutoExposure(&on, m_Name);
    // Under auto exposure nothing is written and 1 is returned. Otherwise the result is the
    // exposure read back, cut to whole milliseconds: 33.7 gives 33.
    if (on) return 1;
    ::SetExposure(milliseconds, m_Name);
    return static_cast<int>(::GetExposure(m_Name));
}

int CameraDevice::SetAnaloggain(int value) {
    unsigned char on = 0;
    ::GetAutoExposure(&on, m_Name);
    return ::SetAnaloggain(value, m_Name);
}

int CameraDevice::SetGamma(int value) {
    ::SetGamma(value, m_Name);
    // Answers with the value the library now holds, which need not be the one asked for.
    return ::GetGamma(m_Name);
}

int CameraDevice::CalcWhiteBalance(unsigned char* raw, int mode) {
    if (!m_Running) return kNotRunning;
    // Without a buffer no raw frame is read, so m_RawLock is not needed.
    if (!raw) return ::CalcWhiteBalance(nullptr, mode, m_Name);
    platform::AutoLock hold(m_RawLock);
    // Released meanwhile (the camera was lost): acquisition has ended after all.
    if (m_RawReady.empty()) return kNotRunning;
    return ::CalcWhiteBalance(m_RawReady.data(), mode, m_Name);
}

unsigned char* CameraDevice::ReadyRaw() {
    platform::AutoLock hold(m_RawLock);
    // The lock ends on return and a later swap may move the storage, so use the pointer only to
    // tell whether a buffer exists, as CCamera::Play does.
    return m_RawReady.empty() ? nullptr : m_RawReady.data();
}

int CameraDevice::CalcFlatfield() {
    if (!m_Running) return kNotRunning;
    // Held through the library call, so the buffer can be neither swapped nor freed while the
    // calculation reads it.
    platform::AutoLock hold(m_RawLock);
    if (m_RawReady.empty()) return kNotRunning;
    return ::CalcFlatfield(m_RawReady.data(), 0, m_Name);
}
