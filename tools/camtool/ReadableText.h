#pragma once
// Figures as camtool prints them: frame rates, data rates and the recording's progress line.
// Plain C++, so the wording is tested natively.
#include <cstdint>
#include <optional>
#include <string>

namespace camtool {

// One megabyte is 1,000,000 bytes throughout camtool's output and options.
constexpr double kBytesPerMegabyte = 1e6;

// "5.0 fps" from a DirectShow frame interval in 100 ns units (1999998 -> "5.0 fps"); two
// decimals where one would hide the rate ("29.97 fps"); "no rate" for 0 or less.
std::string FpsText(int64_t interval);
// The rates a capability accepts: its shortest interval is its fastest rate, so
// (200000, 50000000) reads "0.2 to 50.0 fps"; one rate when both are the same.
std::string FpsRangeText(int64_t minInterval, int64_t maxInterval);
std::string MegabytesText(uint64_t bytes);   // "12.3 MB"

// What a recording of frames of frameBytes each writes per second at that interval,
// including the 8-byte chunk header of each frame; nullopt when the interval is unknown.
std::optional<double> BytesPerSecond(uint64_t frameBytes, int64_t interval);

struct ProgressFigures {
    double elapsed = 0;       // seconds since the first frame
    double total = 0;         // seconds asked for
    uint64_t kept = 0;        // frames written
    double fps = 0;           // of the frames written so far
    uint64_t notKept = 0;     // frames the writer could not take (behind, or short samples)
    uint64_t bytes = 0;       // of the file so far
};

// "2.0/5.0 s, 20 frames kept, 10.0 fps, 0 not kept, 18.4 MB written"
std::string ProgressLine(const ProgressFigures& f);

// When and how the progress line is shown: on a console one line redrawn in place a few
// times a second, elsewhere (a file, a pipe) a plain line every second so logs stay readable.
class ProgressPacer {
public:
    explicit ProgressPacer(bool console) : m_Console(console) {}
    // The text to print now, or empty when it is not yet time.
    std::string Update(const ProgressFigures& f);
    // What ends the progress output: the console line with its final figures and a newline.
    std::string Finish(const ProgressFigures& f);

private:
    std::string Redraw(const std::string& line);

    bool m_Console;
    std::optional<double> m_LastShown;
    size_t m_Width = 0;       // of the line on the console, to blank what a shorter one leaves
};

} // namespace camtool
