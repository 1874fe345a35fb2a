#pragma once
// Fixture pieces for the filter tests: an isolated world per test, the filter under test,
// a media sample and an allocator of our own, and a helper that answers dialogs.
// <string> before the kit's headers (see OutPushPin.h).
#include <string>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "dshow/ComPtr.h"
#include "dshow/MediaType.h"
#include "filter/com/CaptureFilter.h"
#include "filter/dialogs/HostedDialogSlot.h"
#include "filter/com/OutPushPin.h"
#include "support/DebugCapture.h"

// "cameras = 1" with one camera named "ABC" offering these resolutions ("640X480, ..."),
// `current` the one it starts in.
std::string OneCamera(const std::string& resolutions, int current);
extern const char* const kNoCamera;

// Declared by no mingw header, though the import library has them.
extern "C" const CLSID CLSID_SampleGrabber;
extern "C" const CLSID CLSID_NullRenderer;

// Every test starts from here: a fresh simulator, no configuration file, "SetRes" as
// given (the start-up dialog stays away with false), and the pins' module-wide values
// as at module load.
void ResetWorld(const std::string& description, bool setRes = false);
// ResetWorld as a member, so that it runs before the members declared after it.
struct World {
    explicit World(const std::string& description, bool setRes = false) { ResetWorld(description, setRes); }
};
// Writes the configuration file as if the engine had saved a record with this resolution.
void SaveResolution(int resolution);

// The filter as its class factory hands it out.
struct FilterUnderTest {
    explicit FilterUnderTest();
    ComPtr<IBaseFilter> filter;
    CaptureFilter* impl = nullptr;
    OutPushPin* Capture() const { return impl->OwnPin(0); }
    OutPushPin* Preview() const { return impl->OwnPin(1); }
};

// The video header of a type (the test's own types always carry one).
const VIDEOINFOHEADER& Header(const AM_MEDIA_TYPE& type);
// An RGB24 video type of this size, as a pin would offer it.
CMediaType VideoType(int width, int height);

// A media sample over a buffer of ours that records what the pin did to it.
class TestSample : public IMediaSample {
public:
    // capacity: what GetSize reports; the buffer has `slack` guard bytes beyond it.
    explicit TestSample(long capacity, long slack = 16);
    std::vector<BYTE> buffer;
    long capacity;
    bool hasTimes = false;
    bool timesCleared = false;
    REFERENCE_TIME start = 0, end = 0;
    BOOL syncPoint = FALSE;
    long actualLength = -1;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetPointer(BYTE** ppBuffer) override;
    STDMETHODIMP_(LONG) GetSize() override { return capacity; }
    STDMETHODIMP GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    STDMETHODIMP SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    STDMETHODIMP IsSyncPoint() override { return syncPoint ? S_OK : S_FALSE; }
    STDMETHODIMP SetSyncPoint(BOOL bIsSyncPoint) override;
    STDMETHODIMP IsPreroll() override { return S_FALSE; }
    STDMETHODIMP SetPreroll(BOOL) override { return S_OK; }
    STDMETHODIMP_(LONG) GetActualDataLength() override { return actualLength; }
    STDMETHODIMP SetActualDataLength(LONG length) override;
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE*) override { return S_OK; }
    STDMETHODIMP IsDiscontinuity() override { return S_FALSE; }
    STDMETHODIMP SetDiscontinuity(BOOL) override { return S_OK; }
    STDMETHODIMP GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
    STDMETHODIMP SetMediaTime(LONGLONG*, LONGLONG*) override { return S_OK; }
};

// An allocator that grants `shortfall` bytes less than asked, or fails with `failure`.
class TestAllocator : public IMemAllocator {
public:
    long shortfall = 0;
    HRESULT failure = S_OK;
    int setPropertiesCalls = 0;
    ALLOCATOR_PROPERTIES requested = {};

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    STDMETHODIMP Commit() override { return E_NOTIMPL; }
    STDMETHODIMP Decommit() override { return E_NOTIMPL; }
    STDMETHODIMP GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return E_NOTIMPL; }
};

// Watches for top-level windows with this caption on a thread of its own and hands each
// one (once) to `answer`, which must make it go away. Joined by the destructor.
class WindowAnswerer {
public:
    WindowAnswerer(const char* caption, std::function<void(HWND)> answer);
    ~WindowAnswerer();
    int Answered() const { return m_Answered; }

private:
    std::string m_Caption;
    std::function<void(HWND)> m_Answer;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Answered{0};
    std::thread m_Thread;
};

// Ends the test program, failed, when it is still alive after `ms`: for waits that would
// otherwise hang for ever and cannot be taken back. Joined by the destructor.
class Watchdog {
public:
    Watchdog(uint32_t ms, std::string what);
    ~Watchdog();

private:
    std::string m_What;
    HANDLE m_Done;
    std::thread m_Thread;
};

// Runs `body` on a thread of its own and waits up to `ms` for it. When it has not returned
// by then, `unstick` (which must make it return) runs, and the answer is false.
bool ReturnsWithin(uint32_t ms, const std::function<void()>& body, const std::function<void()>& unstick);

// A system filter as CoCreateInstance makes it.
ComPtr<IBaseFilter> CreateSystemFilter(REFCLSID clsid);
ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction);

// The texts of a window's static controls (a message box's message among them).
std::vector<std::string> StaticTexts(HWND window);
// Presses a dialog button the way a click does.
void Press(HWND dialog, int id);

using support::DebugCapture;
