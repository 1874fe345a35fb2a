/*
 * Collects the debug texts sent to the platform's sink while the object lives; the mutex lets
 * other threads trace while a test reads.
 */
#include "support/DebugCapture.h"

#include "platform/Debug.h"

namespace support {

DebugCapture::DebugCapture() {
    platform::SetDebugSink([this](const char* text) {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_Texts.emplace_back(text);
    });
}

// The sink holds this object's address, so it goes before the members it writes to.
DebugCapture::~DebugCapture() { platform::SetDebugSink({}); }

std::vector<std::string> DebugCapture::Texts() {
    std::lock_guard<std::mutex> hold(m_Mutex);
    return m_Texts;
}

int DebugCapture::Count(const std::string& text) {
    int n = 0;
    for (const std::string& t : Texts()) n += t == text;
    return n;
}

}  // namespace support
