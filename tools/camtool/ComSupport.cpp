/*
 * Turns Windows and DirectShow error codes into readable text, converts strings between UTF-8 and
 * UTF-16, and manages COM initialization and media type memory. An HrError builds its message
 * through HrText and SystemMessage, which asks the system's message table first and DirectShow
 * second. The media type helpers check the format block before reading it as a VIDEOINFOHEADER.
 */
#include "camtool/ComSupport.h"

#include <errors.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

namespace camtool {

namespace {

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string FromMessageTable(DWORD flags, HMODULE module, DWORD code) {
    // Frees the system-allocated text on every path, including when the conversion to UTF-8
    // throws; LocalFree accepts null.
    struct LocalText {
        wchar_t* text = nullptr;
        ~LocalText() { LocalFree(text); }
    } buffer;
    // With ALLOCATE_BUFFER the function writes a pointer through its buffer argument, hence the
    // cast of the pointer's address. IGNORE_INSERTS leaves placeholders such as %1 alone, since no
    // arguments are passed.
    const DWORD n = FormatMessageW(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, module,
                                   code, 0, reinterpret_cast<wchar_t*>(&buffer.text), 0, nullptr);
    return n && buffer.text ? Trimmed(Utf8(buffer.text)) : std::string();
}

std::string HrText(HRESULT hr) {
    const std::string message = SystemMessage(static_cast<DWORD>(hr));
    return message.empty() ? "HRESULT " + HexResult(hr) : message + " (HRESULT " + HexResult(hr) + ")";
}

} // namespace

HrError::HrError(const std::string& what, HRESULT hr)
    : std::runtime_error(what + " failed: " + HrText(hr)), m_Hr(hr) {}

std::string SystemMessage(DWORD code) {
    std::string text = FromMessageTable(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code);
    // DirectShow's own errors (VFW_E_...) are DirectShow's to word.
    if (text.empty() && HRESULT_FACILITY(code) == FACILITY_ITF) {
        wchar_t buffer[MAX_ERROR_TEXT_LEN] = {};
        if (AMGetErrorTextW(static_cast<HRESULT>(code), buffer, MAX_ERROR_TEXT_LEN)) {
            buffer[MAX_ERROR_TEXT_LEN - 1] = L'\0';
            text = Trimmed(Utf8(buffer));
        }
        // Some runtimes answer an unknown code with the code itself, which is no reason.
        char digits[16];
        // Eight lower-case hex digits are searched for in a lower-cased copy, so "0x8004021F" in
        // the text matches code 0x8004021F whatever its case. The text is then cleared, and
        // callers fall back to printing the number.
        std::snprintf(digits, sizeof digits, "%08lx", static_cast<unsigned long>(code));
        std::string lower = text;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find(digits) != std::string::npos)
            text.clear();
    }
    return text;
}

std::string FileFailure(const std::string& what, DWORD code) {
    // A code of 0 means no reason is known, so what is returned alone.
    const std::string message = code ? SystemMessage(code) : std::string();
    if (!message.empty())
        return what + ": " + message;
    return code ? what + " (error " + std::to_string(code) + ")" : what;
}

std::string HexResult(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

std::string Utf8(const wchar_t* text) {
    if (!text || !*text)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The length -1 makes the size include the terminator, so 1 means no characters and 0 means
    // failure; both give an empty string.
    if (size <= 1)
        return {};
    std::vector<char> out(size);
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return std::string(out.data());
}

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (size <= 1)
        return {};
    std::vector<wchar_t> out(size);
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), size);
    return std::wstring(out.data());
}

ComApartment::ComApartment() {
    // If this throws, the destructor does not run, so CoUninitialize is only called after a
    // successful initialization. S_FALSE, for a thread already initialized, passes Check and still
    // needs that call.
    Check(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "CoInitializeEx");
}

ComApartment::~ComApartment() { CoUninitialize(); }

void FreeMediaTypeFields(AM_MEDIA_TYPE& mt) {
    if (mt.cbFormat && mt.pbFormat)
        CoTaskMemFree(mt.pbFormat);
    // Fields are cleared after release, so a second call on the same type does nothing.
    mt.cbFormat = 0;
    mt.pbFormat = nullptr;
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

const BITMAPINFOHEADER* VideoBitmapHeader(const AM_MEDIA_TYPE& mt) {
    if (mt.formattype != FORMAT_VideoInfo || !mt.pbFormat || mt.cbFormat < sizeof(VIDEOINFOHEADER))
        return nullptr;
    // The result points into mt's own format block and is valid only as long as that block.
    return &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
}

REFERENCE_TIME VideoFrameInterval(const AM_MEDIA_TYPE& mt) {
    if (!VideoBitmapHeader(mt))
        return 0;
    // The interval is in 100 ns units, so 333,333 is about 30 frames per second.
    return reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->AvgTimePerFrame;
}

} // namespace camtool
