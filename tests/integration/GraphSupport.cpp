#include "GraphSupport.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <oleauto.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>

#include "praxo/praxo_sim.h"
#include "quillon/quillon_sim.h"
#include "settings_quillon/SettingsIds.h"
#include "support/Simulator.h"

#include <commctrl.h>

// strmiids carries these, but mingw's qedit.h does not declare them.
EXTERN_C const CLSID CLSID_SampleGrabber;
EXTERN_C const CLSID CLSID_NullRenderer;

namespace integration {

const CLSID kCaptureFilterClsid = {0xB6BF98CF, 0xC455, 0x44F4, {0x95, 0x59, 0x87, 0x3C, 0x13, 0xC1, 0xF8, 0x1E}};
const wchar_t* FriendlyName() { return support::TestedDeliverable().friendlyName; }

std::vector<std::string> DeliverableCallLog() {
    std::string text;
    if (support::TestedDeliverable().vantorel) {
        text.resize(std::size_t(QuillonSim_GetCallLog(nullptr, 0)) + 1);
        QuillonSim_GetCallLog(&text[0], int(text.size()));
    } else {
        text.resize(std::size_t(PraxoSim_GetCallLog(nullptr, 0)) + 1);
        PraxoSim_GetCallLog(&text[0], int(text.size()));
    }
    return support::SplitLines(text.c_str());
}

namespace {

// A crash in the filter must end the test program at once with a line saying so, not
// start Wine's debugger and stall the run until ctest's timeout.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
    // The module and offset of the faulting address, for addr2line on the build's DLLs.
    HMODULE module = nullptr;
    char name[MAX_PATH] = "?";
    // UNCHANGED_REFCOUNT means the handle is only looked up, so there is nothing to free. If the
    // address lies in no module, the name stays "?" and the offset below prints as 0.
    if (record && GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                     static_cast<LPCSTR>(record->ExceptionAddress), &module)) {
        GetModuleFileNameA(module, name, sizeof name);
    }
    // The offset is the faulting address minus the module's load address: a fault at 0x10001234 in
    // a module loaded at 0x10000000 prints + 0x1234.
    std::fprintf(stderr, "crash: exception 0x%08lx at %p (%s + 0x%lx) on thread %lu; ending the test program\n",
                 record ? static_cast<unsigned long>(record->ExceptionCode) : 0ul,
                 record ? record->ExceptionAddress : nullptr, name,
                 record && module ? static_cast<unsigned long>(static_cast<const char*>(record->ExceptionAddress) -
                                                               reinterpret_cast<const char*>(module))
                                  : 0ul,
                 static_cast<unsigned long>(GetCurrentThreadId()));
#ifdef _M_IX86
    // A jump through a bad pointer lands outside every module: the stack's top entries
    // name the caller.
    if (info && info->ContextRecord) {
        const auto* stack = reinterpret_cast<const DWORD*>(info->ContextRecord->Esp);
        // Looks at up to 16 stack words and stops at the first unreadable one. Words that point
        // into no module are skipped, so the printed indexes can have gaps; a printed word need
        // not be a return address, as data can point into a module too.
        for (int i = 0; i < 16 && !IsBadReadPtr(stack + i, sizeof(DWORD)); ++i) {
            HMODULE owner = nullptr;
            char ownerName[MAX_PATH] = "";
            if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(stack[i])), &owner) &&
                GetModuleFileNameA(owner, ownerName, sizeof ownerName)) {
                std::fprintf(stderr, "  stack[%d] %s + 0x%lx\n", i, ownerName,
                             static_cast<unsigned long>(stack[i] - reinterpret_cast<uintptr_t>(owner)));
            }
        }
    }
#endif
    std::fflush(stderr);
    // TerminateProcess runs no destructors or exit handlers, which could hang or crash again in a
    // broken process; that is why stderr is flushed first. Exit code 4 marks a crash, while the
    // watchdog ends with 3.
    TerminateProcess(GetCurrentProcess(), 4);
    return EXCEPTION_CONTINUE_SEARCH;
}
// The initialiser installs the handler during static initialisation, so no test has to ask for it.
// The variable is there to make that call happen; nothing reads it.
[[maybe_unused]] const LPTOP_LEVEL_EXCEPTION_FILTER g_PreviousFilter = SetUnhandledExceptionFilter(EndOnCrash);

// Frees a media type the grabber hands out, format block included.
class OwnedMediaType {
public:
    OwnedMediaType() = default;
    // Frees what the structure points to but not the structure, which is a member here.
    // DeleteMediaType below also frees the structure itself, so it must not be used on this one.
    ~OwnedMediaType() {
        if (m_Type.cbFormat && m_Type.pbFormat) CoTaskMemFree(m_Type.pbFormat);
        if (m_Type.pUnk) m_Type.pUnk->Release();
    }
    // A copy would hold the same format block and pUnk, and both destructors would release them.
    OwnedMediaType(const OwnedMediaType&) = delete;
    OwnedMediaType& operator=(const OwnedMediaType&) = delete;
    AM_MEDIA_TYPE* Out() { return &m_Type; }
    const AM_MEDIA_TYPE& Get() const { return m_Type; }

private:
    AM_MEDIA_TYPE m_Type = {};
};

}  // namespace

Worker::Worker(std::function<void()> body)
    : m_Thread([this, body = std::move(body)] {
          m_ThreadId = GetCurrentThreadId();
          body();
          m_Done = true;
      }) {
    // The id is what the dialog checks compare against; have it before returning.
    while (m_ThreadId.load() == 0) Sleep(1);
}

// Starts a thread that sleeps until the destructor disarms it or the time is up. The label is
// copied into a string, so the caller's text need not outlive the constructor.
Watchdog::Watchdog(const char* what, DWORD seconds)
    : m_Thread([this, label = std::string(what), seconds] {
          std::unique_lock<std::mutex> hold(m_Lock);
          // The predicate covers spurious wake-ups and a destructor that ran before this wait
          // began: in that case m_Disarmed is already true and the wait returns at once. False
          // means the time passed while still armed.
          if (!m_Wake.wait_for(hold, std::chrono::seconds(seconds), [this] { return m_Disarmed; })) {
              std::fprintf(stderr, "watchdog: '%s' did not finish within %lu s; ending the test program\n",
                           label.c_str(), static_cast<unsigned long>(seconds));
              std::fflush(stderr);
              TerminateProcess(GetCurrentProcess(), 3);
          }
      }) {}

Watchdog::~Watchdog() {
    {
        // The flag changes under the lock, so the thread cannot test it and then fall asleep past
        // the notification. The join below keeps the lock and the condition alive until the thread
        // has finished with them.
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Disarmed = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

ComPtr<IBaseFilter> CreateFromDeviceEnumerator() {
    ComPtr<IBaseFilter> filter;
    ComPtr<ICreateDevEnum> enumerator;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                enumerator.ReleaseAndGetVoidAddress()))) {
        return filter;
    }
    ComPtr<IEnumMoniker> monikers;
    // An empty category answers S_FALSE, which is a success code, and gives no enumerator.
    // Comparing with S_OK catches that case as well as real failures.
    if (enumerator->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.ReleaseAndGetAddressOf(), 0) != S_OK) {
        return filter;
    }
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress()))) continue;
        support::Variant name;
        name.value.vt = VT_BSTR;
        if (FAILED(bag->Read(L"FriendlyName", &name.value, nullptr)) || name.value.vt != VT_BSTR ||
            !name.value.bstrVal || std::wstring(name.value.bstrVal) != FriendlyName()) {
            continue;
        }
        // Only the first device with the right name is tried. If binding fails the pointer stays
        // null, the same answer as for a device that was not found, so callers test the pointer.
        moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress());
        break;
    }
    return filter;
}

STDMETHODIMP SampleRecorder::SampleCB(double, IMediaSample* sample) {
    if (!sample) return S_OK;
    LONGLONG none = 0;
    // The exchange succeeds only while the tick is still 0, so the first sample after construction
    // or Reset sets it and later ones leave it alone.
    m_FirstTick.compare_exchange_strong(none, static_cast<LONGLONG>(GetTickCount64()));
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        // Only the first m_Keep samples are recorded, but the count below goes on rising. With
        // room for 10, the 25th sample makes Count 25 while Records still holds 10.
        if (m_Records.size() < m_Keep) {
            SampleRecord record;
            record.timeResult = sample->GetTime(&record.start, &record.end);
            record.syncPoint = sample->IsSyncPoint() == S_OK;
            record.actualLength = sample->GetActualDataLength();
            BYTE* pixels = nullptr;
            const long wanted = static_cast<long>(m_Width) * m_Height * 3;
            // Three bytes a pixel: 640 x 480 needs 921600 bytes. If the buffer is smaller or no
            // frame size has been set, the counters stay empty, which MovingFramesProblem reports
            // as a sample that could not be read.
            if (SUCCEEDED(sample->GetPointer(&pixels)) && pixels && m_Width > 0 && sample->GetSize() >= wanted) {
                record.counters = ProbeCounters(pixels, m_Width, m_Height, m_Vantorel);
            }
            m_Records.push_back(std::move(record));
        }
        // Counted under the lock although the counter can be read without it: a waiter in WaitFor
        // then cannot check the old value and miss the notification that follows.
        ++m_Count;
    }
    m_Arrived.notify_all();
    return S_OK;
}

// Counts from the last Reset, not from this call: if n samples have already come it returns true
// at once. False means the time ran out.
bool SampleRecorder::WaitFor(long n, DWORD milliseconds) {
    std::unique_lock<std::mutex> hold(m_Lock);
    return m_Arrived.wait_for(hold, std::chrono::milliseconds(milliseconds), [&] { return m_Count.load() >= n; });
}

std::vector<SampleRecord> SampleRecorder::Records() {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Records;
}

void SampleRecorder::Reset() {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Records.clear();
    m_Count = 0;
    m_FirstTick = 0;
}

std::vector<int> ProbeCounters(const BYTE* pixels, int width, int height) {
    return ProbeCounters(pixels, width, height, support::TestedDeliverable().vantorel);
}

// Reads nine marks, three rows by three columns, spread over the picture. A frame written in one
// piece gives nine equal counters, while a mixture of two frames shows different ones.
std::vector<int> ProbeCounters(const BYTE* pixels, int width, int height, bool vantorel) {
    constexpr int kMarkWidth = 44;
    constexpr int kRowStep = 16;
    constexpr int kColumnStep = 256;
    std::vector<int> counters;
    if (width < kMarkWidth || height < 1) return counters;
    // The last column is the last multiple of 256 where a 44 pixel mark still fits. For width 640:
    // (640 - 44) / 256 = 2, so it is 512 and the middle one is 256. For width 320 the columns are
    // 0, 0 and 256; reading one twice does no harm.
    const int lastColumn = (width - kMarkWidth) / kColumnStep * kColumnStep;
    const int columns[] = {0, lastColumn / 2 / kColumnStep * kColumnStep, lastColumn};
    // Rows are rounded down to multiples of 16: a height of 480 gives 0, 240 and 464.
    const int rows[] = {0, height / 2 / kRowStep * kRowStep, (height - 1) / kRowStep * kRowStep};
    // Each camera simulator reads back the marks of its own picture.
    const auto counterAt = vantorel ? QuillonSim_FrameCounterAt : PraxoSim_FrameCounterAt;
    for (int y : rows) {
        for (int x : columns) counters.push_back(counterAt(pixels, width, height, x, y));
    }
    return counters;
}

// Returns a default FrameSize when the grabber is null, has no connection type or carries another
// format block. The format type and length are checked before the block is read as a
// VIDEOINFOHEADER.
FrameSize ConnectedFrameSize(ISampleGrabber* grabber) {
    FrameSize size;
    OwnedMediaType mt;
    if (!grabber || FAILED(grabber->GetConnectedMediaType(mt.Out()))) return size;
    if (mt.Get().formattype != FORMAT_VideoInfo || mt.Get().cbFormat < sizeof(VIDEOINFOHEADER)) return size;
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.Get().pbFormat);
    size.width = vih->bmiHeader.biWidth;
    size.height = vih->bmiHeader.biHeight;
    return size;
}

HRESULT CaptureGraph::Create() {
    HRESULT hr = CreateEmpty();
    if (FAILED(hr)) return hr;
    ComPtr<IBaseFilter> filter = CreateFromDeviceEnumerator();
    if (!filter) return E_NOINTERFACE;
    return AddFilter(filter);
}

// The order matters: the builder must be given the graph before it can find or render pins in it.
// On failure the members made so far stay set, so callers have to look at the result.
HRESULT CaptureGraph::CreateEmpty() {
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  graph.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                          builder.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    hr = builder->SetFiltergraph(graph.Get());
    if (FAILED(hr)) return hr;
    return graph->QueryInterface(IID_IMediaControl, control.ReleaseAndGetVoidAddress());
}

HRESULT CaptureGraph::AddFilter(const ComPtr<IBaseFilter>& filter) {
    // Kept because RenderPin and FindPin look for their pins on this filter. CreateEmpty must have
    // succeeded before, as the graph is used without a check.
    source = filter;
    return graph->AddFilter(source.Get(), FriendlyName());
}

HRESULT CaptureGraph::RenderPin(const GUID& category, SampleRecorder* recorder) {
    ComPtr<IBaseFilter> grabberFilter;
    HRESULT hr = CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  grabberFilter.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    ComPtr<ISampleGrabber> grabber;
    hr = grabberFilter.As(&grabber);
    if (FAILED(hr)) return hr;
    // Set before connecting, so the grabber accepts only RGB24; the recorder counts on three bytes
    // a pixel.
    AM_MEDIA_TYPE wanted = {};
    wanted.majortype = MEDIATYPE_Video;
    wanted.subtype = MEDIASUBTYPE_RGB24;
    grabber->SetMediaType(&wanted);
    grabber->SetBufferSamples(FALSE);
    // Method 0 selects SampleCB, which gets the sample object with its times and flags; method 1
    // would hand over only a buffer.
    grabber->SetCallback(recorder, 0);
    ComPtr<IBaseFilter> renderer;
    hr = CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          renderer.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    const bool capture = category == PIN_CATEGORY_CAPTURE;
    hr = graph->AddFilter(grabberFilter.Get(), capture ? L"capture grabber" : L"preview grabber");
    if (FAILED(hr)) return hr;
    hr = graph->AddFilter(renderer.Get(), capture ? L"capture renderer" : L"preview renderer");
    if (FAILED(hr)) return hr;
    hr = builder->RenderStream(&category, &MEDIATYPE_Video, source.Get(), grabberFilter.Get(), renderer.Get());
    if (FAILED(hr)) return hr;
    // The size is known only once the pins are connected. It has to reach the recorder before the
    // graph runs, or the first samples would be stored without counters.
    FrameSize size = ConnectedFrameSize(grabber.Get());
    if (recorder) recorder->SetFrameSize(size.width, size.height);
    (capture ? captureGrabber : previewGrabber) = grabber;
    return hr;
}

// Without a reference clock the renderers do not hold samples until their time stamps are due, so
// samples arrive at the pace of the source. The tests call it after rendering and before Run.
HRESULT CaptureGraph::DropClock() {
    ComPtr<IMediaFilter> filter;
    HRESULT hr = graph.As(&filter);
    return SUCCEEDED(hr) ? filter->SetSyncSource(nullptr) : hr;
}

IPin* CaptureGraph::FindPin(const GUID& category) {
    // The member keeps the reference, so the caller gets a borrowed pointer that lasts until the
    // next FindPin call or the end of the graph object. It must not be released, and it is null if
    // no pin matched.
    m_FoundPin.Reset();
    builder->FindPin(source.Get(), PINDIR_OUTPUT, &category, nullptr, FALSE, 0, m_FoundPin.ReleaseAndGetAddressOf());
    return m_FoundPin.Get();
}

// Gives one number for each sample whose counters all agree and are not negative. Nine times 7
// gives 7; a sample mixing 7 and 8, or one with -1, is left out, so the result can be shorter than
// the records.
std::vector<int> WholeFrameCounters(const std::vector<SampleRecord>& records) {
    std::vector<int> counters;
    for (const SampleRecord& r : records) {
        if (r.counters.empty() || r.counters[0] < 0) continue;
        bool whole = true;
        for (int c : r.counters) whole = whole && c == r.counters[0];
        if (whole) counters.push_back(r.counters[0]);
    }
    return counters;
}

// Returns an empty string when the picture moves as it should, otherwise the first problem found.
// Samples without any mark are accepted only at the start, before the first camera frame.
std::string MovingFramesProblem(const std::vector<SampleRecord>& records) {
    if (records.empty()) return "no sample was recorded";
    size_t leading = 0;
    while (leading < records.size()) {
        bool none = true;
        for (int c : records[leading].counters) none = none && c < 0;
        // A record with no counters at all ends the skipping, so the loop below reports it as
        // unreadable instead of passing it over as a sample without a frame.
        if (!none || records[leading].counters.empty()) break;
        ++leading;
    }
    int previous = -1;
    for (size_t i = leading; i < records.size(); ++i) {
        const SampleRecord& r = records[i];
        std::string counters;
        for (int c : r.counters) counters += std::to_string(c) + " ";
        if (r.counters.empty()) return "sample " + std::to_string(i) + " could not be read";
        bool whole = r.counters[0] >= 0;
        for (int c : r.counters) whole = whole && c == r.counters[0];
        if (!whole) return "sample " + std::to_string(i) + " holds no whole frame, counters: " + counters;
        // Equal counters are allowed, as a pin may repeat a frame: 4, 4, 5 passes, while 5, 4
        // fails here and 4, 4, 4 fails at the end as a picture that stood still.
        if (r.counters[0] < previous) return "sample " + std::to_string(i) + " is older than the one before";
        previous = r.counters[0];
    }
    const std::vector<int> whole = WholeFrameCounters(records);
    if (whole.size() < 2) return "fewer than two samples carried a camera frame";
    if (whole.back() <= whole.front())
        return "the picture stood still at frame " + std::to_string(whole.front()) + " for " +
               std::to_string(whole.size()) + " samples";
    return std::string();
}

// The structure itself goes back through CoTaskMemFree, so it must come from CoTaskMemAlloc, as
// those from GetFormat and GetStreamCaps do. Null is accepted, so a holder that was never filled
// can call this too.
void DeleteMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return;
    if (type->cbFormat && type->pbFormat) CoTaskMemFree(type->pbFormat);
    if (type->pUnk) type->pUnk->Release();
    CoTaskMemFree(type);
}

FrameSize VideoSize(const AM_MEDIA_TYPE& type) {
    FrameSize size;
    if (type.formattype != FORMAT_VideoInfo || type.cbFormat < sizeof(VIDEOINFOHEADER) || !type.pbFormat) return size;
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    size.width = vih->bmiHeader.biWidth;
    size.height = vih->bmiHeader.biHeight;
    return size;
}

REFERENCE_TIME FrameInterval(const AM_MEDIA_TYPE& type) {
    if (type.formattype != FORMAT_VideoInfo || type.cbFormat < sizeof(VIDEOINFOHEADER) || !type.pbFormat) return -1;
    return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
}

HRESULT AskForShortestInterval(IPin* pin) {
    ComPtr<IAMStreamConfig> config;
    if (!pin || FAILED(pin->QueryInterface(IID_IAMStreamConfig, config.ReleaseAndGetVoidAddress()))) return E_NOINTERFACE;
    AM_MEDIA_TYPE* current = nullptr;
    HRESULT hr = config->GetFormat(&current);
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    const FrameSize streaming = VideoSize(*current);
    DeleteMediaType(current);
    int count = 0, size = 0;
    if (FAILED(hr = config->GetNumberOfCapabilities(&count, &size))) return hr;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* caps = nullptr;
        VIDEO_STREAM_CONFIG_CAPS scc = {};
        if (config->GetStreamCaps(i, &caps, reinterpret_cast<BYTE*>(&scc)) != S_OK) continue;
        const FrameSize offered = VideoSize(*caps);
        if (offered.width == streaming.width && offered.height == streaming.height) {
            reinterpret_cast<VIDEOINFOHEADER*>(caps->pbFormat)->AvgTimePerFrame = scc.MinFrameInterval;
            hr = config->SetFormat(caps);
            DeleteMediaType(caps);
            return hr;
        }
        DeleteMediaType(caps);
    }
    return E_FAIL;
}

// Polls for about 5 s (100 times 50 ms) and returns null if the dialog has not become visible by
// then. A window that exists but is still hidden does not count.
HWND ShownPinDialog() {
    for (int i = 0; i < 100; ++i) {
        std::vector<HWND> found = WindowsTitled(L"Camera setting");
        if (!found.empty() && IsWindowVisible(found.front())) return found.front();
        Sleep(50);
    }
    return nullptr;
}

bool SetSharpening(HWND dialog, bool on, int position) {
    HWND box = support::FindControl(dialog, IDQ_SHARPEN_ON);
    HWND slider = support::FindControl(dialog, IDQ_SHARPEN);
    if (!box || !slider) return false;
    if (on) {
        SendMessageW(slider, TBM_SETPOS, TRUE, position);
        // TBM_SETPOS moves the slider without telling the dialog, so the message a user's drag
        // would end with is sent by hand.
        SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
    }
    // A click toggles the box, so it is sent only when the state differs from the wanted one. The
    // state is then read again, and the result says whether the click took effect.
    if ((SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != on) SendMessageW(box, BM_CLICK, 0, 0);
    return (SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED) == on;
}

// Threads that are ending may still be counted for a moment, so this allows about 5 s for the
// number to drop to the limit. It returns the last count even if that is still above, and the
// caller decides.
int SettledThreadCount(int notAbove) {
    int count = ProcessThreadCount();
    for (int i = 0; i < 50 && count > notAbove; ++i) {
        Sleep(100);
        count = ProcessThreadCount();
    }
    return count;
}

int ProcessThreadCount() {
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (snapshot.Get() == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry)) {
        // A thread snapshot covers the whole system whatever process id is passed, so the owner is
        // checked here.
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    }
    return count;
}

size_t ProcessPrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters)) {
        return 0;
    }
    // Wine leaves PrivateUsage at 0; its page-file figure is the same private commit.
    return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

void ClearSimulatorCallLog() {
    if (support::TestedDeliverable().vantorel)
        QuillonSim_ClearCallLog();
    else
        PraxoSim_ClearCallLog();
}

size_t CommittedPrivateBytes() {
    size_t total = 0;
    MEMORY_BASIC_INFORMATION region = {};
    const char* at = nullptr;
    while (VirtualQuery(at, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

int ProcessHandleCount() {
    // The system-wide table of class 16 (SystemHandleInformation): a count, then one
    // entry per handle naming its owner's process id.
    struct HandleEntry {
        ULONG ownerPid;
        BYTE objectType;
        BYTE flags;
        USHORT value;
        PVOID object;
        ULONG access;
    };
    struct HandleTable {
        ULONG count;
        HandleEntry entries[1];
    };
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    // Looked up at run time and only once. If ntdll does not export it, the function returns -1,
    // which callers must tell apart from a real count.
    static const Query query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return -1;
    constexpr ULONG kSystemHandleInformation = 16;
    constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
    std::vector<BYTE> buffer(64 * 1024);
    for (int attempt = 0; attempt < 16; ++attempt) {
        ULONG needed = 0;
        const LONG status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == kLengthMismatch) {
            // Other processes open handles meanwhile: ask for more than was needed.
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed + needed / 2));
            continue;
        }
        if (status < 0) return -1;
        const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
        // The loop below stops at the entries that fit in the buffer, even if the table's count
        // claims more. Measuring from the offset of entries allows for padding after the count in
        // a 64-bit build.
        const size_t room = (buffer.size() - offsetof(HandleTable, entries)) / sizeof(HandleEntry);
        const ULONG pid = GetCurrentProcessId();
        int count = 0;
        for (ULONG i = 0; i < table->count && i < room; ++i) {
            if (table->entries[i].ownerPid == pid) ++count;
        }
        return count;
    }
    return -1;
}

STDMETHODIMP FrameKeeper::SampleCB(double, IMediaSample* sample) {
    BYTE* pixels = nullptr;
    if (!sample || FAILED(sample->GetPointer(&pixels)) || !pixels) return S_OK;
    const long length = sample->GetActualDataLength();
    std::lock_guard<std::mutex> hold(m_Lock);
    // The bytes are copied because the sample's buffer goes back to its allocator for reuse after
    // delivery. A length of zero or less leaves an empty frame, which still counts as a sample.
    m_Last.assign(pixels, pixels + (length > 0 ? length : 0));
    ++m_Count;
    m_Arrived.notify_all();
    return S_OK;
}

long FrameKeeper::Count() {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Count;
}

// Pass a value read from Count earlier: with 5 it waits for the sixth sample. It returns the
// newest frame, which may already be a later one than the sixth; an empty result usually means the
// time ran out.
std::vector<BYTE> FrameKeeper::SampleAfter(long after, DWORD milliseconds) {
    std::unique_lock<std::mutex> hold(m_Lock);
    if (!m_Arrived.wait_for(hold, std::chrono::milliseconds(milliseconds), [&] { return m_Count > after; }))
        return {};
    return m_Last;
}

}  // namespace integration
