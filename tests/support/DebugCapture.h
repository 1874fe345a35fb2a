#pragma once
// Diagnostics all go through one trace function; this collects them while it lives.
#include <mutex>
#include <string>
#include <vector>

namespace support {

class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::vector<std::string> Texts();
    int Count(const std::string& text);

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Texts;
};

}  // namespace support
