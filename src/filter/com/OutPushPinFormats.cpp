/*
 * Builds the list of video types a pin offers and negotiates with hosts over it. A type's place in
 * the list is also the camera's resolution index, so the record, the device and the list can all
 * be addressed with one number. SetupPin fills the list from the engine; enumeration, proposals
 * and SetFormat then each choose a current type, from which the buffer size is worked out. The
 * filter's state lock guards enumeration, proposals and buffer sizing, while m_TypeLock covers
 * direct reads of the current type.
 */
#include "filter/com/OutPushPin.h"

#include <algorithm>
#include <cstring>

#include <uuids.h>

#include "dshow/ComBoundary.h"
#include "filter/com/PinParts.h"
#include "filter/dialogs/SettingDialog.h"
#include "filter/engine/CameraEngine.h"
#include "platform/ModuleValues.h"

using namespace pin_parts;

namespace {

// Consecutive partial proposals, one count for every pin of the process.
int g_PartialTypeCount = 0;

// Caps a 64-bit size at the largest LONG instead of letting it wrap: 3,000,000,000 becomes
// 2,147,483,647.
LONG SaturatedLong(long long value) { return value > LONG_MAX ? LONG_MAX : static_cast<LONG>(value); }

CMediaType MakeVideoType(const BITMAPINFOHEADER& header, REFERENCE_TIME avgTimePerFrame) {
    CMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB24);
    type.SetFormatType(&FORMAT_VideoInfo);
    type.SetTemporalCompression(FALSE);
    type.SetSampleSize(header.biSizeImage);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (vih) {
        vih->AvgTimePerFrame = avgTimePerFrame;
        vih->bmiHeader = header;
    }
    return type;
}

}  // namespace

void OutPushPin::ResetPartialCount() { g_PartialTypeCount = 0; }

HRESULT OutPushPin::SetupPin() {
    Trace("OutPushPin::SetupPin", "SetupPin");
    // AddMediaType takes the same lock again inside the loop, so it has to be one that its holder
    // can enter twice.
    CAutoLock hold(m_pFilter->pStateLock());
    BITMAPINFOHEADER headers[kMaxMediaTypes] = {};
    // The count goes in as the room in the array and comes back as the number of headers filled;
    // it is clamped to 0 to 10 before it is used as a loop bound. Without a camera the list stays
    // empty and the call still succeeds.
    int count = kMaxMediaTypes;
    if (m_Camera) m_Camera->GetImageInfos(headers, &count);
    else count = 0;
    count = std::min(std::max(count, 0), kMaxMediaTypes);
    for (int i = 0; i < count; ++i) {
        const int before = MediaTypeCount();
        // An unchanged count is the only sign that the type could not be stored.
        if (AddMediaType(MakeVideoType(headers[i], VideoTypeRules::OfferedFrameInterval(i))) == before)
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
    // Each addition makes the first element current again, so after SetupPin the pin stands at
    // resolution 0 whatever the number of types.
    if (!m_MediaTypes.empty()) SetCurrentType(m_MediaTypes.front());
    return MediaTypeCount();
}

void OutPushPin::SelectRecordedType() {
    CameraConfig record;
    GetConfig(&record);
    const int index = record.m_Format.m_Resolution;
    // A negative index, or one past the list, leaves the current type as it is.
    if (index >= 0 && index < MediaTypeCount()) SetCurrentType(OfferedType(static_cast<size_t>(index)));
}

// Works on a copy, so the list keeps the camera's own intervals and a later SetFormat with
// interval 0 brings them back. The index must already be in range.
CMediaType OutPushPin::OfferedType(size_t index) const {
    CMediaType offered = m_MediaTypes[index];
    // Read once, so that the test and the assignment see the same value even if SetFormat stores
    // another in between.
    const REFERENCE_TIME interval = m_HostInterval;
    if (VIDEOINFOHEADER* vih = VideoHeader(offered); vih && interval != 0) vih->AvgTimePerFrame = interval;
    return offered;
}

bool OutPushPin::DialogConditionHolds(bool freshSetRes) {
    // The cheap conditions come first; the engine is asked only when a dialog is pending, the
    // process is interactive and there is a camera.
    if (!SettingDialog::Pending() || !platform::InteractiveSwitch() || !m_Camera) return false;
    return freshSetRes ? m_Camera->LoadSetRes() : m_Camera->KeptSetRes();
}

// Chooses the type for a position and also makes it current, so even a plain enumeration moves the
// pin's current type. SetConfig calls this with a null pMediaType for that effect alone.
HRESULT OutPushPin::GetMediaType(int position, CMediaType* pMediaType) {
    return ComBoundary([&]() -> HRESULT {
        const DeliverableProfile& profile = ActiveProfile();
        if (profile.qualifiedMessages) platform::DebugOutput("OutPushPin::GetMediaType");
        else platform::DebugOutputF("GetMediaType(%d)", position);
        CAutoLock hold(m_pFilter->pStateLock());

        if (DialogConditionHolds(profile.freshSetResInGetMediaType)) {
            CameraConfig& record = SettingDialog::Record();
            record.LoadFile(nullptr);
            if (!profile.dialogNeedsCamera || CurrentCameraDevice().DeviceCount() != 0) SettingDialog::Show();
            // Cleared before SetConfig, which calls GetMediaType again: with the flag still set,
            // that inner call would open the dialog a second time.
            SettingDialog::SetPending(false);
            SetConfig(&record);
        }

        CameraConfig record;
        GetConfig(&record);
        if (!profile.qualifiedMessages)
            platform::DebugOutputF("\ntmpConfig.m_Format.m_Resolution=%d size = %d\n", record.m_Format.m_Resolution,
                                   MediaTypeCount());
        // A record that names a resolution reduces the enumeration to one type, at position 0, and
        // the device says which one. With the camera at resolution 2, position 0 yields element 2
        // and position 1 is refused. With a negative record value the position indexes the list
        // directly.
        if (record.m_Format.m_Resolution >= 0) {
            if (position != 0) return E_INVALIDARG;
            position = CurrentCameraDevice().GetResolution();
        }
        // Catches a negative position from the caller as well as a negative resolution from the
        // device.
        if (position < 0) return E_INVALIDARG;
        if (position >= MediaTypeCount()) {
            platform::DebugOutput("VFW_S_NO_MORE_ITEMS");
            return VFW_S_NO_MORE_ITEMS;
        }
        const CMediaType chosen = OfferedType(static_cast<size_t>(position));
        if (pMediaType) *pMediaType = chosen;
        SetCurrentType(chosen);
        Trace(nullptr, "m_mt.set");
        return S_OK;
    });
}

// Accepts a full proposal only if its frames match the one list element that the record and the
// list size select. Partial proposals are judged by how many have come in a row.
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
        // Any full proposal ends the run of partial ones, even if it is refused below.
        g_PartialTypeCount = 0;

        CameraConfig record;
        GetConfig(&record);
        const int k = VideoTypeRules::ElementToCompare(record.m_Format.m_Resolution, MediaTypeCount());
        // The stored element is compared, not OfferedType's copy, so an interval set through
        // SetFormat does not alter this side of the comparison.
        if (k >= 0 && VideoTypeRules::SameFrames(ViewOf(m_MediaTypes[static_cast<size_t>(k)]), proposed)) {
            // The proposal itself becomes current, so its frame interval is the one
            // DeliveredFormat later reports for this size.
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
        // Held only while the current type is read and adjusted, and released before the allocator
        // is called.
        platform::AutoLock type(m_TypeLock);
        const VIDEOINFOHEADER* vih = VideoHeader(m_mt);
        // The current type always describes frames; a pin without any (no camera) has none.
        if (!vih) return E_FAIL;
        size = static_cast<LONG>(vih->bmiHeader.biSizeImage);
        // An image size of 0, or one too large for a LONG, is replaced by four bytes a pixel,
        // multiplied in 64 bits: 640 by 480 gives 1,228,800. The type's sample size is set to
        // match the buffer asked for.
        if (size <= 0) {
            size = static_cast<long long>(vih->bmiHeader.biWidth) * vih->bmiHeader.biHeight * 4;
            m_mt.SetSampleSize(static_cast<ULONG>(SaturatedLong(size)));
        }
    }
    pProp->cBuffers = 3;
    pProp->cbBuffer = SaturatedLong(size);
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    // The allocator may round the size up, but a smaller buffer could not hold a whole frame.
    if (actual.cbBuffer < pProp->cbBuffer) return E_FAIL;
    return S_OK;
}

// ---- IAMStreamConfig ------------------------------------------------------------------

STDMETHODIMP OutPushPin::GetNumberOfCapabilities(int* piCount, int* piSize) {
    return ComBoundary([&]() -> HRESULT {
        TraceQualifiedOnly("OutPushPin::GetNumberOfCapabilities");
        if (!piCount || !piSize) return E_POINTER;
        const DeliverableProfile& profile = ActiveProfile();
        // Reloads the record without showing the dialog and clears the pending flag, so a later
        // GetFormat or GetMediaType does not show it either unless the flag is set again.
        if (DialogConditionHolds(false)) {
            SettingDialog::Record().LoadFile(nullptr);
            if (profile.reapplyResolutionInCaps) {
                CameraDeviceAccess& device = CurrentCameraDevice();
                device.SetResolution(device.GetResolution());
            }
            SettingDialog::SetPending(false);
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
        // The index is judged before the pointers, so one outside the list gets S_FALSE even when
        // the pointers are null. That is how a host's loop finds the end.
        if (!VideoTypeRules::HasCapsAt(iIndex, MediaTypeCount())) return S_FALSE;
        if (!ppmt || !pSCC) return E_POINTER;
        const CMediaType element = OfferedType(static_cast<size_t>(iIndex));
        *ppmt = CreateMediaType(&element);
        if (!*ppmt) return E_OUTOFMEMORY;

        const VideoTypeRules::StreamCaps offered = VideoTypeRules::CapsFor(ViewOf(element));
        // One size fills the input, cropping and output fields, because each element offers
        // exactly one resolution. Fields not set below, such as the granularities, stay 0.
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
        // The caller's buffer must hold a whole VIDEO_STREAM_CONFIG_CAPS, the size
        // GetNumberOfCapabilities reports.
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
            SettingDialog::Record().LoadFile(nullptr);
            SettingDialog::Show();
            SettingDialog::SetPending(false);
            SelectRecordedType();
        }
        // Hosts read the header they are given and size their buffers from it: it is always
        // whole, and of the size the camera runs at.
        CMediaType format;
        // Fails when the camera's resolution is not in the list, with the caller's pointer already
        // null.
        if (!DeliveredFormat(&format)) return E_FAIL;
        *ppmt = CreateMediaType(&format);
        return *ppmt ? S_OK : E_OUTOFMEMORY;
    });
}

// Starts from the offered type of the camera's resolution and takes over only the current type's
// interval. With the camera at 640 by 480, a current type of that size passes on its 333,333
// units, while one of 320 by 240 is ignored.
bool OutPushPin::DeliveredFormat(CMediaType* format) {
    const int resolution = CurrentCameraDevice().GetResolution();
    if (resolution < 0 || resolution >= MediaTypeCount()) return false;
    *format = OfferedType(static_cast<size_t>(resolution));
    VIDEOINFOHEADER* delivered = VideoHeader(*format);
    // The current type's rate (the host's, or the connection's) holds for its own size only:
    // once the camera was moved beside the pin, the offered type of that size says its rate.
    platform::AutoLock type(m_TypeLock);
    const VIDEOINFOHEADER* current = VideoHeader(m_mt);
    if (delivered && current && current->bmiHeader.biWidth == delivered->bmiHeader.biWidth &&
        current->bmiHeader.biHeight == delivered->bmiHeader.biHeight)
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
        // The smaller of the two counts keeps the index found valid for both the device and this
        // pin's list.
        const int count = std::min(device.GetResolutionCount(), MediaTypeCount());
        const int resolution = VideoTypeRules::DeliverableResolution(
            request, count, [&](int i) { return device.GetResWidth(i); }, [&](int i) { return device.GetResHeight(i); });
        if (resolution < 0) return E_FAIL;
        Trace(nullptr, "FORMAT_VideoInfo ===== pmt->formattype");
        // The camera is switched first, so a refusal here leaves the host interval and the
        // connection untouched.
        if (!SwitchResolution(resolution)) return E_FAIL;
        // Stored before OfferedType is called, which puts it into the new current type. A value of
        // 0 drops an earlier choice and returns to the camera's pace.
        m_HostInterval = interval;
        // The pin's own type of that size: a wildcard depth reads back as the 24 bits sent.
        SetCurrentType(OfferedType(static_cast<size_t>(resolution)));

        IFilterGraph* graph = m_pFilter->GetFilterGraph();
        // A connected pin still carries the old type, so the graph is asked to connect it again.
        // The result is not passed on: the format counts as set either way.
        if (graph && IsConnected()) graph->Reconnect(static_cast<IPin*>(this));
        return S_OK;
    });
}

// The first stream fixes the camera's size: the running streams' types and buffers were
// sized for it, in this filter or in another of the process.
bool OutPushPin::SwitchResolution(int index) {
    CameraDeviceAccess& device = CurrentCameraDevice();
    // Asking for the size already in use passes even during streaming, so a host can still change
    // the interval. Another size needs this pin's filter stopped and no stream on the device.
    if (index != device.GetResolution() && (!IsStopped() || device.Streaming())) return false;
    CameraConfig record;
    // The whole record is read first and one field changed, so the camera's other settings go back
    // as they were.
    if (GetConfig(&record) != S_OK) return false;
    record.m_Format.m_Resolution = index;
    // Success also requires the device to report the new index, since an accepted record alone
    // does not show that the camera moved.
    return SetConfig(&record) == S_OK && device.GetResolution() == index;
}
