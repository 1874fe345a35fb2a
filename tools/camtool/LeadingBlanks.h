#pragma once
// The capture pin sends samples of zeros until the camera's first picture arrives. A single
// grabbed frame should show the picture, so grab passes over those, but only for so long: a
// camera that really sees black must still give a frame.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace camtool {

inline bool AllZero(const uint8_t* data, size_t size) {
    return std::all_of(data, data + size, [](uint8_t b) { return b == 0; });
}

class LeadingBlanks {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Patience runs from the first sample, not from Run: a slow start is not the camera's fault.
    explicit LeadingBlanks(std::chrono::steady_clock::duration patience) : m_Patience(patience) {}

    bool Skip(const uint8_t* data, size_t size, TimePoint arrived) {
        if (!m_Started) {
            m_Started = true;
            m_First = arrived;
        }
        if (arrived - m_First >= m_Patience || !AllZero(data, size))
            return false;
        ++m_Skipped;
        return true;
    }
    uint32_t Skipped() const { return m_Skipped; }

private:
    std::chrono::steady_clock::duration m_Patience;
    bool m_Started = false;
    TimePoint m_First{};
    uint32_t m_Skipped = 0;
};

} // namespace camtool
