// The filter's and the capture pin's property pages opened twice at once while both pins
// stream, as two settings windows of a host have them: each set created through the
// pages' class ids, activated in a window of its own on the host's user-interface thread,
// used for a while and closed. Nothing may crash or hang, every page
// window must go with its page, and the stream must go on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "GraphSupport.h"

namespace {

using namespace integration;

constexpr long kSamples = 5;
constexpr DWORD kOpenMs = 2000;
// Wine keeps a few service threads of its own that come and go.
constexpr int kThreadSlack = 3;

// A page site of the test's own; it lives on its thread's stack beyond every page it sites.
class Site : public IPropertyPageSite {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid != IID_IUnknown && riid != IID_IPropertyPageSite) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IPropertyPageSite*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OnStatusChange(DWORD) override { return S_OK; }
    STDMETHODIMP GetLocaleID(LCID* locale) override {
        if (!locale) return E_POINTER;
        *locale = GetUserDefaultLCID();
        return S_OK;
    }
    STDMETHODIMP GetPageContainer(IUnknown** container) override {
        if (container) *container = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }
};

void Pump(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    } while (GetTickCount() - start < milliseconds);
}

// The class ids an object's ISpecifyPropertyPages names.
std::vector<CLSID> PagesOf(IUnknown* object) {
    std::vector<CLSID> pages;
    ComPtr<ISpecifyPropertyPages> specify;
    if (FAILED(object->QueryInterface(IID_ISpecifyPropertyPages, specify.ReleaseAndGetVoidAddress()))) return pages;
    CAUUID ids = {};
    if (specify->GetPages(&ids) != S_OK) return pages;
    pages.assign(ids.pElems, ids.pElems + ids.cElems);
    CoTaskMemFree(ids.pElems);
    return pages;
}

// What one settings window saw; the test judges it on its own thread.
struct FrameOutcome {
    std::string problem;
    int pages = 0;
};

// A settings window: every page of every object created, sited and activated side by side
// in a top-level window of the calling thread; closed as a frame closes.
class SettingsWindow {
public:
    SettingsWindow(const std::vector<IUnknown*>& objects, FrameOutcome* outcome) : m_Outcome(outcome) {
        m_Host = CreateWindowExW(0, L"STATIC", L"abuse settings window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900,
                                 700, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!m_Host) {
            outcome->problem = "no host window";
            return;
        }
        int x = 0;
        for (IUnknown* object : objects) {
            for (const CLSID& id : PagesOf(object)) {
                ComPtr<IPropertyPage> page;
                HRESULT hr = CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                              page.ReleaseAndGetVoidAddress());
                if (FAILED(hr)) {
                    outcome->problem = "a page's class could not be created";
                    return;
                }
                PROPPAGEINFO info = {};
                info.cb = sizeof info;
                if (SUCCEEDED(page->GetPageInfo(&info))) {
                    CoTaskMemFree(info.pszTitle);
                    CoTaskMemFree(info.pszDocString);
                    CoTaskMemFree(info.pszHelpFile);
                }
                IUnknown* objectRef = object;
                hr = page->SetPageSite(&m_Site);
                if (SUCCEEDED(hr)) hr = page->SetObjects(1, &objectRef);
                RECT place = {x, 0, x + (info.size.cx > 0 ? info.size.cx : 300), info.size.cy > 0 ? info.size.cy : 300};
                if (SUCCEEDED(hr)) hr = page->Activate(m_Host, &place, FALSE);
                if (SUCCEEDED(hr)) hr = page->Show(SW_SHOW);
                if (FAILED(hr)) {
                    outcome->problem = "a page did not activate";
                    return;
                }
                x = place.right;
                m_Pages.push_back(page);
            }
        }
        outcome->pages = static_cast<int>(m_Pages.size());
    }
    ~SettingsWindow() { Close(); }
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    void Close() {
        if (!m_Host) return;
        for (const ComPtr<IPropertyPage>& page : m_Pages) {
            page->Show(SW_HIDE);
            if (FAILED(page->Deactivate()) && m_Outcome->problem.empty()) m_Outcome->problem = "a page did not deactivate";
            page->SetObjects(0, nullptr);
            page->SetPageSite(nullptr);
        }
        m_Pages.clear();
        Pump(100);
        if (GetWindow(m_Host, GW_CHILD) && m_Outcome->problem.empty()) m_Outcome->problem = "a page left its window behind";
        DestroyWindow(m_Host);
        m_Host = nullptr;
    }

private:
    FrameOutcome* m_Outcome;
    HWND m_Host = nullptr;
    Site m_Site;  // outlives every page it sites
    std::vector<ComPtr<IPropertyPage>> m_Pages;
};

// Two settings windows open at once on one user-interface thread of the host, used for a
// while, then closed. (Two such threads laying out edit text in the same font at the same
// moment corrupt Wine 8's shared text-layout cache, which hangs or crashes a program that
// has none of our code in it; on one thread the two windows still share every page object,
// module value and camera call that two threads would.)
void OpenTwoSettingsWindows(const std::vector<IUnknown*>& objects, FrameOutcome* first, FrameOutcome* second) {
    support::ComApartment com(COINIT_APARTMENTTHREADED);
    SettingsWindow a(objects, first);
    SettingsWindow b(objects, second);
    Pump(kOpenMs);
    a.Close();
    b.Close();
}

class PagesWhileStreaming : public RegisteredDeliverable<> {};

TEST_F(PagesWhileStreaming, TwoSettingsWindowsAtOnceOpenAndCloseWhileBothPinsStream) {
    Watchdog watchdog("two settings windows while streaming", 120);
    SampleRecorder capture, preview;
    CaptureGraph g;
    ASSERT_EQ(g.Create(), S_OK) << "filter not found through the device enumerator";
    ASSERT_TRUE(SUCCEEDED(g.RenderPin(PIN_CATEGORY_CAPTURE, &capture)));
    ASSERT_TRUE(SUCCEEDED(g.RenderPin(PIN_CATEGORY_PREVIEW, &preview)));
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    ASSERT_TRUE(capture.WaitFor(kSamples, 20000) && preview.WaitFor(kSamples, 20000))
        << "before the pages: capture " << capture.Count() << ", preview " << preview.Count();
    const int threadsBefore = SettledThreadCount(0);

    const std::vector<IUnknown*> objects = {g.source.Get(), g.FindPin(PIN_CATEGORY_CAPTURE)};
    ComPtr<IPin> keepCapturePin(static_cast<IPin*>(objects[1]));
    for (int round = 0; round < 2; ++round) {
        FrameOutcome first, second;
        const long captureBefore = capture.Count(), previewBefore = preview.Count();
        {
            Worker ui([&] { OpenTwoSettingsWindows(objects, &first, &second); });
        }
        for (const FrameOutcome* o : {&first, &second}) {
            EXPECT_TRUE(o->problem.empty()) << "round " << round << ": " << o->problem;
            // The camera settings page on the filter, the format page on the capture pin.
            EXPECT_EQ(o->pages, 2) << "round " << round;
        }
        EXPECT_GT(capture.Count(), captureBefore) << "round " << round << ": the capture pin stood still";
        EXPECT_GT(preview.Count(), previewBefore) << "round " << round << ": the preview pin stood still";
    }

    capture.Reset();
    preview.Reset();
    EXPECT_TRUE(capture.WaitFor(kSamples, 20000) && preview.WaitFor(kSamples, 20000))
        << "after the pages: capture " << capture.Count() << ", preview " << preview.Count();
    EXPECT_TRUE(SUCCEEDED(g.control->Stop()));
    OAFilterState state = State_Running;
    EXPECT_EQ(g.control->GetState(10000, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    // The pages' own threads, if any, end with them; the streaming threads with Stop.
    const int threadsAfter = SettledThreadCount(threadsBefore + kThreadSlack);
    EXPECT_LE(threadsAfter, threadsBefore + kThreadSlack) << "threads while streaming " << threadsBefore << ", after " << threadsAfter;
}

}  // namespace
