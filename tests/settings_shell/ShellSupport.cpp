/*
 * Gives the tests in this folder a simulated camera with known settings, real filter and page
 * objects created through COM, and helpers that drive real controls by window messages. A global
 * test environment starts COM and registers the deliverable before the tests run, since creating
 * the filter or a page goes through its class id. Pages then run either in the system's property
 * frame on a second thread or in a window and site owned by the test. Waiting goes through one
 * polling loop that keeps dispatching the calling thread's messages, because windows on that
 * thread cannot paint or notify otherwise.
 */
#include "ShellSupport.h"

#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <type_traits>
#include <vector>

#include <objbase.h>
#include <olectl.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "filter/com/ClassIds.h"
#include "praxo/praxo_sim.h"
#include "support/Com.h"
#include "support/Deliverable.h"
#include "support/ModuleFiles.h"
#include "support/UserSettings.h"

// Tests hard-code these values, so change both together. The order of the resolutions matters:
// index 2 is 1280X720, which the format page test selects and expects back from the pin. An
// exposure of 20 in steps of 0.1 is the slider position 200.
const char* const kTestCamera =
    "cameras = 1\n"
    "[camera]\n"
    "name = NX7-CAM.0012345\n"
    "product = 0x1234\n"
    "resolutions = 2592X1944, 1920X1080, 1280X720, 640X480\n"
    "resolution = 0\n"
    "speeds = High, Normal\n"
    "auto_exposure = yes\n"
    "white_balance = onepush\n"
    "flat_field = yes\n"
    "monochrome = yes\n"
    "gain = 1 16 0.1 1\n"
    "exposure = 0.1 1000 0.1 20\n"
    "gamma = 10 300 1 100\n"
    "contrast = 0 200 1 100\n"
    "channel_gain = 1 255 1 64\n"
    "saturation = 0 200 1 100\n";

namespace {

// Upper limit of one WaitUntil call. It also caps PumpFor, which is built on that loop: a request
// for 20000 ms would end after about 15000.
constexpr DWORD kPatienceMs = 15000;

// COM for the test thread, and the deliverable registered in this prefix so that the
// property frame finds the pages by their class ids, as any host does.
class ShellEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_Com = std::make_unique<support::ComApartment>(COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(m_Com->Ok());
        ASSERT_EQ(support::RegisterDeliverable(), S_OK);
    }
    // COM loaded the module for the pages' class ids; it unloads it itself.
    void TearDown() override { m_Com.reset(); }

private:
    std::unique_ptr<support::ComApartment> m_Com;
};

// Initialising this global registers the environment before RUN_ALL_TESTS is called. GoogleTest
// owns the object and deletes it, so nothing here may.
const auto* const g_Environment = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);


struct FrameSearch {
    HWND window;
};

// Takes the first visible window with a caption style; returning FALSE ends the enumeration there.
// With no match the caller's window stays null, which tells the polling constructor to try again.
BOOL CALLBACK MatchFrame(HWND window, LPARAM data) {
    if (!IsWindowVisible(window) || !(GetWindowLongW(window, GWL_STYLE) & WS_CAPTION)) return TRUE;
    reinterpret_cast<FrameSearch*>(data)->window = window;
    return FALSE;
}

}  // namespace

void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The log is cleared after the reset, so a test starts with an empty one. A failed ASSERT leaves
// only this function: the failure is recorded, but the calling test carries on.
void ResetCamera(const char* description) {
    PraxoSim_SetFault(nullptr, 0, 0, 0);
    ASSERT_EQ(PraxoSim_Reset(description), 1);
    PraxoSim_ClearCallLog();
    support::PrepareSettings(0);
}

// EXPECT is used because ASSERT cannot leave a function that returns a value. On failure the
// pointer comes back null, so callers check it before use.
ComPtr<IBaseFilter> CreateFilter() {
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(CoCreateInstance(CLSID_CaptureFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               filter.ReleaseAndGetVoidAddress()),
              S_OK);
    return filter;
}

ComPtr<IPin> CapturePin(IBaseFilter* filter) {
    ComPtr<IPin> pin;
    if (filter) filter->FindPin(L"~Capture", pin.ReleaseAndGetAddressOf());
    return pin;
}

bool WaitUntil(const std::function<bool()>& done) {
    const DWORD start = GetTickCount();
    for (;;) {
        PumpMessages();
        if (done()) return true;
        // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFF00 to
        // 0x00000100 gives 0x200, or 512 ms. The condition is tested before the time, so it is
        // checked at least once.
        if (GetTickCount() - start > kPatienceMs) return false;
        Sleep(10);
    }
}

// Sent rather than posted, so the parent has handled the resulting BN_CLICKED by the time this
// returns.
void Click(HWND button) { SendMessageA(button, BM_CLICK, 0, 0); }

void MoveSlider(HWND trackbar, int position) {
    SendMessageA(trackbar, TBM_SETPOS, TRUE, position);
    // TBM_SETPOS moves the thumb without telling the parent, so the notifications of a drag are
    // sent by hand. The position travels in the high word, which limits it to 16 bits.
    SendMessageA(GetParent(trackbar), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
                 reinterpret_cast<LPARAM>(trackbar));
    SendMessageA(GetParent(trackbar), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(trackbar));
}

void Type(HWND edit, const char* text) {
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    for (const char* c = text; *c; ++c) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(*c), 0);
}

void Choose(HWND combo, int index) {
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL does not notify the parent, so without this message the page would never learn
    // of the choice.
    SendMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
}

PropertyFrame::PropertyFrame(IUnknown* object, const wchar_t* caption) {
    std::promise<DWORD> up;
    std::future<DWORD> threadId = up.get_future();
    ComPtr<IUnknown> target(object);
    std::wstring title(caption);
    // The thread holds its own reference to the object and its own copy of the title, as it
    // outlives the constructor. Only the promise is captured by reference, and the constructor
    // waits for its value below.
    m_Thread = std::thread([this, target, title, &up] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        CAUUID pages = {0, nullptr};
        ComPtr<ISpecifyPropertyPages> specify;
        if (SUCCEEDED(target->QueryInterface(IID_ISpecifyPropertyPages, specify.ReleaseAndGetVoidAddress())))
            specify->GetPages(&pages);
        // Published before the frame is created, because OleCreatePropertyFrame is modal and
        // returns only once the frame closes. The constructor needs the id to look for the window
        // meanwhile.
        up.set_value(GetCurrentThreadId());
        IUnknown* objects[] = {target.Get()};
        m_Result = OleCreatePropertyFrame(nullptr, 0, 0, title.c_str(), 1, objects, pages.cElems, pages.pElems,
                                          LOCALE_USER_DEFAULT, 0, nullptr);
        CoTaskMemFree(pages.pElems);
        CoUninitialize();
    });
    m_ThreadId = threadId.get();
    WaitUntil([this] {
        FrameSearch search = {nullptr};
        EnumThreadWindows(m_ThreadId, MatchFrame, reinterpret_cast<LPARAM>(&search));
        m_Window = search.window;
        return m_Window != nullptr;
    });
}

HRESULT PropertyFrame::Close(int button) {
    if (!m_Closed) {
        m_Closed = true;
        // Posted, so the frame's own message loop picks it up. The result is read after the join,
        // when the thread has finished writing it; a second call ignores its button and returns
        // the stored result.
        if (m_Window) PostMessageA(m_Window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        if (m_Thread.joinable()) m_Thread.join();
    }
    return m_Result;
}

PropertyFrame::~PropertyFrame() { Close(IDCANCEL); }

std::string ScreenshotFolder() {
    const char* folder = std::getenv("SETTINGS_SHELL_SCREENSHOTS");
    if (!folder || !*folder) return "";
    std::string text(folder);
    if (text.back() != '\\' && text.back() != '/') text += '\\';
    return text;
}

bool SaveScreenshot(HWND window, const std::string& path) {
    RECT r = {};
    if (!GetWindowRect(window, &r)) return false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    auto releaseScreen = [](HDC dc) { ReleaseDC(nullptr, dc); };
    // The three handles are released in reverse order of declaration: bitmap, memory DC, screen
    // DC.
    std::unique_ptr<std::remove_pointer_t<HDC>, decltype(releaseScreen)> screen(GetDC(nullptr), releaseScreen);
    std::unique_ptr<std::remove_pointer_t<HDC>, decltype(&DeleteDC)> memory(CreateCompatibleDC(screen.get()), &DeleteDC);
    auto deleteBitmap = [](HBITMAP b) { DeleteObject(b); };
    std::unique_ptr<std::remove_pointer_t<HBITMAP>, decltype(deleteBitmap)> bitmap(
        CreateCompatibleBitmap(screen.get(), width, height), deleteBitmap);
    if (!screen || !memory || !bitmap) return false;
    HGDIOBJ old = SelectObject(memory.get(), bitmap.get());
    BitBlt(memory.get(), 0, 0, width, height, screen.get(), r.left, r.top, SRCCOPY);
    // GetDIBits requires that the bitmap not be selected into a device context, so the old one
    // goes back first.
    SelectObject(memory.get(), old);

    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // BMP rows are padded to a multiple of four bytes: a width of 521 needs 1563 bytes and gets
    // 1564.
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    header.biSizeImage = stride * static_cast<DWORD>(height);
    std::vector<BYTE> pixels(header.biSizeImage);
    const int rows = GetDIBits(memory.get(), bitmap.get(), 0, static_cast<UINT>(height), pixels.data(),
                               reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    if (rows != height) return false;

    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    // Pixels follow the two headers directly, at 14 + 40 = 54, since a 24-bit image has no colour
    // table.
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + header.biSizeImage;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return static_cast<bool>(out);
}

STDMETHODIMP CountingSite::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // No reference is counted: AddRef and Release return constants, and the site lives exactly as
    // long as the object that contains it.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyPageSite)) {
        *ppv = static_cast<IPropertyPageSite*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CountingSite::OnStatusChange(DWORD flags) {
    if (flags & PROPPAGESTATUS_DIRTY) ++dirty;
    return S_OK;
}

STDMETHODIMP CountingSite::GetLocaleID(LCID* locale) {
    if (!locale) return E_POINTER;
    *locale = LOCALE_USER_DEFAULT;
    return S_OK;
}

STDMETHODIMP CountingSite::GetPageContainer(IUnknown** container) {
    if (container) *container = nullptr;
    return E_NOTIMPL;
}

HostWindow::HostWindow()
    : m_Window(CreateWindowExW(0, L"STATIC", L"page host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 520, 960, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr)) {}

HostWindow::~HostWindow() {
    if (m_Window) DestroyWindow(m_Window);
}

int SliderPosition(HWND trackbar) { return static_cast<int>(SendMessageA(trackbar, TBM_GETPOS, 0, 0)); }

bool IsChecked(HWND button) { return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void PumpFor(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    WaitUntil([&] { return GetTickCount() - start >= milliseconds; });
}

void WriteUserSettings(const std::string& text) {
    const std::string ini = support::SettingsIniPath();
    // A new file rather than a rewritten one, so that the profile cache of this process
    // (the filter's reads among them) reloads it instead of keeping an earlier test's.
    DeleteFileA(ini.c_str());
    CreateDirectoryA(ini.substr(0, ini.find_last_of('\\')).c_str(), nullptr);
    // The temporary stream is flushed and closed at the end of this statement, before the saved
    // configuration is removed.
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
    support::RemoveSavedConfiguration();
}

void ScreenshotIfWanted(HWND window, const char* name) {
    const std::string folder = ScreenshotFolder();
    if (folder.empty()) return;
    // The window may belong to another thread: the update is sent there and painted
    // before RedrawWindow returns; what the system draws behind it gets a moment more.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpFor(300);
    EXPECT_TRUE(SaveScreenshot(window, folder + name)) << name;
}

SitedPage::SitedPage(const CLSID& page, IUnknown* object, int height) {
    EXPECT_EQ(CoCreateInstance(page, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                               m_Page.ReleaseAndGetVoidAddress()),
              S_OK);
    // Leaves the page null, which the bool operator reports to the test.
    if (!m_Page) return;
    EXPECT_EQ(m_Page->SetPageSite(&site), S_OK);
    IUnknown* objects[] = {object};
    EXPECT_EQ(m_Page->SetObjects(1, objects), S_OK);
    PROPPAGEINFO info = {};
    EXPECT_EQ(m_Page->GetPageInfo(&info), S_OK);
    // The strings in PROPPAGEINFO belong to the caller; CoTaskMemFree accepts null for those the
    // page left out.
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
    RECT area = {0, 0, info.size.cx, height ? height : info.size.cy};
    EXPECT_EQ(m_Page->Activate(m_Host.Get(), &area, FALSE), S_OK);
    m_Active = true;
    EXPECT_EQ(m_Page->Show(SW_SHOW), S_OK);
}

HRESULT SitedPage::Deactivate() {
    if (!m_Page || !m_Active) return S_FALSE;
    // Cleared first so that the destructor does not deactivate the page again after a test has
    // done so; a repeated call returns S_FALSE.
    m_Active = false;
    return m_Page->Deactivate();
}

SitedPage::~SitedPage() {
    if (!m_Page) return;
    Deactivate();
    m_Page->SetObjects(0, nullptr);
    // The page must let go of the site here, as the site's constant reference count cannot keep it
    // alive. The members then go in reverse order: page, host window, site.
    m_Page->SetPageSite(nullptr);
}
