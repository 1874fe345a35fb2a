/*
 * Turns frame intervals, byte counts and a recording's figures into the text camtool prints. The
 * free functions keep no state. ProgressPacer does: it remembers when Update last returned a line
 * and how long the console line was, so one object has to serve the whole of one output.
 */
#include "camtool/ReadableText.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace camtool {
namespace {

constexpr double kConsoleEvery = 0.25;
constexpr double kPlainEvery = 1.0;

std::string Printf(const char* format, double value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// One decimal unless that moves the rate by a hundredth or more.
std::string Rate(double fps) {
    // 29.97 rounds to 30.0, which is 0.03 off, so it gets two decimals; 5.000005 is off by far
    // less and prints as 5.0.
    const double oneDecimal = std::round(fps * 10) / 10;
    return Printf(std::fabs(oneDecimal - fps) >= 0.005 ? "%.2f" : "%.1f", fps);
}

} // namespace

std::string FpsText(int64_t interval) {
    if (interval <= 0)
        return "no rate";
    return Rate(1e7 / static_cast<double>(interval)) + " fps";
}

std::string FpsRangeText(int64_t minInterval, int64_t maxInterval) {
    if (minInterval <= 0 || maxInterval <= 0)
        return "no rate";
    if (minInterval > maxInterval)
        std::swap(minInterval, maxInterval);
    const std::string slowest = Rate(1e7 / static_cast<double>(maxInterval));
    const std::string fastest = Rate(1e7 / static_cast<double>(minInterval));
    // The rates are compared as text, so 333333 and 333334, which both read 30.0, give one rate
    // and not a range.
    return slowest == fastest ? fastest + " fps" : slowest + " to " + fastest + " fps";
}

std::string MegabytesText(uint64_t bytes) {
    return Printf("%.1f MB", static_cast<double>(bytes) / kBytesPerMegabyte);
}

std::optional<double> BytesPerSecond(uint64_t frameBytes, int64_t interval) {
    if (interval <= 0)
        return std::nullopt;
    return static_cast<double>(frameBytes + 8) * 1e7 / static_cast<double>(interval);
}

std::string ProgressLine(const ProgressFigures& f) {
    char text[160];
    std::snprintf(text, sizeof text, "%.1f/%.1f s, %llu frames kept, %.1f fps, %llu not kept, %s written", f.elapsed,
                  f.total, static_cast<unsigned long long>(f.kept), f.fps, static_cast<unsigned long long>(f.notKept),
                  MegabytesText(f.bytes).c_str());
    return text;
}

std::string ProgressPacer::Update(const ProgressFigures& f) {
    const double every = m_Console ? kConsoleEvery : kPlainEvery;
    // m_LastShown is empty on the first call, which therefore shows a line. On a console, calls at
    // 0.0, 0.1 and 0.3 s show the first and the third.
    if (m_LastShown && f.elapsed - *m_LastShown < every)
        return {};
    m_LastShown = f.elapsed;
    const std::string line = ProgressLine(f);
    return m_Console ? Redraw(line) : line + "\n";
}

std::string ProgressPacer::Finish(const ProgressFigures& f) {
    if (!m_Console)
        return {};
    return Redraw(ProgressLine(f)) + "\n";
}

std::string ProgressPacer::Redraw(const std::string& line) {
    std::string text = "\r" + line;
    // The carriage return writes over the old line, so a line of 70 characters after one of 72
    // needs two spaces to blank the rest.
    if (line.size() < m_Width)
        text.append(m_Width - line.size(), ' ');
    m_Width = line.size();
    return text;
}

} // namespace camtool
