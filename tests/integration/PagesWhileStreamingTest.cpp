// The filter's and the capture pin's property pages opened twice at once while both pins
// stream, as two settings windows of a host (or of two hosts' frames) have them: each set
// on a user-interface thread of its own, created through the pages' class ids, activated
// in a window there, used for a while and closed. Nothing may crash or hang, every page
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
// in a top-level window of this thread, used for a while, then closed as a frame closes.
void OpenSettingsWindow(const std::vector<IUnknown*>& objects, FrameOutcome* outcome) {
    support::ComApartment com(COINIT_APARTMENTTHREADED);
    HWND host = CreateWindowExW(0, L"STATIC", L"abuse settings window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900,
                                700, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!host) {
        outcome->problem = "no host window";
        return;
    }
    Site site;
    std::vector<ComPtr<IPropertyPage>> pages;
    int x = 0;
    for (IUnknown* object : objects) {
        for (const CLSID& id : PagesOf(object)) {
            ComPtr<IPropertyPage> page;
            HRESULT hr = CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                          page.ReleaseAndGetVoidAddress());
            if (FAILED(hr)) {
                outcome->problem = "a page's class could not be created";
                break;
            }
            PROPPAGEINFO info = {};
            info.cb = sizeof info;
            if (SUCCEEDED(page->GetPageInfo(&info))) {
                CoTaskMemFree(info.pszTitle);
                CoTaskMemFree(info.pszDocString);
                CoTaskMemFree(info.pszHelpFile);
            }
            IUnknown* objectRef = object;
            hr = page->SetPageSite(&site);
            if (SUCCEEDED(hr)) hr = page->SetObjects(1, &objectRef);
            RECT place = {x, 0, x + (info.size.cx > 0 ? info.size.cx : 300), info.size.cy > 0 ? info.size.cy : 300};
            if (SUCCEEDED(hr)) hr = page->Activate(host, &place, FALSE);
            if (SUCCEEDED(hr)) hr = page->Show(SW_SHOW);
            if (FAILED(hr)) {
                outcome->problem = "a page did not activate";
                break;
            }
            x = place.right;
            pages.push_back(page);
        }
    }
    outcome->pages = static_cast<int>(pages.size());
    Pump(kOpenMs);
    for (const ComPtr<IPropertyPage>& page : pages) {
        page->Show(SW_HIDE);
        if (FAILED(page->Deactivate()) && outcome->problem.empty()) outcome->problem = "a page did not deactivate";
        page->SetObjects(0, nullptr);
        page->SetPageSite(nullptr);
    }
    pages.clear();
    Pump(100);
    if (GetWindow(host, GW_CHILD) && outcome->problem.empty()) outcome->problem = "a page left its window behind";
    DestroyWindow(host);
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
            Worker a([&] { OpenSettingsWindow(objects, &first); });
            Worker b([&] { OpenSettingsWindow(objects, &second); });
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
