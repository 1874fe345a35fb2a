/*
 * Runs the two capture commands: one saves single frames as numbered bitmaps, the other records an
 * AVI for a given time. Both find the device, build a CaptureSession, run it and pull frames from
 * it one by one, then stop it and print figures. The recording opens its output before it looks
 * for the device and writes to a temporary name, which becomes the real one only after the writer
 * has closed the file without an error. Problems leave as exceptions, and the destructors on the
 * way out remove the unfinished recording.
 */
#include "camtool/Commands.h"

#include "camtool/AviWriter.h"
#include "camtool/BmpWriter.h"
#include "camtool/CaptureSession.h"
#include "camtool/LeadingBlanks.h"
#include "camtool/Pins.h"
#include "camtool/ReadableText.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace camtool {
namespace {

// A device that has not sent a frame by then is not going to.
constexpr std::chrono::seconds kFirstFrameTimeout{10};
// Longer than the camera takes to send its first picture, short enough that a black scene
// still gets grabbed without much of a wait.
constexpr std::chrono::seconds kBlankPatience{3};

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void PrintHeader(const Device& device, const CaptureSession& session) {
    const FrameLayout& layout = session.Layout();
    std::printf("device: %s\n", device.name.c_str());
    for (const std::string& line : session.ChosenFormats())
        std::printf("%s\n", line.c_str());
    std::printf("frame size: %ux%u RGB24%s\n", layout.width, layout.height, layout.topDown ? " (top-down)" : "");
}

// The deadline counts from the moment of Run, not from this call, so time already spent since then
// is part of the 10 s.
Frame FirstFrame(CaptureSession& session) {
    Frame frame;
    if (!session.NextFrame(frame, session.Figures().runAt + kFirstFrameTimeout))
        throw ToolError("no frame from the capture pin within 10 s of Run");
    std::printf("first sample: %.1f ms after Run\n", Milliseconds(frame.arrived - session.Figures().runAt));
    return frame;
}

// The first frame that shows the picture, or whatever arrives once patience runs out.
Frame FirstPicture(CaptureSession& session) {
    Frame frame = FirstFrame(session);
    // Blank frames are judged by their arrival times as well as their bytes, so the patience
    // follows the camera's deliveries. Each later wait gets a fresh 10 s, unlike the first, which
    // counts from Run.
    LeadingBlanks blanks(kBlankPatience);
    while (blanks.Skip(frame.rows.data(), frame.rows.size(), frame.arrived)) {
        if (!session.NextFrame(frame, Clock::now() + kFirstFrameTimeout))
            throw ToolError("the capture pin stopped delivering after " + std::to_string(blanks.Skipped()) +
                            " blank samples");
    }
    if (blanks.Skipped())
        std::printf("skipped %u blank sample%s; picture %.1f ms after Run\n", blanks.Skipped(),
                    blanks.Skipped() == 1 ? "" : "s",
                    Milliseconds(frame.arrived - session.Figures().runAt));
    return frame;
}

// Short and dropped samples are mentioned only when there were some, and the first-sample time
// only when a sample came.
void PrintPin(const char* label, const PinStats& s, Clock::time_point runAt) {
    std::printf("  %s pin: %llu frames, %.2f fps", label, static_cast<unsigned long long>(s.frames), s.Fps());
    if (s.first)
        std::printf(", first sample %.1f ms after Run", Milliseconds(*s.first - runAt));
    if (s.rejected)
        std::printf(", %llu short samples", static_cast<unsigned long long>(s.rejected));
    if (s.dropped)
        std::printf(", %llu not kept (writer behind)", static_cast<unsigned long long>(s.dropped));
    std::printf("\n");
}

void PrintPreview(const CaptureSession& session) {
    if (const std::optional<PinStats> p = session.PreviewStats())
        std::printf("preview: %llu frames, %.2f fps\n", static_cast<unsigned long long>(p->frames), p->Fps());
}

void PrintStats(const CaptureSession& session) {
    const Clock::time_point runAt = session.Figures().runAt;
    const PinStats capture = session.CaptureStats();
    const std::optional<PinStats> preview = session.PreviewStats();
    std::printf("stats:\n");
    PrintPin("capture", capture, runAt);
    if (preview)
        PrintPin("preview", *preview, runAt);
    // The CPU time is shared out over the frames of both pins: 0.6 s for 150 capture and 150
    // preview frames gives 2.000 ms each. With no frames the line is left out, which also avoids a
    // division by zero.
    const uint64_t delivered = capture.frames + (preview ? preview->frames : 0);
    if (delivered)
        std::printf("  CPU: %.3f ms per delivered frame (%.3f s over %llu frames)\n",
                    session.Figures().cpuSeconds * 1e3 / delivered, session.Figures().cpuSeconds,
                    static_cast<unsigned long long>(delivered));
}

// The number is padded to at least four digits: prefix "shot" and index 7 give "shot0007.bmp",
// while index 12345 simply takes five. The buffer holds any 32-bit int.
std::string FramePath(const std::string& prefix, int index) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", index);
    return prefix + number + ".bmp";
}

void SaveBmp(const FrameLayout& layout, const Frame& frame, const std::string& path) {
    const BmpImage image{layout.width, layout.height, frame.rows.data(), layout.stride};
    uint32_t error = 0;
    if (!WriteBmp(path, image, &error))
        throw ToolError(FileFailure("cannot write " + path, error));
    std::printf("wrote %s (%ux%u, 24-bit BMP, %llu bytes)\n", path.c_str(), layout.width, layout.height,
                static_cast<unsigned long long>(BmpFileBytes(layout.width, layout.height)));
}

// GetConsoleMode fails for a handle that is no console, such as a file or a pipe, so redirected
// output answers false here.
bool StdoutIsConsole() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void Show(const std::string& text) {
    if (text.empty())
        return;
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// What a recording at this layout writes, said before it starts, so a format that fills a
// disk in minutes does not come as a surprise.
void PrintDataRate(const FrameLayout& layout, const Options& options) {
    const std::optional<double> rate = BytesPerSecond(layout.Bytes(), layout.interval);
    if (!rate) {
        // The 8 added bytes are the chunk header AviWriter puts in front of each frame.
        std::printf("data rate: unknown (the format states no frame rate); %s a frame\n",
                    MegabytesText(layout.Bytes() + 8).c_str());
    } else {
        std::printf("data rate: %.1f MB a second (%ux%u, 24 bits per pixel, %s), about %s in %.1f s\n",
                    *rate / kBytesPerMegabyte, layout.width, layout.height, FpsText(layout.interval).c_str(),
                    MegabytesText(static_cast<uint64_t>(*rate * options.seconds)).c_str(), options.seconds);
    }
    if (options.maxMegabytes)
        std::printf("size limit: %s (--max-size)\n",
                    MegabytesText(static_cast<uint64_t>(*options.maxMegabytes * kBytesPerMegabyte)).c_str());
}

// Removes a file made for a recording that never got its first frame, so a failed start
// leaves no empty AVI behind.
// A recording is written beside its file (PATH.part) and takes the file's name only once it
// is complete: a start that fails, or a recording that keeps no frame, leaves whatever the
// path held before as it was.
class NewRecording {
public:
    // m_Part is built from m_Path, not from the moved-from parameter. Members are initialised in
    // declaration order, so m_Path has to stay declared before m_Part.
    NewRecording(AviWriter& avi, std::string path) : m_Avi(avi), m_Path(std::move(path)), m_Part(m_Path + ".part") {}
    ~NewRecording() {
        if (m_Done)
            return;
        // The close comes first so that the writer's own handle does not stand in the way of the
        // delete. If the writer is already closed, Close just returns false.
        m_Avi.Close();
        DeleteFileW(Wide(m_Part).c_str());
    }
    NewRecording(const NewRecording&) = delete;
    NewRecording& operator=(const NewRecording&) = delete;
    const std::string& PartPath() const { return m_Part; }
    // After the writer closed the file whole: it replaces what the path held.
    void Commit() {
        // When the move fails, m_Done stays false and the destructor deletes the part file, so the
        // finished recording is not kept under either name.
        if (!MoveFileExW(Wide(m_Part).c_str(), Wide(m_Path).c_str(), MOVEFILE_REPLACE_EXISTING))
            throw ToolError(FileFailure("cannot replace " + m_Path, GetLastError()));
        m_Done = true;
    }

private:
    AviWriter& m_Avi;
    std::string m_Path;
    std::string m_Part;
    bool m_Done = false;
};

uint32_t MicroSecPerFrame(const FrameLayout& layout, Clock::time_point first, Clock::time_point last,
                          uint32_t frames) {
    // N frames span N - 1 intervals: 31 frames over one second give 1000000 / 30 = 33333. Fewer
    // than two frames have no measurable rate, and the check also keeps the divisor above zero.
    if (frames >= 2 && last > first)
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(last - first).count() /
                                     (frames - 1));
    // The stated interval is in 100 ns units, so 333333 becomes 33333 microseconds.
    if (layout.interval > 0)
        return static_cast<uint32_t>(layout.interval / 10);
    return 33333;
}

} // namespace

void GrabFrames(const Options& options) {
    const Device device = FindVideoInput(options.device);
    CaptureSession session(device, options.preview, options.size);
    const FrameLayout layout = session.Layout();
    PrintHeader(device, session);
    session.Run();
    Frame frame = FirstPicture(session);
    // A frame is saved before the count is tested, so the count has to be at least 1. A count of 3
    // writes numbers 0000 to 0002 and waits for only two frames beyond the first.
    for (int i = 0;;) {
        SaveBmp(layout, frame, FramePath(options.out, i));
        if (++i == options.count)
            break;
        if (!session.NextFrame(frame, Clock::now() + kFirstFrameTimeout))
            throw ToolError("the capture pin stopped delivering after " + std::to_string(i) + " frames");
    }
    session.Stop();
    PrintPreview(session);
    if (options.stats)
        PrintStats(session);
}

void RecordVideo(const Options& options) {
    // The file first: a path that cannot be written fails before the camera is touched.
    AviLimits limits;
    if (options.maxMegabytes)
        limits.fileBytes = static_cast<uint64_t>(*options.maxMegabytes * kBytesPerMegabyte);
    AviWriter avi;
    // Declared after avi because it holds a reference to it: destructors run in reverse order, so
    // the writer still exists when this one closes it.
    NewRecording recording(avi, options.out);
    // The default format is a placeholder. The real frame size and rate are set later and reach
    // the file when Close rewrites the header.
    if (!avi.Open(recording.PartPath(), AviFormat{}, limits))
        throw ToolError(FileFailure("cannot create " + options.out, avi.SystemError()));

    const Device device = FindVideoInput(options.device);
    CaptureSession session(device, options.preview, options.size);
    const FrameLayout layout = session.Layout();
    PrintHeader(device, session);
    // This has to come before the first WriteFrame, since the writer ignores a new size once it
    // holds a frame.
    avi.SetFrameSize(layout.width, layout.height);
    PrintDataRate(layout, options);

    session.Run();
    // Unlike the grab command, a recording does not skip blank frames at the start.
    Frame frame = FirstFrame(session);
    const Clock::time_point first = frame.arrived;
    // The requested duration runs from the arrival of the first frame, so the camera's start-up
    // time does not shorten the recording.
    const Clock::time_point end = first + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(options.seconds));
    Clock::time_point last = first;
    ProgressPacer pacer(StdoutIsConsole());
    const auto figures = [&](Clock::time_point now) {
        const PinStats stats = session.CaptureStats();
        ProgressFigures f;
        f.elapsed = std::min(Seconds(now - first), options.seconds);
        f.total = options.seconds;
        f.kept = avi.FrameCount();
        // The rate counts intervals, not frames: 61 frames over 2 s are 30 fps.
        f.fps = f.kept >= 2 && last > first ? (f.kept - 1) / Seconds(last - first) : 0;
        f.notKept = stats.dropped + stats.rejected;
        f.bytes = avi.BytesWritten();
        return f;
    };
    const auto progress = [&] {
        if (!options.quiet)
            Show(pacer.Update(figures(Clock::now())));
    };
    // Still true after the loop only when WriteFrame turned a frame down; reaching the end time
    // sets it to false. The messages after the close rely on that.
    bool more = true;
    while (more) {
        if (!avi.WriteFrame(frame.rows.data(), frame.rows.size()))
            break;
        last = frame.arrived;
        progress();
        // Short waits, so the progress line moves on while a slow camera makes its next frame.
        for (;;) {
            const Clock::time_point slice = std::min(end, Clock::now() + std::chrono::milliseconds(250));
            if (session.NextFrame(frame, slice)) {
                // A frame that arrives at or after the end time stops the loop and is not written.
                more = frame.arrived < end;
                break;
            }
            // The slice was capped at the end time, so a wait that ran out with slice equal to end
            // means the time is up.
            if (slice >= end) {
                more = false;
                break;
            }
            progress();
        }
    }
    session.Stop();
    // The closing time is now, but no later than the planned end and no earlier than the last kept
    // frame.
    if (!options.quiet)
        Show(pacer.Finish(figures(std::max(last, std::min(Clock::now(), end)))));

    // The measured rate has to be set before Close, which writes it into the header.
    avi.SetMicroSecPerFrame(MicroSecPerFrame(layout, first, last, avi.FrameCount()));
    const uint32_t frames = avi.FrameCount();
    const bool sizeLimit = avi.SizeLimitReached();
    const bool writeFailed = avi.Failed();
    const bool closed = avi.Close();
    if (writeFailed || !closed)
        throw ToolError(FileFailure("writing " + options.out + " failed", avi.SystemError()));
    // Throwing before Commit makes the destructor delete the part file, so whatever the path held
    // stays.
    if (sizeLimit && frames == 0)
        throw ToolError("a frame of " + MegabytesText(layout.Bytes()) + " does not fit in --max-size " +
                        MegabytesText(limits.fileBytes) + "; nothing was written to " + options.out);
    recording.Commit();
    if (sizeLimit)
        std::printf("stopped early at the size limit: one more frame would take the file past %s\n",
                    MegabytesText(limits.fileBytes).c_str());
    else if (more)
        std::printf("stopped early: the AVI file reached its largest size (256 RIFFs of 1 GiB)\n");
    const double span = std::chrono::duration<double>(last - first).count();
    // After Close, BytesWritten is the size of the finished file, with the indexes added and any
    // unused header room taken out.
    std::printf("wrote %u frames to %s (%.2f fps, %s)\n", frames, options.out.c_str(),
                frames >= 2 && span > 0 ? (frames - 1) / span : 0.0, MegabytesText(avi.BytesWritten()).c_str());
    PrintPreview(session);
    if (options.stats)
        PrintStats(session);
}

} // namespace camtool
