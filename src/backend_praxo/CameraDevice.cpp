/*
 * Turns each named camera setting into a numbered library request, funnelled through a few private
 * helpers that check the handle and the library's status, where 1 means success. Open obtains the
 * handle these helpers need and Close gives it up; in between, a failed read yields a fallback
 * value. Range and query calls talk to the camera and leave ranges and flags in members, and some
 * later calls depend on them: the gain setter consults a flag that only the gain range query
 * updates. Resolution changes share the play lock with capture start and stop, so the two cannot
 * interleave.
 */
#include "backend_praxo/CameraDevice.h"

#include <cstring>

#include "backend_praxo/SharedDevice.h"
#include "platform/Folders.h"
#include "platform/ModuleValues.h"

namespace {

// Sizes both the local array and the bufferSize told to the library in ValueText, so the two
// cannot drift apart.
constexpr int kValueTextSize = 64;
// A gain range whose maximum lies strictly below this counts as a mode selector: a maximum of 5
// does, 6 does not.
constexpr double kGainModeLimit = 6.0;

}  // namespace

void CopyText(char* destination, std::size_t size, const char* source) {
    if (!destination || size == 0) return;
    // The scan stops one short of size, leaving room for the terminator: with size 20 it counts at
    // most 19 characters and the terminator lands at index 19 or earlier.
    std::size_t length = 0;
    if (source)
        while (length + 1 < size && source[length]) ++length;
    // Skipping the copy at length 0 also keeps a null source away from memcpy, which must not be
    // given one even for zero bytes.
    if (length) std::memcpy(destination, source, length);
    destination[length] = '\0';
}

CameraDevice* CameraDevice::Instance() { return SharedDevice::Process().Instance(); }

CameraDevice::CameraDevice() = default;

CameraDevice::~CameraDevice() {
    // The drawing thread runs on this object's members, so it has to be joined before they are
    // destroyed. The event exists only while that thread does, which makes it the test for a
    // capture to stop.
    if (m_DrawingEnded) StopSequence();
}

// ---- Lifetime and device ----

int CameraDevice::Open() {
    // Held in a member rather than a local, so the pointer handed to the library below still
    // points at live text after Open returns.
    m_SettingsFolder = platform::SettingsFolder();
    platform::CreateFolder(m_SettingsFolder);
    PRAXO_INIT init = {};
    init.settingsFolder = m_SettingsFolder.c_str();
    PRAXO_Api_Init(&init);
    m_CameraCount = init.cameraCount;
    // The library stays initialised on this path with a null handle; Close copes with that by
    // skipping the device and still uninitialising.
    if (m_CameraCount == 0) return 0;
    PRAXO_OPEN open = {};
    open.index = 0;
    PRAXO_Dev_Open(&open);
    m_Handle = open.handle;
    return m_Handle ? 1 : 0;
}

// A capture still running would leave the drawing thread waiting on a closed device.
int CameraDevice::Close() {
    if (m_DrawingEnded) StopSequence();
    if (m_Handle) PRAXO_Dev_Close(m_Handle);
    // With the handle null, later reads and writes return their fallback instead of reaching a
    // closed device, and a second Close skips the device.
    m_Handle = nullptr;
    m_NameText = nullptr;  // the library's texts die with it
    return PRAXO_Api_Uninit();
}

// Reports the count taken by the last Open; cameras plugged in since then do not show.
int CameraDevice::DeviceCount() { return static_cast<int>(m_CameraCount); }

// Hands out the library's own text, not a copy. A failed read keeps the previous pointer, which is
// null until a first read succeeds and again after Close, so callers must expect null.
const char* CameraDevice::DeviceName(int index) {
    if (!m_Handle) return m_NameText;
    PRAXO_INFO info = {};
    info.id = PRAXO_INFO_NAME;
    if (PRAXO_Dev_GetInfoEx(static_cast<uint32_t>(index), &info) == 1) m_NameText = info.text;
    return m_NameText;
}

int CameraDevice::DeviceProduct() { return InfoValue(PRAXO_INFO_PRODUCT, 0); }

// A missing handle, a refused request and a true value of 0 all come back as 0. For widths and
// heights the argument is the resolution index.
int CameraDevice::InfoValue(int32_t id, int32_t argument) {
    if (!m_Handle) return 0;
    PRAXO_INFO info = {};
    info.id = id;
    info.argument = argument;
    return PRAXO_Dev_GetInfo(m_Handle, &info) == 1 ? info.value : 0;
}

// ---- Resolutions ----

int CameraDevice::GetResolutionCount() {
    int32_t minimum = 0, maximum = 0;
    if (CapaAttr(PRAXO_CAPA_RESOLUTION, &minimum, &maximum) != 1) return 0;
    // Both ends of the range count: 0 to 2 gives 3 resolutions.
    return maximum - minimum + 1;
}

// The text lives in one slot that the next call overwrites. An index past the end or a failed read
// leaves the earlier name there and returns it.
const char* CameraDevice::GetResItemName(int index) {
    if (index < GetResolutionCount()) ValueText(PRAXO_CAPA_RESOLUTION, index, m_ResItemName);
    return m_ResItemName;
}

int CameraDevice::GetResWidth(int index) { return InfoValue(PRAXO_INFO_WIDTH, index); }
int CameraDevice::GetResHeight(int index) { return InfoValue(PRAXO_INFO_HEIGHT, index); }
int CameraDevice::GetResolution() { return CapaGet(PRAXO_CAPA_RESOLUTION); }
// While engines stream, the camera keeps their resolution, whoever asks (a format
// query of another filter, the "Setting" dialog): their types and frame buffers were
// sized for it. Setting the resolution it already has still reaches the camera.
int CameraDevice::SetResolution(int index) {
    // Held across both the check and the write; otherwise an engine could join capture between
    // them and have its resolution changed under it.
    platform::AutoLock play(m_PlayLock);
    if (m_Players > 0 && index != GetResolution()) return 0;
    return CapaSet(PRAXO_CAPA_RESOLUTION, index);
}

// ---- Capabilities ----

int CameraDevice::CapaGet(int32_t id, int failValue) {
    // The caller picks the failure value: white balance passes kNoValue so that a failed read
    // differs from state 0, while the others accept 0.
    if (!m_Handle) return failValue;
    int32_t value = 0;
    return PRAXO_Capa_GetValue(m_Handle, id, &value) == 1 ? value : failValue;
}

int CameraDevice::CapaSet(int32_t id, int value) {
    if (!m_Handle) return 0;
    return PRAXO_Capa_SetValue(m_Handle, id, value);
}

// The outputs are written only on status 1, so callers must test the status before using them.
int CameraDevice::CapaAttr(int32_t id, int32_t* minimum, int32_t* maximum) {
    if (!m_Handle) return 0;
    PRAXO_CAPA_ATTR attr = {};
    attr.id = id;
    int status = PRAXO_Capa_GetAttr(m_Handle, &attr);
    if (status == 1) {
        *minimum = attr.minimum;
        *maximum = attr.maximum;
    }
    return status;
}

// The library fills a 64-byte buffer; the slot keeps what fits, always terminated.
bool CameraDevice::ValueText(int32_t id, int value, char (&slot)[kSlotLength]) {
    if (!m_Handle) return false;
    char text[kValueTextSize] = {};
    PRAXO_VALUE_TEXT request = {};
    request.id = id;
    request.valueIndex = value;
    request.text = text;
    request.bufferSize = kValueTextSize;
    // The slot is untouched on failure, which is why the name getters can return the last good
    // text.
    if (PRAXO_Capa_GetValueText(m_Handle, &request) != 1) return false;
    text[kValueTextSize - 1] = '\0';
    CopyText(slot, kSlotLength, text);
    return true;
}

int CameraDevice::GetPixelclock() { return CapaGet(PRAXO_CAPA_FRAME_SPEED); }
int CameraDevice::SetPixelclock(int value) { return CapaSet(PRAXO_CAPA_FRAME_SPEED, value); }

int CameraDevice::GetPixelclockCount() {
    int32_t minimum = 0, maximum = 0;
    if (CapaAttr(PRAXO_CAPA_FRAME_SPEED, &minimum, &maximum) != 1) return 0;
    int count = maximum - minimum + 1;
    // Loads the first speed's name into m_PixelclockName, which the two comparisons below read;
    // any name fetched earlier is replaced.
    GetPixelclockName(0);
    bool several = count >= 2;
    // The first name decides the kind of speed list, and at most one flag is set. A range of 0 to
    // 1 starting with "High" gives count 2 and sets only m_HighNormalSpeed; a single speed sets
    // neither.
    m_MainsFrequencySpeed = several && std::strcmp(m_PixelclockName, "50HZ") == 0;
    m_HighNormalSpeed = several && !m_MainsFrequencySpeed && std::strcmp(m_PixelclockName, "High") == 0;
    return count;
}

const char* CameraDevice::GetPixelclockName(int index) {
    int32_t minimum = 0, maximum = 0;
    if (index < 0 || CapaAttr(PRAXO_CAPA_FRAME_SPEED, &minimum, &maximum) != 1) return m_PixelclockName;
    // Indexes count from zero, so a range of 0 to 2 admits index 2 and turns away 3, returning the
    // name already held.
    if (index > maximum - minimum) return m_PixelclockName;
    // The device answers for its values in turn; only value `index` is kept.
    char scratch[kSlotLength] = {};
    // For index 2, values 0 and 1 are read into scratch first, then value 2 into the member.
    for (int value = 0; value < index; ++value) ValueText(PRAXO_CAPA_FRAME_SPEED, value, scratch);
    ValueText(PRAXO_CAPA_FRAME_SPEED, index, m_PixelclockName);
    return m_PixelclockName;
}

int CameraDevice::SetRawDepth(int depth) { return CapaSet(PRAXO_CAPA_SAMPLE_DEPTH, depth); }

// Also records whether the camera could report the setting at all. The gain and exposure setters
// call this, so they refresh m_HasAutoExposure too.
int CameraDevice::GetAutoExposure() {
    if (!m_Handle) return 0;
    int32_t value = 0;
    bool read = PRAXO_Capa_GetValue(m_Handle, PRAXO_CAPA_AUTO_EXPOSURE, &value) == 1;
    m_HasAutoExposure = read ? 1 : 0;
    return read ? value : 0;
}

int CameraDevice::SetAutoExposure(int on) { return CapaSet(PRAXO_CAPA_AUTO_EXPOSURE, on); }
int CameraDevice::GetHFlip() { return CapaGet(PRAXO_CAPA_HFLIP); }
int CameraDevice::SetHFlip(int on) { return CapaSet(PRAXO_CAPA_HFLIP, on); }
int CameraDevice::GetVFlip() { return CapaGet(PRAXO_CAPA_VFLIP); }
int CameraDevice::SetVFlip(int on) { return CapaSet(PRAXO_CAPA_VFLIP, on); }

int CameraDevice::GetWhiteBalanceState() { return CapaGet(PRAXO_CAPA_WHITE_BALANCE, kNoValue); }
int CameraDevice::SetWhiteBalanceState(int state) { return CapaSet(PRAXO_CAPA_WHITE_BALANCE, state); }

int CameraDevice::QueryWhiteBalance() {
    if (!m_Handle) return kNoValue;
    int32_t minimum = 0, maximum = 0;
    int status = CapaAttr(PRAXO_CAPA_WHITE_BALANCE, &minimum, &maximum);
    bool known = status == 1;
    // The highest state tells the kind: 2 means automatic, 1 one-push only. Any other maximum, or
    // a failed query, clears both flags.
    m_HasAutoWhiteBalance = known && maximum == 2;
    m_HasOnePushWhiteBalanceOnly = known && maximum == 1;
    return status;
}

int CameraDevice::GetFlatfieldState() { return CapaGet(PRAXO_CAPA_FLAT_FIELD); }
int CameraDevice::SetFlatfieldState(int state) { return CapaSet(PRAXO_CAPA_FLAT_FIELD, state); }

// Without a handle CapaAttr returns 0, so the flag is cleared here, whereas the white balance and
// monochrome queries return early and keep theirs.
int CameraDevice::QueryFlatfield() {
    int32_t minimum = 0, maximum = 0;
    int status = CapaAttr(PRAXO_CAPA_FLAT_FIELD, &minimum, &maximum);
    m_HasFlatfield = status == 1;
    return status;
}

int CameraDevice::GetMonochrome() { return CapaGet(PRAXO_CAPA_MONOCHROME); }
int CameraDevice::SetMonochrome(int on) { return CapaSet(PRAXO_CAPA_MONOCHROME, on); }

int CameraDevice::QueryMonochrome() {
    if (!m_Handle) return kNoValue;
    int32_t minimum = 0, maximum = 0;
    int status = CapaAttr(PRAXO_CAPA_MONOCHROME, &minimum, &maximum);
    m_HasMonochrome = status == 1;
    return status;
}

// ---- Properties ----

int CameraDevice::PropGet(int32_t id) {
    if (!m_Handle) return 0;
    double value = 0.0;
    if (PRAXO_Prop_GetValue(m_Handle, id, &value, 0) != 1) return 0;
    return static_cast<int>(value);
}

int CameraDevice::PropSet(int32_t id, double value) {
    if (!m_Handle) return 0;
    return PRAXO_Prop_SetValue(m_Handle, id, value, 0);
}

// A failed query keeps the last known range in the cache but still clears the flag, so the flag,
// not the cache, tells whether the property is available. Gain and exposure pass no flag.
int CameraDevice::PropRange(int32_t id, ValueRange& cache, int* flag) {
    if (!m_Handle) {
        if (flag) *flag = 0;
        return 0;
    }
    PRAXO_PROP_ATTR attr = {};
    attr.id = id;
    attr.channel = 0;
    int status = PRAXO_Prop_GetAttr(m_Handle, &attr);
    if (status == 1) {
        cache.minimum = attr.minimum;
        cache.maximum = attr.maximum;
        cache.step = attr.step;
        cache.defaultValue = attr.defaultValue;
    }
    if (flag) *flag = status == 1;
    return status;
}

int CameraDevice::GetAnaloggain() { return PropGet(PRAXO_PROP_GAIN); }

// While auto exposure runs it owns the gain, unless the gain only selects a mode.
int CameraDevice::SetAnaloggain(int gain) {
    // The camera is asked on every call, since auto exposure may have been switched meanwhile.
    // m_GainIsMode is 0 until GetAnaloggainRange has run, so before that a running auto exposure
    // blocks even a mode change.
    if (GetAutoExposure() == 1 && !m_GainIsMode) return 0;
    return PropSet(PRAXO_PROP_GAIN, gain);
}

int CameraDevice::GetAnaloggainRange() {
    if (!m_Handle) {
        m_GainIsMode = 0;
        return 0;
    }
    int status = PropRange(PRAXO_PROP_GAIN, m_GainRange, nullptr);
    m_GainIsMode = m_GainRange.maximum < kGainModeLimit;
    return status;
}

// Reads the property directly because PropGet truncates to int: an exposure of 0.5 would come back
// as 0.
double CameraDevice::GetExposure() {
    if (!m_Handle) return 0.0;
    double value = 0.0;
    return PRAXO_Prop_GetValue(m_Handle, PRAXO_PROP_EXPOSURE, &value, 0) == 1 ? value : 0.0;
}

int CameraDevice::SetExposure(float milliseconds) {
    // No mode exception here, unlike gain: a running auto exposure always refuses a manual time,
    // with 0 as the answer.
    if (GetAutoExposure() == 1) return 0;
    return PropSet(PRAXO_PROP_EXPOSURE, milliseconds);
}

int CameraDevice::GetExposureRange() { return PropRange(PRAXO_PROP_EXPOSURE, m_ExposureRange, nullptr); }

int CameraDevice::GetAETarget() { return PropGet(PRAXO_PROP_AE_TARGET); }
int CameraDevice::SetAETarget(int target) { return PropSet(PRAXO_PROP_AE_TARGET, target); }
int CameraDevice::GetAETargetRange() { return PropRange(PRAXO_PROP_AE_TARGET, m_AETargetRange, &m_HasAETarget); }

int CameraDevice::GetBlacklevel() { return PropGet(PRAXO_PROP_BLACK_LEVEL); }
int CameraDevice::SetBlacklevel(int level) { return PropSet(PRAXO_PROP_BLACK_LEVEL, level); }
int CameraDevice::GetBlacklevelRange() {
    return PropRange(PRAXO_PROP_BLACK_LEVEL, m_BlacklevelRange, &m_HasBlacklevel);
}

int CameraDevice::GetSharpness() { return PropGet(PRAXO_PROP_SHARPNESS); }
int CameraDevice::SetSharpness(float sharpness) { return PropSet(PRAXO_PROP_SHARPNESS, sharpness); }
int CameraDevice::GetSharpnessRange() { return PropRange(PRAXO_PROP_SHARPNESS, m_SharpnessRange, &m_HasSharpness); }

int CameraDevice::GetGamma() { return PropGet(PRAXO_PROP_GAMMA); }
int CameraDevice::SetGamma(int gamma) { return PropSet(PRAXO_PROP_GAMMA, gamma); }
int CameraDevice::GetGammaRange() { return PropRange(PRAXO_PROP_GAMMA, m_GammaRange, &m_HasGamma); }

int CameraDevice::GetContrast() { return PropGet(PRAXO_PROP_CONTRAST); }
int CameraDevice::SetContrast(int contrast) { return PropSet(PRAXO_PROP_CONTRAST, contrast); }
int CameraDevice::GetContrastRange() { return PropRange(PRAXO_PROP_CONTRAST, m_ContrastRange, &m_HasContrast); }

int CameraDevice::GetSaturation() { return PropGet(PRAXO_PROP_SATURATION); }
int CameraDevice::SetSaturation(int saturation) { return PropSet(PRAXO_PROP_SATURATION, saturation); }
int CameraDevice::GetSaturationRange() {
    return PropRange(PRAXO_PROP_SATURATION, m_SaturationRange, &m_HasSaturation);
}

void CameraDevice::GetChannelGain() {
    // Library channels 1 to 3 land in slots 0 to 2. A channel that cannot be read becomes 0.0
    // rather than keeping an old gain.
    for (int channel = 1; channel <= 3; ++channel) {
        double value = 0.0;
        if (!m_Handle || PRAXO_Prop_GetValue(m_Handle, PRAXO_PROP_CHANNEL_GAIN, &value, channel) != 1) value = 0.0;
        m_ChannelGain[channel - 1] = value;
    }
}

// All three channels are written even when one fails, so the camera keeps as much
// of the request as it accepts; any status other than 1 is a failure, not only 0.
int CameraDevice::SetChannelGain(int red, int green, int blue) {
    if (!m_Handle) return 0;
    const int values[3] = {red, green, blue};
    bool allDone = true;
    for (int channel = 1; channel <= 3; ++channel)
        if (PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_CHANNEL_GAIN, values[channel - 1], channel) != 1) allDone = false;
    return allDone ? 1 : 0;
}

int CameraDevice::GetChannelGainRange() {
    // Works on a copy so that the library's default never enters the cache. The copy starts from
    // the cached values, so after a failed query the lines below write the same numbers back.
    ValueRange read = m_ChannelGainRange;
    int status = PropRange(PRAXO_PROP_CHANNEL_GAIN, read, &m_HasChannelGain);
    m_ChannelGainRange.minimum = read.minimum;
    m_ChannelGainRange.maximum = read.maximum;
    m_ChannelGainRange.step = read.step;
    return status;
}

// ---- Contract ----

CameraDeviceAccess& CurrentCameraDevice() { return *CameraDevice::Instance(); }
