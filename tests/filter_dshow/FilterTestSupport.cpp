/*
 * Puts the simulator, the settings and the module-wide values into a known state for a filter
 * test, and supplies the objects the test works with. ResetWorld comes first, then SaveResolution
 * where a saved configuration is wanted, then the filter. The sample and the allocator record what
 * a pin does to them and ignore reference counts, so they must outlive their users. Dialogs and
 * waits that would block a test are handled with extra threads, which are joined before their
 * owner goes away.
 */
#include "FilterTestSupport.h"

#include <amvideo.h>
#include <uuids.h>

#include "platform/Clock.h"
#include "platform/ModuleValues.h"
#include "platform/StringTable.h"
#include "praxo/praxo_sim.h"
#include "support/UserSettings.h"
#include "filter/dialogs/SettingDialog.h"

const char* const kNoCamera = "cameras = 0\n";

std::string OneCamera(const std::string& resolutions, int current) {
    return "cameras = 1\n[camera]\nname = ABC\nresolutions = " + resolutions +
           "\nresolution = " + std::to_string(current) + "\n";
}

namespace {

// COM is initialised per thread, and here just once, for the thread that first resets the world; a
// test thread that uses COM itself needs its own CoInitialize.
void PrepareModule() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    platform::UseModule(GetModuleHandleA(nullptr));
    platform::LoadModuleValues();
    CoInitialize(nullptr);
}

}  // namespace

void ResetWorld(const std::string& description, bool setRes) {
    PrepareModule();
    PraxoSim_SetFault(nullptr, 0, 0, 0);
    ASSERT_EQ(PraxoSim_Reset(description.c_str()), 1) << description;
    PraxoSim_ClearCallLog();
    support::PrepareSettings(setRes ? 1 : 0);
    SettingDialog::SetPending(true);
    OutPushPin::ResetPartialCount();
    // The record is shared across tests; without this, values set in one dialog test would reach
    // the next.
    SettingDialog::Record() = CameraConfig();
}

void SaveResolution(int resolution) {
    CameraConfig record;
    record.m_Format.m_Resolution = resolution;
    ASSERT_EQ(record.SaveFile(nullptr), 1);
}

FilterUnderTest::FilterUnderTest() {
    HRESULT hr = E_FAIL;
    CUnknown* object = CaptureFilter::CreateInstance(nullptr, &hr);
    EXPECT_EQ(hr, S_OK);
    if (!object) return;
    // This query takes the reference that keeps the object alive; impl is a bare pointer beside
    // it. If creation failed, both stay null and Capture and Preview must not be called.
    EXPECT_EQ(object->NonDelegatingQueryInterface(IID_IBaseFilter, filter.ReleaseAndGetVoidAddress()), S_OK);
    impl = static_cast<CaptureFilter*>(object);
}

// The result points into the type's own format block, so the type must outlive it. For a missing
// or short block the failure is recorded and a zeroed header returned, so the caller can read on.
const VIDEOINFOHEADER& Header(const AM_MEDIA_TYPE& type) {
    static const VIDEOINFOHEADER empty = {};
    if (!type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER)) {
        ADD_FAILURE() << "type without a video header";
        return empty;
    }
    return *reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
}

CMediaType VideoType(int width, int height) {
    CMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB24);
    type.SetFormatType(&FORMAT_VideoInfo);
    // Three bytes per pixel: 640 by 480 gives 921600.
    type.SetSampleSize(static_cast<ULONG>(width * height * 3));
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = height;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = 24;
    vih->bmiHeader.biCompression = BI_RGB;
    vih->bmiHeader.biSizeImage = static_cast<DWORD>(width * height * 3);
    return type;
}

// ---- TestSample -----------------------------------------------------------------------

TestSample::TestSample(long capacity_, long slack) : buffer(static_cast<size_t>(capacity_ + slack), 0xA5), capacity(capacity_) {}

STDMETHODIMP TestSample::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMediaSample) {
        *ppv = static_cast<IMediaSample*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP TestSample::GetPointer(BYTE** ppBuffer) {
    if (!ppBuffer) return E_POINTER;
    *ppBuffer = buffer.data();
    return S_OK;
}

STDMETHODIMP TestSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    if (!hasTimes) return VFW_E_SAMPLE_TIME_NOT_SET;
    if (pTimeStart) *pTimeStart = start;
    if (pTimeEnd) *pTimeEnd = end;
    return S_OK;
}

// A null start clears the times whatever the end is, and timesCleared then stays true even if
// times are set later. A start of 100 without an end becomes 100 to 101.
STDMETHODIMP TestSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    if (!pTimeStart) {
        hasTimes = false;
        timesCleared = true;
        return S_OK;
    }
    hasTimes = true;
    start = *pTimeStart;
    end = pTimeEnd ? *pTimeEnd : *pTimeStart + 1;
    return S_OK;
}

STDMETHODIMP TestSample::SetSyncPoint(BOOL bIsSyncPoint) {
    syncPoint = bIsSyncPoint;
    return S_OK;
}

STDMETHODIMP TestSample::SetActualDataLength(LONG length) {
    // With capacity 100 and slack 16, a length of 100 is taken and 101 refused, though the buffer
    // holds 116 bytes. A refusal leaves actualLength as it was.
    if (length < 0 || length > capacity) return VFW_E_BUFFER_OVERFLOW;
    actualLength = length;
    return S_OK;
}

STDMETHODIMP TestSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
    if (ppMediaType) *ppMediaType = nullptr;
    return S_FALSE;
}

// ---- TestAllocator --------------------------------------------------------------------

STDMETHODIMP TestAllocator::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMemAllocator) {
        *ppv = static_cast<IMemAllocator*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// The call is counted and the request kept even when failure is returned; pActual is then left
// untouched. A shortfall still returns S_OK: 921600 asked with a shortfall of 1 grants 921599,
// which the caller learns from pActual alone.
STDMETHODIMP TestAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) {
    ++setPropertiesCalls;
    requested = *pRequest;
    if (FAILED(failure)) return failure;
    *pActual = *pRequest;
    pActual->cbBuffer -= shortfall;
    return S_OK;
}

// ---- dialogs --------------------------------------------------------------------------

WindowAnswerer::WindowAnswerer(const char* caption, std::function<void(HWND)> answer)
    : m_Caption(caption), m_Answer(std::move(answer)) {
    m_Thread = std::thread([this] {
        HWND last = nullptr;
        while (!m_Stop) {
            HWND window = FindWindowA(nullptr, m_Caption.c_str());
            // A window not yet visible is left for a later round; last stops a box that is slow to
            // close from being answered twice.
            if (window && window != last && IsWindowVisible(window)) {
                last = window;
                // Counted before the answer: once the box is answered, the code under test
                // returns and its test may read the count at once.
                ++m_Answered;
                m_Answer(window);
            }
            platform::SleepMs(20);
        }
    });
}

WindowAnswerer::~WindowAnswerer() {
    m_Stop = true;
    m_Thread.join();
}

std::vector<std::string> StaticTexts(HWND window) {
    std::vector<std::string> texts;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[32] = {};
        GetClassNameA(child, cls, sizeof cls);
        if (lstrcmpiA(cls, "Static") != 0) continue;
        char text[256] = {};
        GetWindowTextA(child, text, sizeof text);
        if (text[0]) texts.emplace_back(text);
    }
    return texts;
}

void Press(HWND dialog, int id) {
    // Posted, not sent, so the caller does not wait while the dialog handles the click.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// ---- waits that must end -------------------------------------------------------------

Watchdog::Watchdog(uint32_t ms, std::string what)
    : m_What(std::move(what)), m_Done(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    m_Thread = std::thread([this, ms] {
        if (WaitForSingleObject(m_Done, ms) == WAIT_OBJECT_0) return;
        fprintf(stderr, "\nFAILED: %s (still waiting after %u ms)\n", m_What.c_str(), ms);
        fflush(stderr);
        // Ends the process without running destructors, which could block on the stuck code; the
        // message is flushed first because this call will not do it.
        TerminateProcess(GetCurrentProcess(), 3);
    });
}

Watchdog::~Watchdog() {
    // Wakes the thread at once. The handle is closed after the join, since the thread waits on it.
    SetEvent(m_Done);
    m_Thread.join();
    CloseHandle(m_Done);
}

bool ReturnsWithin(uint32_t ms, const std::function<void()>& body, const std::function<void()>& unstick) {
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([&] {
        body();
        SetEvent(done);
    });
    const bool returned = WaitForSingleObject(done, ms) == WAIT_OBJECT_0;
    // returned is fixed before unstick runs, so a body freed by it still counts as late. The join
    // has to precede the return, because the worker uses this function's locals by reference.
    if (!returned) unstick();
    worker.join();
    CloseHandle(done);
    return returned;
}

ComPtr<IBaseFilter> CreateSystemFilter(REFCLSID clsid) {
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress()),
              S_OK);
    return filter;
}

ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf()))) return {};
    IPin* raw = nullptr;
    while (pins->Next(1, &raw, nullptr) == S_OK) {
        ComPtr<IPin> pin;
        // Takes over the reference from Next, so a pin of the wrong direction is released at the
        // end of its turn.
        pin.Attach(raw);
        PIN_DIRECTION d;
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction) return pin;
    }
    return {};
}
