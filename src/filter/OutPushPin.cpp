#include "filter/OutPushPin.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include <amvideo.h>
#include <evcode.h>
#include <uuids.h>
#include <cstddef>

#include "dshow/ComBoundary.h"
#include "filter/CameraEngine.h"
#include "filter/CaptureFilter.h"
#include "filter/ClassIds.h"
#include "filter/DeliverableProfile.h"
#include "filter/HostedDialogSlot.h"
#include "filter/PinDialogHook.h"
#include "filter/UnsharpMask.h"
#include "filter/VideoTypeRules.h"
#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/ModuleValues.h"
#include "platform/StringTable.h"
#include "resources/resource.h"

// Nonzero while the modal dialog is still owed. The first negotiation call whose conditions hold
// clears it, and OnThreadDestroy sets it again once a hosted dialog has been ended. It is
// process-wide, so one pin's answer settles it for the others too.
int g_DialogPending = 1;
// Length of the current run of partial type proposals, counted across all pins of the process; a
// complete proposal puts it back to zero.
int g_PartialTypeCount = 0;
// The record both dialogs work on. It outlives any single pin, so a later dialog opens with what
// was loaded or chosen before.
CameraConfig g_DialogConfig;

namespace {

constexpr const char* kMessageCaption = "Vantorel Camera (Strata)";

// Writes the qualified text in the deliverable that names methods, the bare one (if any)
// in the other.
void Trace(const char* qualified, const char* bare = nullptr) {
    // A text that is null for the active profile means silence, which is how callers trace in one
    // deliverable and not in the other.
    const char* text = ActiveProfile().qualifiedMessages ? qualified : bare;
    if (text) platform::DebugOutput(text);
}

void TraceQualifiedOnly(const char* text) { Trace(text, nullptr); }

HINSTANCE Resources() { return static_cast<HINSTANCE>(platform::ModuleInstance()); }

// The video header of a type, or null when its format block is too short to hold one:
// types proposed by others reach m_mt without any guarantee about their block.
const VIDEOINFOHEADER* VideoHeader(const AM_MEDIA_TYPE& type) {
    if (!type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER)) return nullptr;
    return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
}
VIDEOINFOHEADER* VideoHeader(AM_MEDIA_TYPE& type) {
    // Casting const away is legitimate here because the argument itself is not const; the length
    // check stays in one place.
    return const_cast<VIDEOINFOHEADER*>(VideoHeader(static_cast<const AM_MEDIA_TYPE&>(type)));
}

// The format rules read the headers at these offsets.
static_assert(sizeof(GUID) == sizeof(VideoTypeRules::Guid));
static_assert(sizeof(VIDEOINFOHEADER) == VideoTypeRules::kVideoHeaderSize);
static_assert(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == VideoTypeRules::kAvgTimePerFrameOffset);
static_assert(offsetof(VIDEOINFOHEADER, bmiHeader) == VideoTypeRules::kBitmapHeaderOffset);
static_assert(offsetof(BITMAPINFOHEADER, biWidth) == VideoTypeRules::kWidthOffset);
static_assert(offsetof(BITMAPINFOHEADER, biHeight) == VideoTypeRules::kHeightOffset);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == VideoTypeRules::kBitCountOffset);
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == VideoTypeRules::kCompressionOffset);
static_assert(offsetof(BITMAPINFOHEADER, biSizeImage) == VideoTypeRules::kSizeImageOffset);

// Copies the GUID byte for byte, in memory order, so the format rules can compare identifiers
// without the Windows headers. The size assertion above guarantees that the copy covers the whole
// GUID.
VideoTypeRules::Guid BytesOf(const GUID& guid) {
    VideoTypeRules::Guid bytes;
    std::memcpy(bytes.data(), &guid, bytes.size());
    return bytes;
}

// The identifiers are copied but the format block is only borrowed: a view must not be used after
// its type is freed or its block reallocated.
VideoTypeRules::TypeView ViewOf(const AM_MEDIA_TYPE& type) {
    VideoTypeRules::TypeView view;
    view.major = BytesOf(type.majortype);
    view.subtype = BytesOf(type.subtype);
    view.formatType = BytesOf(type.formattype);
    view.format = type.pbFormat;
    view.formatSize = type.cbFormat;
    return view;
}

// Clamps the upper end only. A 30000 x 30000 frame at 4 bytes a pixel is 3,600,000,000 bytes, more
// than a 32-bit LONG holds, and becomes 2,147,483,647 instead of wrapping to a negative size.
LONG SaturatedLong(long long value) { return value > LONG_MAX ? LONG_MAX : static_cast<LONG>(value); }

// Default interval by list position, in units of 100 ns: about 5 frames a second for the first
// type, 8 for the second and 10 for the rest. The position in the engine's list decides, not the
// frame size, so reordering that list changes the rates.
REFERENCE_TIME FrameTimeFor(size_t index) {
    if (index == 0) return 1999998;
    if (index == 1) return 1250000;
    return 999999;
}

CMediaType MakeVideoType(const BITMAPINFOHEADER& header, REFERENCE_TIME avgTimePerFrame) {
    CMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB24);
    type.SetFormatType(&FORMAT_VideoInfo);
    type.SetTemporalCompression(FALSE);
    type.SetSampleSize(header.biSizeImage);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    // If the block cannot be allocated the type goes out without one, and VideoHeader then returns
    // null for it.
    if (vih) {
        vih->AvgTimePerFrame = avgTimePerFrame;
        vih->bmiHeader = header;
    }
    return type;
}

// The "Setting" dialog, shown modally before the graph is built.
INT_PTR CALLBACK SettingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        CameraDeviceAccess& device = CurrentCameraDevice();
        HWND cameras = GetDlgItem(dialog, IDC_SETTING_CAMERA);
        HWND resolutions = GetDlgItem(dialog, IDC_SETTING_RESOLUTION);
        // Both lists are emptied first so that strings already in the controls cannot shift the
        // indexes that OK reads back.
        SendMessageA(cameras, CB_RESETCONTENT, 0, 0);
        SendMessageA(resolutions, CB_RESETCONTENT, 0, 0);
        const bool attached = device.DeviceCount() >= 1;
        if (attached) {
            for (int i = 0; i < device.DeviceCount(); ++i)
                SendMessageA(cameras, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(device.DeviceName(i)));
            SendMessageA(cameras, CB_SETCURSEL, static_cast<WPARAM>(g_DialogConfig.m_Camera), 0);
        }
        const bool followsRecord = ActiveProfile().settingDialogFollowsRecord;
        // With no camera attached, the resolution list stays empty in the profile that follows the
        // record; the other profile fills it regardless.
        if (attached || !followsRecord) {
            const int count = device.GetResolutionCount();
            for (int i = 0; i < count; ++i)
                SendMessageA(resolutions, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(device.GetResItemName(i)));
            // The preselected entry comes either from the loaded record or from the resolution the
            // device has now, depending on the profile.
            const int selected = followsRecord ? g_DialogConfig.m_Format.m_Resolution : device.GetResolution();
            SendMessageA(resolutions, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        }
        return TRUE;
    }
    case WM_COMMAND:
        // Only OK closes it: the user has to settle on a camera and a resolution.
        if (LOWORD(wParam) == IDOK) {
            HWND cameras = GetDlgItem(dialog, IDC_SETTING_CAMERA);
            // An empty camera list means there was nothing to choose: the record and the engine
            // are left alone, but the dialog still closes, or the modal call would not return.
            if (SendMessageA(cameras, CB_GETCOUNT, 0, 0) > 0) {
                // Combo positions are stored directly as camera and resolution indexes, so both
                // lists have to keep the order in which WM_INITDIALOG fills them.
                g_DialogConfig.m_Camera = static_cast<int32_t>(SendMessageA(cameras, CB_GETCURSEL, 0, 0));
                g_DialogConfig.m_Format.m_Resolution =
                    static_cast<int32_t>(SendDlgItemMessageA(dialog, IDC_SETTING_RESOLUTION, CB_GETCURSEL, 0, 0));
                CurrentCameraDevice().SetResolution(g_DialogConfig.m_Format.m_Resolution);
                SharedCamera::SetConfig(&g_DialogConfig);
            }
            EndDialog(dialog, 1);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

// The pin-hosted settings dialog. Its controls are driven by the settings logic of each
// build (installed through the hook); without it the dialog only has to exist.
INT_PTR CALLBACK PinDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_CLOSE:
        // Only the end of streaming ends this dialog, so that Test_Thread and the handle agree.
        return TRUE;
    default:
        return FALSE;
    }
}

// Null selects the built-in PinDialogProc and leaves the controls unfilled.
const PinDialogHook* g_PinDialogHook = nullptr;

// The shown dialog opens at the top right of the work area of the monitor it would appear
// on, whole and clear of the taskbar (its template puts it at the screen's corner, under
// whatever the host opens there).
void PlaceInWorkArea(HWND dialog) {
    RECT window;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    // If either query fails the dialog simply stays where its template put it.
    if (!GetWindowRect(dialog, &window) ||
        !GetMonitorInfoA(MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return;
    RECT area = monitor.rcWork;
    // The primary monitor's work area is the desktop's own setting; not every system keeps
    // the monitor's copy of it current.
    if (monitor.dwFlags & MONITORINFOF_PRIMARY) SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    // Right-aligns the dialog, but not beyond the left edge. In an area from 0 to 1920 a 400-wide
    // dialog starts at 1520; a 2000-wide one would start at -80 and is put at 0, so its left part
    // stays visible.
    const LONG left = std::max(area.left, area.right - (window.right - window.left));
    SetWindowPos(dialog, nullptr, left, area.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// The owner is kept with its concrete type, beside the base class's m_pFilter, because
// EndOwnDialog has to walk the filter's pins. The capture category is a starting value that Init
// replaces.
OutPushPin::OutPushPin(CaptureFilter* filter, HRESULT* phr, LPCWSTR pinName)
    : CSourceStream(nullptr, phr, filter, pinName),
      m_Category(PIN_CATEGORY_CAPTURE),
      m_PinName(pinName),
      m_pOwner(filter) {
    TraceQualifiedOnly("OutPushPin::OutPushPin");
}

OutPushPin::~OutPushPin() {
    TraceQualifiedOnly("OutPushPin::~OutPushPin");
    // A pin going away while its dialog is still up (the graph was never stopped) must not
    // leave the dialog's thread waiting for messages that never come.
    HostedDialogSlot::Instance().EndIfHeldBy(m_DialogTicket);
    // Test_Thread sets m_DialogStarted through its pin pointer on its way out, so the members may
    // be destroyed only after that thread has ended.
    m_DialogThread.Join();
}

STDMETHODIMP OutPushPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    Trace("OutPushPin::NonDelegatingQueryInterface", "NonDelegatingQueryInterface");
    if (!ppv) return E_POINTER;
    if (riid == IID_IAMStreamConfig) {
        TraceQualifiedOnly("IAMStreamConfig");
        return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    }
    if (riid == IID_IKsPropertySet) {
        TraceQualifiedOnly("IKsPropertySet");
        return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    }
    if (riid == IID_IAMDroppedFrames) {
        TraceQualifiedOnly("IAMDroppedFrames");
        return GetInterface(static_cast<IAMDroppedFrames*>(this), ppv);
    }
    if (riid == IID_ISpecifyPropertyPages) {
        TraceQualifiedOnly("+PIN_ISpecifyPropertyPages");
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    }
    if (riid == IID_IConfigure) {
        TraceQualifiedOnly("+IConfigure");
        return GetInterface(static_cast<IConfigure*>(this), ppv);
    }
    // The preview pin streams throughout and stamps no times to control it by.
    if (riid == IID_IAMStreamControl && m_Category == PIN_CATEGORY_CAPTURE) {
        TraceQualifiedOnly("IAMStreamControl");
        return GetInterface(static_cast<IAMStreamControl*>(this), ppv);
    }
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

// Has to run before SetupPin, which lists no types without an engine. The category given here
// decides later whether samples carry time stamps and whether the pin offers its property page.
void OutPushPin::Init(int, CameraEngine* camera, const GUID& category) {
    Trace("OutPushPin::Init", "Init");
    m_Category = category;
    m_Camera = camera;
    m_CameraNaming = SharedCamera::Name(camera);
}

// ---- formats --------------------------------------------------------------------------

HRESULT OutPushPin::SetupPin() {
    Trace("OutPushPin::SetupPin", "SetupPin");
    // AddMediaType takes the same lock again inside the loop; that works because the base classes'
    // critical section may be re-entered by the thread that holds it.
    CAutoLock hold(m_pFilter->pStateLock());
    BITMAPINFOHEADER headers[kMaxMediaTypes] = {};
    int count = kMaxMediaTypes;
    if (m_Camera) m_Camera->GetImageInfos(headers, &count);
    else count = 0;
    // The engine writes the count back, so it is forced into the bounds of the local array before
    // the loop: -1 becomes 0, and anything above kMaxMediaTypes becomes kMaxMediaTypes.
    count = std::min(std::max(count, 0), kMaxMediaTypes);
    for (int i = 0; i < count; ++i) {
        // AddMediaType reports only the resulting count, so an unchanged count is the sign that
        // the type could not be stored.
        const int before = MediaTypeCount();
        if (AddMediaType(MakeVideoType(headers[i], FrameTimeFor(static_cast<size_t>(i)))) == before)
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

int OutPushPin::AddMediaType(const CMediaType& type) {
    CAutoLock hold(m_pFilter->pStateLock());
    // Out of memory leaves the list as it was: the count does not grow.
    ComBoundary([&]() -> HRESULT {
        m_MediaTypes.push_back(type);
        return S_OK;
    });
    // Each addition makes the front element current again, so after SetupPin the pin stands on the
    // first type and not on the one added last.
    if (!m_MediaTypes.empty()) SetCurrentType(m_MediaTypes.front());
    return MediaTypeCount();
}

// Makes the type at the recorded resolution current. A negative index, or one past the list,
// leaves the current type as it is.
void OutPushPin::SelectRecordedType() {
    CameraConfig record;
    GetConfig(&record);
    const int index = record.m_Format.m_Resolution;
    if (index >= 0 && index < MediaTypeCount()) SetCurrentType(OfferedType(static_cast<size_t>(index)));
}

// Returns a copy with the host's frame interval put in, so the list keeps its own intervals and a
// later request without a preference can return to them. The caller must have checked the index.
CMediaType OutPushPin::OfferedType(size_t index) const {
    CMediaType offered = m_MediaTypes[index];
    // Read once, so that the value tested against zero is also the value stored.
    const REFERENCE_TIME interval = m_HostInterval;
    if (VIDEOINFOHEADER* vih = VideoHeader(offered); vih && interval != 0) vih->AvgTimePerFrame = interval;
    return offered;
}

// The engine is asked last, and only if a dialog is still pending and the process is interactive.
// The argument chooses between loading the setting anew and using the one the engine kept.
bool OutPushPin::DialogConditionHolds(bool freshSetRes) {
    if (!g_DialogPending || !platform::InteractiveSwitch() || !m_Camera) return false;
    return freshSetRes ? m_Camera->LoadSetRes() : m_Camera->KeptSetRes();
}

// Blocks the calling thread, and with it the host's negotiation call, until the user presses OK.
void OutPushPin::ShowSettingDialog() {
    DialogBoxParamA(Resources(), MAKEINTRESOURCEA(IDD_SETTING), nullptr, SettingDialogProc, 0);
}

HRESULT OutPushPin::GetMediaType(int position, CMediaType* pMediaType) {
    return ComBoundary([&]() -> HRESULT {
        const DeliverableProfile& profile = ActiveProfile();
        if (profile.qualifiedMessages) platform::DebugOutput("OutPushPin::GetMediaType");
        else platform::DebugOutputF("GetMediaType(%d)", position);
        CAutoLock hold(m_pFilter->pStateLock());

        if (DialogConditionHolds(profile.freshSetResInGetMediaType)) {
            g_DialogConfig.LoadFile(nullptr);
            // Even when a profile skips the dialog for want of a camera, the question counts as
            // answered and the loaded record is still applied below.
            if (!profile.dialogNeedsCamera || CurrentCameraDevice().DeviceCount() != 0) ShowSettingDialog();
            // Must be cleared before SetConfig, which calls GetMediaType(0) again: with the flag
            // still set, that inner call would open the dialog a second time.
            g_DialogPending = 0;
            SetConfig(&g_DialogConfig);
        }

        CameraConfig record;
        GetConfig(&record);
        if (!profile.qualifiedMessages)
            platform::DebugOutputF("\ntmpConfig.m_Format.m_Resolution=%d size = %d\n", record.m_Format.m_Resolution,
                                   MediaTypeCount());
        // A recorded resolution narrows the offer to one type: position 0 is translated to the
        // device's current resolution and other positions are refused. With resolution 2 in force,
        // position 0 yields element 2 and position 1 yields E_INVALIDARG. A negative record leaves
        // the whole list open to enumeration.
        if (record.m_Format.m_Resolution >= 0) {
            if (position != 0) return E_INVALIDARG;
            position = CurrentCameraDevice().GetResolution();
        }
        // Catches a negative position from the caller as well as a negative resolution from the
        // device, before it is used as an index.
        if (position < 0) return E_INVALIDARG;
        if (position >= MediaTypeCount()) {
            platform::DebugOutput("VFW_S_NO_MORE_ITEMS");
            return VFW_S_NO_MORE_ITEMS;
        }
        const CMediaType chosen = OfferedType(static_cast<size_t>(position));
        if (pMediaType) *pMediaType = chosen;
        // Asking for a type also selects it: after an enumeration, the last type handed out is the
        // current one.
        SetCurrentType(chosen);
        Trace(nullptr, "m_mt.set");
        return S_OK;
    });
}

HRESULT OutPushPin::CheckMediaType(const CMediaType* pMediaType) {
    return ComBoundary([&]() -> HRESULT {
        Trace("OutPushPin::CheckMediaType", "---[CheckMediaType");
        CAutoLock hold(m_pFilter->pStateLock());
        if (!pMediaType) {
            platform::DebugOutput("pMediaType==NULL");
            return E_INVALIDARG;
        }
        const CMediaType& t = *pMediaType;
        const VideoTypeRules::TypeView proposed = ViewOf(t);
        // A bare major type describes no frames: it is answered, never made current.
        if (VideoTypeRules::IsPartial(proposed)) {
            g_PartialTypeCount = VideoTypeRules::NextPartialCount(g_PartialTypeCount);
            return VideoTypeRules::AcceptsPartial(g_PartialTypeCount) ? S_OK : E_INVALIDARG;
        }
        g_PartialTypeCount = 0;

        CameraConfig record;
        GetConfig(&record);
        const int k = VideoTypeRules::ElementToCompare(record.m_Format.m_Resolution, MediaTypeCount());
        if (k >= 0 && VideoTypeRules::SameFrames(ViewOf(m_MediaTypes[static_cast<size_t>(k)]), proposed)) {
            SetCurrentType(t);
            Trace(nullptr, "return==S_OK");
            return S_OK;
        }
        Trace(nullptr, "CheckMediaType---]");
        return E_INVALIDARG;
    });
}

HRESULT OutPushPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    Trace("OutPushPin::DecideBufferSize", "DecideBufferSize");
    CAutoLock hold(m_pFilter->pStateLock());
    if (!pAlloc || !pProp) return E_POINTER;
    long long size = 0;
    {
        // Taken inside the state lock; code that needs both locks should keep this order to avoid
        // a deadlock.
        platform::AutoLock type(m_TypeLock);
        const VIDEOINFOHEADER* vih = VideoHeader(m_mt);
        // The current type always describes frames; a pin without any (no camera) has none.
        if (!vih) return E_FAIL;
        // The unsigned image size is read as signed, so a value of 2^31 or more turns negative and
        // is handled like a missing one.
        size = static_cast<LONG>(vih->bmiHeader.biSizeImage);
        if (size <= 0) {
            // Without a stated size, 4 bytes a pixel are reserved, which also covers RGB24: 640 x
            // 480 gives 1,228,800 bytes. The multiplication is done in 64 bits so that it cannot
            // overflow before the clamp.
            size = static_cast<long long>(vih->bmiHeader.biWidth) * vih->bmiHeader.biHeight * 4;
            m_mt.SetSampleSize(static_cast<ULONG>(SaturatedLong(size)));
        }
    }
    pProp->cBuffers = 3;
    pProp->cbBuffer = SaturatedLong(size);
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    // An allocator may report success and still grant smaller buffers, so the granted size is
    // compared with the requested one.
    if (actual.cbBuffer < pProp->cbBuffer) return E_FAIL;
    return S_OK;
}

// ---- IAMStreamConfig ------------------------------------------------------------------

STDMETHODIMP OutPushPin::GetNumberOfCapabilities(int* piCount, int* piSize) {
    return ComBoundary([&]() -> HRESULT {
        TraceQualifiedOnly("OutPushPin::GetNumberOfCapabilities");
        if (!piCount || !piSize) return E_POINTER;
        const DeliverableProfile& profile = ActiveProfile();
        // Unlike GetMediaType and GetFormat, this path loads the record without showing the
        // dialog, yet it clears the pending flag, so those calls will not show it afterwards
        // either.
        if (DialogConditionHolds(false)) {
            g_DialogConfig.LoadFile(nullptr);
            if (profile.reapplyResolutionInCaps) {
                CameraDeviceAccess& device = CurrentCameraDevice();
                device.SetResolution(device.GetResolution());
            }
            g_DialogPending = 0;
            SelectRecordedType();
        }
        *piCount = MediaTypeCount();
        *piSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
        return S_OK;
    });
}

STDMETHODIMP OutPushPin::GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) {
    return ComBoundary([&]() -> HRESULT {
        TraceQualifiedOnly("OutPushPin::GetStreamCaps");
        if (!VideoTypeRules::HasCapsAt(iIndex, MediaTypeCount())) return S_FALSE;
        if (!ppmt || !pSCC) return E_POINTER;
        const CMediaType element = OfferedType(static_cast<size_t>(iIndex));
        *ppmt = CreateMediaType(&element);
        if (!*ppmt) return E_OUTOFMEMORY;

        const VideoTypeRules::StreamCaps offered = VideoTypeRules::CapsFor(ViewOf(element));
        const SIZE size{offered.width, offered.height};
        VIDEO_STREAM_CONFIG_CAPS caps = {};
        caps.guid = FORMAT_VideoInfo;
        caps.VideoStandard = 0;
        caps.InputSize = size;
        caps.MinCroppingSize = size;
        caps.MaxCroppingSize = size;
        caps.MinOutputSize = size;
        caps.MaxOutputSize = size;
        caps.MinFrameInterval = offered.minFrameInterval;
        caps.MaxFrameInterval = offered.maxFrameInterval;
        caps.MinBitsPerSecond = offered.minBitsPerSecond;
        caps.MaxBitsPerSecond = offered.maxBitsPerSecond;
        std::memcpy(pSCC, &caps, sizeof caps);
        return S_OK;
    });
}

STDMETHODIMP OutPushPin::GetFormat(AM_MEDIA_TYPE** ppmt) {
    return ComBoundary([&]() -> HRESULT {
        TraceQualifiedOnly("OutPushPin::GetFormat()");
        if (!ppmt) return E_POINTER;
        *ppmt = nullptr;
        if (DialogConditionHolds(false)) {
            g_DialogConfig.LoadFile(nullptr);
            ShowSettingDialog();
            g_DialogPending = 0;
            SelectRecordedType();
        }
        // Hosts read the header they are given and size their buffers from it: it is always
        // whole, and of the size the camera runs at.
        CMediaType format;
        if (!DeliveredFormat(&format)) return E_FAIL;
        *ppmt = CreateMediaType(&format);
        return *ppmt ? S_OK : E_OUTOFMEMORY;
    });
}

bool OutPushPin::DeliveredFormat(CMediaType* format) {
    const int resolution = CurrentCameraDevice().GetResolution();
    if (resolution < 0 || resolution >= MediaTypeCount()) return false;
    *format = OfferedType(static_cast<size_t>(resolution));
    VIDEOINFOHEADER* delivered = VideoHeader(*format);
    platform::AutoLock type(m_TypeLock);
    if (const VIDEOINFOHEADER* current = VideoHeader(m_mt); delivered && current)
        delivered->AvgTimePerFrame = current->AvgTimePerFrame;
    return true;
}

STDMETHODIMP OutPushPin::SetFormat(AM_MEDIA_TYPE* pmt) {
    return ComBoundary([&]() -> HRESULT {
        TraceQualifiedOnly("OutPushPin::SetFormat");
        if (!pmt) {
            Trace(nullptr, "pmt---------NULL---------");
            return S_OK;
        }
        // Judged whole before anything changes: a refused type leaves camera, record and
        // current type as they were.
        const VideoTypeRules::TypeView request = ViewOf(*pmt);
        const REFERENCE_TIME interval = VideoTypeRules::AskedInterval(request);
        if (VideoTypeRules::RefusesInterval(interval)) return VFW_E_INVALIDMEDIATYPE;
        CameraDeviceAccess& device = CurrentCameraDevice();
        const int count = std::min(device.GetResolutionCount(), MediaTypeCount());
        const int resolution = VideoTypeRules::DeliverableResolution(
            request, count, [&](int i) { return device.GetResWidth(i); }, [&](int i) { return device.GetResHeight(i); });
        if (resolution < 0) return E_FAIL;
        Trace(nullptr, "FORMAT_VideoInfo ===== pmt->formattype");
        if (!SwitchResolution(resolution)) return E_FAIL;
        m_HostInterval = interval;
        // The pin's own type of that size: a wildcard depth reads back as the 24 bits sent.
        SetCurrentType(OfferedType(static_cast<size_t>(resolution)));

        IFilterGraph* graph = m_pFilter->GetFilterGraph();
        if (graph && IsConnected()) graph->Reconnect(static_cast<IPin*>(this));
        return S_OK;
    });
}

// The first stream fixes the camera's size: the running streams' types and buffers were
// sized for it, in this filter or in another of the process.
bool OutPushPin::SwitchResolution(int index) {
    CameraDeviceAccess& device = CurrentCameraDevice();
    if (index != device.GetResolution() && (!IsStopped() || device.Streaming())) return false;
    CameraConfig record;
    if (GetConfig(&record) != S_OK) return false;
    record.m_Format.m_Resolution = index;
    return SetConfig(&record) == S_OK && device.GetResolution() == index;
}

// ---- streaming ------------------------------------------------------------------------

HRESULT OutPushPin::OnThreadCreate() {
    return ComBoundary([&]() -> HRESULT {
        TraceQualifiedOnly("OutPushPin::OnThreadCreate");
        if (!m_Camera || m_Camera->Init(0) != 1) {
            MessageBoxA(nullptr, "Camera init failed!", kMessageCaption, MB_OK);
            return E_FAIL;
        }
        // The result is judged only after the dialog has been started. If this method then fails,
        // the base class still calls OnThreadDestroy, which stops the engine and ends the dialog.
        const int played = m_Camera->Play();
        // The first pin to claim the slot starts the one dialog of the process.
        if (platform::InteractiveSwitch()) {
            m_DialogTicket = HostedDialogSlot::Instance().Claim();
            // A zero ticket means that the slot was already taken, and streaming goes on without a
            // dialog of its own.
            if (m_DialogTicket) StartHostedDialog();
        }
        if (played != 1) {
            MessageBoxA(nullptr, "Camera play failed!", kMessageCaption, MB_OK);
            return E_FAIL;
        }
        // Makes the engine re-apply the saved parameter team and refresh its kept record.
        CameraConfig discarded;
        m_Camera->GetConfig(&discarded);
        // Made once per stream, not per frame; without one, frames sharpen on this thread.
        if (ActiveProfile().sharpenFrames && !m_SharpenPool)
            m_SharpenPool = SharpenPool::Create(SharpenPool::ThreadsForThisMachine());
        // The first Advance in FillBuffer measures from this tick, so the clock starts after the
        // slow engine setup and any wait for the dialog.
        m_Clock.Start(platform::TickCount());
        m_Feed.Start(*m_Camera);
        return S_OK;
    });
}

HRESULT OutPushPin::Active() {
    // The feed has to be ready before the base class starts the thread that calls FillBuffer.
    m_Feed.Resume();
    return CSourceStream::Active();
}

HRESULT OutPushPin::Inactive() {
    // Cancelled before the base class waits for the streaming thread to finish; in the other order
    // that wait would depend on a Fill still in progress.
    m_Feed.Cancel(m_Camera);
    return CSourceStream::Inactive();
}

HRESULT OutPushPin::DeliverBeginFlush() {
    m_Feed.Cancel(m_Camera);
    return CSourceStream::DeliverBeginFlush();
}

HRESULT OutPushPin::DeliverEndFlush() {
    const HRESULT hr = CSourceStream::DeliverEndFlush();
    // Resumed only after the downstream filters have left their flushing state.
    m_Feed.Resume();
    return hr;
}

void OutPushPin::StartHostedDialog() {
    const bool wait = ActiveProfile().waitForDialogStart;
    // The previous period's thread has seen its dialog end; it must not signal this one.
    m_DialogThread.Join();
    // Must follow the join: a late signal from the previous thread would otherwise satisfy the
    // wait below before the new dialog exists.
    m_DialogStarted.Reset();
    bool started = false;
    // Out of memory here is a dialog thread that did not start.
    ComBoundary([&]() -> HRESULT {
        // Loaded before the thread starts because SetToDlg reads the shared record over there.
        if (wait) m_Camera->GetConfig(&g_DialogConfig);
        started = m_DialogThread.Start([this] {
            ComBoundary([this]() -> HRESULT {
                Test_Thread(this);
                return S_OK;
            });
        });
        return S_OK;
    });
    if (!started) {
        // Hands the claim back, so that another pin, or this one on its next start, can have the
        // dialog.
        HostedDialogSlot::Instance().Vacate(m_DialogTicket);
        return;
    }
    // Test_Thread signals this pin's own event on every path, so the wait always ends.
    if (wait) m_DialogStarted.Wait();
}

void OutPushPin::Test_Thread(OutPushPin* pin) {
    TraceQualifiedOnly("OutPushPin::Test_Thread");
    const DeliverableProfile& profile = ActiveProfile();
    HostedDialogSlot& slot = HostedDialogSlot::Instance();
    // Read once: the pin's next claim may replace it while this thread is still ending.
    const HostedDialogSlot::Ticket ticket = pin->m_DialogTicket;
    // However this thread ends (no window, the loop's end, WM_QUIT, an exception), its
    // claim goes and the pin waiting for the start wakes.
    struct Finally {
        HostedDialogSlot& slot;
        HostedDialogSlot::Ticket ticket;
        platform::Event& started;
        ~Finally() {
            slot.Vacate(ticket);
            started.Set();
        }
    } finally{slot, ticket, pin->m_DialogStarted};
    // The claim may already have been ended between Claim and this point, and then no window is
    // created.
    if (!slot.HeldBy(ticket)) return;

    const DLGPROC procedure = g_PinDialogHook ? g_PinDialogHook->procedure : PinDialogProc;
    HWND dialog = CreateDialogParamA(Resources(), MAKEINTRESOURCEA(IDD_CAMERA_SETTING), nullptr, procedure,
                                     reinterpret_cast<LPARAM>(pin));
    if (!dialog) return;
    // Windows go with the thread that created them.
    struct Window {
        HWND handle;
        ~Window() { DestroyWindow(handle); }
    } window{dialog};
    // Streaming may have ended while the window was being made.
    if (!slot.Opened(ticket, dialog)) return;
    SetToDlg(dialog, &g_DialogConfig);
    if (profile.showPinDialog) {
        PlaceInWorkArea(dialog);
        ShowWindow(dialog, SW_SHOW);
    }
    // Signalled once the dialog is filled and placed. The Finally object signals again on exit,
    // which changes nothing for a pin that is already running.
    pin->m_DialogStarted.Set();

    MSG msg;
    for (;;) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        // The slot is checked after each retrieved message and before dispatching it, so ending
        // the claim takes effect when the next message arrives. A failed GetMessage is checked
        // here too before it is retried.
        if (got == 0 || !slot.Shows(ticket, dialog)) break;
        if (got == -1) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    Trace(nullptr, "\n^^^^^^=========^^^^^^^^\n");
}

void OutPushPin::SetToDlg(HWND dialog, CameraConfig* config) {
    // The build's fill writes this method's trace itself.
    if (g_PinDialogHook) {
        g_PinDialogHook->setToDlg(dialog, config);
        return;
    }
    TraceQualifiedOnly("OutPushPin::SetToDlg");
}

// Only the pointer is kept, so the hook has to stay alive as long as a dialog can be opened or
// filled.
void InstallPinDialogHook(const PinDialogHook* hook) { g_PinDialogHook = hook; }

HRESULT OutPushPin::FillBuffer(IMediaSample* pSample) {
    Trace(nullptr, "\nFillBuffer\n");
    if (!pSample) return E_POINTER;
    const StreamClock::Step step = m_Clock.Advance(platform::TickCount());
    if (step.pause) platform::SleepMs(StreamClock::kPauseMs);

    if (m_Category == PIN_CATEGORY_CAPTURE) {
        REFERENCE_TIME start = 0, end = 0;
        m_Clock.Stamp(step.elapsed, &start, &end);
        pSample->SetTime(&start, &end);
    } else {
        pSample->SetTime(nullptr, nullptr);
    }
    pSample->SetSyncPoint(TRUE);

    BYTE* buffer = nullptr;
    if (FAILED(pSample->GetPointer(&buffer))) buffer = nullptr;
    const long capacity = std::max<long>(pSample->GetSize(), 0);
    if (buffer) m_Feed.Fill(*m_Camera, buffer, static_cast<int>(capacity), SampleInterval());
    BITMAPINFOHEADER header = {};
    m_Camera->GetImageInfo(&header);
    const long copied = buffer ? std::min<long>(capacity, static_cast<long>(header.biSizeImage)) : 0;

    if (ActiveProfile().sharpenFrames && g_SharpenFrames && copied > 0 &&
        static_cast<long long>(header.biWidth) * header.biHeight * 3 <= copied) {
        const float strength = g_SharpenStrength;  // one value for sigma and amount
        if (m_SharpenPool)
            m_SharpenPool->Sharpen(buffer, header.biWidth, header.biHeight, strength, strength, 0);
        else
            UnsharpMask(buffer, header.biWidth, header.biHeight, strength, strength, 0);
    }

    pSample->SetActualDataLength(copied);
    return S_OK;
}

// Hosts that write files trust the capture type's frame rate with the capture pin's time
// stamps: that pin never hands on more than its type says. Renderers show the preview
// pin's samples as they come, at the camera's pace unless the host chose a rate.
REFERENCE_TIME OutPushPin::SampleInterval() {
    if (m_Category != PIN_CATEGORY_CAPTURE) return m_HostInterval;
    platform::AutoLock type(m_TypeLock);
    const VIDEOINFOHEADER* current = VideoHeader(m_mt);
    return current ? current->AvgTimePerFrame : 0;
}

HRESULT OutPushPin::OnThreadDestroy() {
    return ComBoundary([&]() -> HRESULT {
        Trace("OutPushPin::OnThreadDestroy", "OnThreadDestroy");
        if (m_Camera) {
            // Streaming is stopped before the engine is released.
            m_Camera->Stop();
            m_Camera->UnInit();
        }
        m_SharpenPool.reset();  // joins its workers
        // The modal dialog is armed again only if this call really ended a hosted one. A second
        // pin of the filter stopping later finds nothing to end and leaves the flag alone.
        if (EndOwnDialog()) g_DialogPending = 1;
        return S_OK;
    });
}

// The dialog belongs to the filter whose pin started it: the first of its pins to stop
// ends it, while another filter of the process stopping leaves it to its own streams.
bool OutPushPin::EndOwnDialog() {
    HostedDialogSlot& slot = HostedDialogSlot::Instance();
    bool ended = false;
    for (int i = 0; i < m_pOwner->OwnPinCount(); ++i) {
        const HostedDialogSlot::Ticket ticket = m_pOwner->OwnPin(i)->m_DialogTicket;
        // A zero ticket was never granted. Old tickets may stay in the pins because the slot
        // compares them with its present holder.
        if (ticket && slot.EndIfHeldBy(ticket)) ended = true;
    }
    return ended;
}

STDMETHODIMP OutPushPin::Notify(IBaseFilter*, Quality q) {
    // The lateness is handed to the same clock that FillBuffer advances; the other fields of the
    // quality message are not used.
    m_Clock.ReportLateness(q.Late);
    return S_OK;
}

// ---- IKsPropertySet -------------------------------------------------------------------

STDMETHODIMP OutPushPin::Set(REFGUID guidPropSet, DWORD, LPVOID, DWORD, LPVOID, DWORD) {
    // The pin has no writable property: whatever the set, the call fails, and the other arguments
    // are not looked at.
    Trace("OutPushPin::Set", "Set");
    if (guidPropSet == PIN_CATEGORY_CAPTURE || guidPropSet == PIN_CATEGORY_PREVIEW) return E_NOTIMPL;
    return E_PROP_SET_UNSUPPORTED;
}

STDMETHODIMP OutPushPin::Get(REFGUID guidPropSet, DWORD dwPropID, LPVOID, DWORD, LPVOID pPropData, DWORD cbPropData,
                             DWORD* pcbReturned) {
    Trace("OutPushPin::Get", "Get");
    if (guidPropSet != AMPROPSETID_Pin) {
        platform::DebugOutput("Get---------------1");
        return E_PROP_SET_UNSUPPORTED;
    }
    if (dwPropID != AMPROPERTY_PIN_CATEGORY) {
        platform::DebugOutput("Get---------------2");
        return E_PROP_ID_UNSUPPORTED;
    }
    if (!pPropData && !pcbReturned) {
        platform::DebugOutput("Get---------------3");
        return E_POINTER;
    }
    // Written before the buffer is checked, so a null buffer serves as a size query and a caller
    // with too small a buffer still learns that 16 bytes are needed.
    if (pcbReturned) *pcbReturned = sizeof(GUID);
    if (!pPropData) {
        platform::DebugOutput("Get---------------4");
        return S_OK;
    }
    if (cbPropData < sizeof(GUID)) {
        platform::DebugOutput("Get---------------5");
        return E_UNEXPECTED;
    }
    std::memcpy(pPropData, &m_Category, sizeof(GUID));
    Trace(nullptr, "Get---------------6");
    return S_OK;
}

STDMETHODIMP OutPushPin::QuerySupported(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport) {
    Trace(" OutPushPin::QuerySupported", "QuerySupported");
    // Cleared first, so a caller that ignores the error code sees no support. The pointer is
    // optional.
    if (pTypeSupport) *pTypeSupport = 0;
    if (guidPropSet != AMPROPSETID_Pin) return E_PROP_SET_UNSUPPORTED;
    if (dwPropID != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (pTypeSupport) *pTypeSupport = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

// ---- IAMDroppedFrames -----------------------------------------------------------------

STDMETHODIMP OutPushPin::GetNumDropped(LONG* plDropped) {
    // The pin keeps no frame statistics; this method and the next two report zero as a successful
    // answer.
    Trace("OutPushPin::GetNumDropped", "GetNumDropped");
    if (!plDropped) return E_POINTER;
    *plDropped = 0;
    return S_OK;
}

STDMETHODIMP OutPushPin::GetNumNotDropped(LONG* plNotDropped) {
    Trace("OutPushPin::GetNumNotDropped", "GetNumNotDropped");
    if (!plNotDropped) return E_POINTER;
    *plNotDropped = 0;
    return S_OK;
}

STDMETHODIMP OutPushPin::GetDroppedInfo(LONG, LONG*, LONG* plNumCopied) {
    Trace("OutPushPin::GetDroppedInfo", "GetDroppedInfo");
    if (!plNumCopied) return E_POINTER;
    *plNumCopied = 0;
    return S_OK;
}

STDMETHODIMP OutPushPin::GetAverageFrameSize(LONG* plAverageSize) {
    Trace("OutPushPin::GetAverageFrameSize", "GetAverageFrameSize");
    if (!plAverageSize) return E_POINTER;
    // The streaming or negotiating side may replace the type meanwhile, so the size is read under
    // the type lock.
    platform::AutoLock type(m_TypeLock);
    *plAverageSize = static_cast<LONG>(m_mt.lSampleSize);
    return S_OK;
}

// ---- ISpecifyPropertyPages ------------------------------------------------------------

STDMETHODIMP OutPushPin::GetPages(CAUUID* pPages) {
    Trace("OutPushPin::GetPages", "GetPages");
    if (!pPages) return E_POINTER;
    // Set before anything can fail, so the caller finds an empty list on every later return but
    // the successful one.
    pPages->cElems = 0;
    pPages->pElems = nullptr;
    if (m_Category != PIN_CATEGORY_CAPTURE) return S_OK;
    // The array passes to the caller, who frees it with CoTaskMemFree as the interface requires.
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pPages->pElems) return E_OUTOFMEMORY;
    pPages->cElems = 1;
    pPages->pElems[0] = CLSID_FormatPage;
    return S_OK;
}

// ---- IConfigure -----------------------------------------------------------------------

STDMETHODIMP OutPushPin::GetConfig(CameraConfig* pConfig) {
    return ComBoundary([&]() -> HRESULT {
        Trace("OutPushPin::GetConfig", "GetConfig");
        // On failure the record is not filled here, which is why callers in this class that ignore
        // the result go on with a default-constructed one.
        if (!pConfig || !m_Camera) return E_FAIL;
        return m_Camera->GetConfig(pConfig) ? S_OK : E_FAIL;
    });
}

STDMETHODIMP OutPushPin::SetConfig(CameraConfig* pConfig) {
    return ComBoundary([&]() -> HRESULT {
        Trace("OutPushPin::SetConfig", "SetConfig");
        // A record the engine refuses leaves the media type alone. After that, GetMediaType must
        // return exactly S_OK: VFW_S_NO_MORE_ITEMS is also a success code, but it means that no
        // type was selected, so it is reported as E_FAIL.
        if (!pConfig || !m_Camera || m_Camera->SetConfig(pConfig) == 0) return E_FAIL;
        // GetMediaType makes the type it chooses the current one; no copy is needed here.
        return GetMediaType(0, nullptr) == S_OK ? S_OK : E_FAIL;
    });
}

// ---- IAMStreamControl -----------------------------------------------------------------

namespace {

std::optional<int64_t> ClockNow(CBaseFilter* filter) {
    REFERENCE_TIME now = 0;
    if (!filter->ClockTime(&now)) return std::nullopt;
    return now;
}

}  // namespace

STDMETHODIMP OutPushPin::StartAt(const REFERENCE_TIME* ptStart, DWORD dwCookie) {
    Trace("OutPushPin::StartAt", "StartAt");
    m_StreamControl.StartAt(ptStart, dwCookie);
    return S_OK;
}

STDMETHODIMP OutPushPin::StopAt(const REFERENCE_TIME* ptStop, BOOL bSendExtra, DWORD dwCookie) {
    Trace("OutPushPin::StopAt", "StopAt");
    m_StreamControl.StopAt(ptStop, bSendExtra != FALSE, dwCookie);
    return S_OK;
}

STDMETHODIMP OutPushPin::GetInfo(AM_STREAM_INFO* pInfo) {
    Trace("OutPushPin::GetInfo", "GetInfo");
    if (!pInfo) return E_POINTER;
    const StreamControl::Info info = m_StreamControl.GetInfo(ClockNow(m_pFilter));
    pInfo->tStart = info.start;
    pInfo->tStop = info.stop;
    pInfo->dwStartCookie = info.startCookie;
    pInfo->dwStopCookie = info.stopCookie;
    pInfo->dwFlags = info.flags;
    return S_OK;
}

bool OutPushPin::PassOn(IMediaSample*) {
    // Judged at the clock time the frame was taken, not by the sample's own stamps, which
    // count frame lengths from the stream's start.
    const StreamControl::Verdict verdict = m_StreamControl.Judge(ClockNow(m_pFilter));
    for (int i = 0; i < verdict.eventCount; ++i) {
        const StreamControl::Event& event = verdict.events[i];
        const long code =
            event.kind == StreamControl::EventKind::Started ? EC_STREAM_CONTROL_STARTED : EC_STREAM_CONTROL_STOPPED;
        m_pFilter->NotifyEvent(code, reinterpret_cast<LONG_PTR>(static_cast<IPin*>(this)), event.cookie);
    }
    return verdict.pass;
}
