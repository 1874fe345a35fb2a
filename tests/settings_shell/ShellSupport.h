#pragma once
// What the page and dialog tests share: the deliverable registered in this test's own
// prefix, a fresh simulated camera per test, the real property frame on a thread of its
// own, and a user's hand on real controls.
#include <functional>
#include <string>
#include <thread>

#include <windows.h>
#include <ocidl.h>
#include <strmif.h>

#include "dshow/ComPtr.h"
#include "support/WindowSearch.h"

// One camera with every feature and known values; one-push white balance, so that the
// channel gains can be written.
extern const char* const kTestCamera;

// Forgets the camera, the configuration file and the settings file ("SetRes" off, so no
// "Setting" dialog comes up during format queries). Call while no filter exists.
void ResetCamera(const char* description = kTestCamera);

ComPtr<IBaseFilter> CreateFilter();
ComPtr<IPin> CapturePin(IBaseFilter* filter);

// Handles this thread's waiting messages.
void PumpMessages();

// Waits until done() holds, handling this thread's messages meanwhile (pages activated
// on this thread paint and notify only then). False when it never held.
bool WaitUntil(const std::function<bool()>& done);

using support::FindControl;
using support::TextOf;

// The user's hand, as the controls see it.
void Click(HWND button);                 // BM_CLICK
void MoveSlider(HWND trackbar, int position);  // TBM_SETPOS, then the trackbar's WM_HSCROLL
void Type(HWND edit, const char* text);  // clears it, then one WM_CHAR per character
void Choose(HWND combo, int index);      // CB_SETCURSEL, then CBN_SELCHANGE to its parent

// OleCreatePropertyFrame over one object with the pages it lists, on a thread of its
// own; the constructor returns once the frame window is up (Window() null if it never
// came). The destructor cancels a frame still open and joins.
class PropertyFrame {
public:
    PropertyFrame(IUnknown* object, const wchar_t* caption);
    ~PropertyFrame();
    PropertyFrame(const PropertyFrame&) = delete;
    PropertyFrame& operator=(const PropertyFrame&) = delete;

    HWND Window() const { return m_Window; }
    // Presses IDOK or IDCANCEL and waits until the frame has returned.
    HRESULT Close(int button);

private:
    std::thread m_Thread;
    HWND m_Window = nullptr;
    DWORD m_ThreadId = 0;
    HRESULT m_Result = E_PENDING;
    bool m_Closed = false;
};

// The folder named by SETTINGS_SHELL_SCREENSHOTS (with a trailing backslash), or empty
// when no screenshots are wanted.
std::string ScreenshotFolder();
// The screen's pixels under the window, as a 24-bit BMP file.
bool SaveScreenshot(HWND window, const std::string& path);

// An IPropertyPageSite of our own: counts the dirty reports the page sends.
class CountingSite : public IPropertyPageSite {
public:
    int dirty = 0;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OnStatusChange(DWORD flags) override;
    STDMETHODIMP GetLocaleID(LCID* locale) override;
    STDMETHODIMP GetPageContainer(IUnknown** container) override;
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }
};

// A visible top-level window of the test's own to activate pages in.
class HostWindow {
public:
    HostWindow();
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    HWND Get() const { return m_Window; }

private:
    HWND m_Window;
};

// What the pages of either deliverable are read and driven by.
int SliderPosition(HWND trackbar);
bool IsChecked(HWND button);
// Handles this thread's messages for a while: the pages' first paint and the grace after it.
void PumpFor(DWORD milliseconds);

// The per-user settings file holds exactly this text (the Windows profile layout), and no
// configuration record is saved: each test starts from settings of its own.
void WriteUserSettings(const std::string& text);

// Saves the window as `name` in ScreenshotFolder() once it has repainted; nothing when no
// screenshots are wanted.
void ScreenshotIfWanted(HWND window, const char* name);

// A page activated in a HostWindow with a CountingSite, both the test's own: Wine's frame
// neither reports dirty pages nor applies them. Deactivated and released on destruction.
class SitedPage {
public:
    // height: the page's height in pixels when the host gives it less than it asks; 0 for
    // the size it asks for.
    SitedPage(const CLSID& page, IUnknown* object, int height = 0);
    ~SitedPage();
    SitedPage(const SitedPage&) = delete;
    SitedPage& operator=(const SitedPage&) = delete;

    IPropertyPage* operator->() const { return m_Page.Get(); }
    explicit operator bool() const { return static_cast<bool>(m_Page); }
    HWND Control(int id) const { return FindControl(m_Host.Get(), id); }
    // Deactivates the page ahead of its destruction, as a frame that leaves it does.
    HRESULT Deactivate();

    CountingSite site;

private:
    HostWindow m_Host;
    ComPtr<IPropertyPage> m_Page;
    bool m_Active = false;
};
