/*
 * Runs the two commands that stream from a camera: one saves numbered still images, the other
 * records an AVI for a given number of seconds. Both find the device, build a session, print what
 * it connected as, start it, pull frames on the calling thread, stop it and print figures. Stills
 * pass over leading blank frames, while a recording starts with the first frame that arrives.
 * Start-up times are measured from the session's runAt, which Run sets, so the helpers that read
 * it belong after Run.
 */
#include "camtool/Commands.h"

#include "camtool/AviWriter.h"
#include "camtool/BmpWriter.h"
#include "camtool/CaptureSession.h"
#include "camtool/LeadingBlanks.h"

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

// The deadline counts from Run, not from this call. The 10 s in the message is spelled out by hand
// and has to change together with kFirstFrameTimeout.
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
    LeadingBlanks blanks(kBlankPatience);
    // Each pass overwrites frame, so the loop leaves behind the first one that Skip did not
    // reject. The timeout starts afresh for each wait.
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

// The frame count includes samples later reported as not kept, because the sink counts a sample
// before trying to queue it. Short samples are counted apart.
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

// Call after Stop, which is what fills in cpuSeconds.
void PrintStats(const CaptureSession& session) {
    const Clock::time_point runAt = session.Figures().runAt;
    const PinStats capture = session.CaptureStats();
    const std::optional<PinStats> preview = session.PreviewStats();
    std::printf("stats:\n");
    PrintPin("capture", capture, runAt);
    if (preview)
        PrintPin("preview", *preview, runAt);
    // CPU time covers the whole process, so it is shared over both pins: 1.2 s over 300 capture
    // and 300 preview frames gives 2.000 ms each.
    const uint64_t delivered = capture.frames + (preview ? preview->frames : 0);
    if (delivered)
        std::printf("  CPU: %.3f ms per delivered frame (%.3f s over %llu frames)\n",
                    session.Figures().cpuSeconds * 1e3 / delivered, session.Figures().cpuSeconds,
                    static_cast<unsigned long long>(delivered));
}

// Pads to four digits so names sort in order: prefix "shot" and index 7 give shot0007.bmp. Larger
// indexes simply get longer.
std::string FramePath(const std::string& prefix, int index) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", index);
    return prefix + number + ".bmp";
}

void SaveBmp(const FrameLayout& layout, const Frame& frame, const std::string& path) {
    const BmpImage image{layout.width, layout.height, frame.rows.data(), layout.stride};
    if (!WriteBmp(path, image))
        throw ToolError("cannot write " + path);
    std::printf("%s\n", path.c_str());
}

// N frames span N - 1 intervals, so 31 frames over one second give 1000000 / 30 = 33333. Without a
// usable span it takes the connected type's interval, in 100 ns units, and failing that about 30
// fps.
uint32_t MicroSecPerFrame(const FrameLayout& layout, Clock::time_point first, Clock::time_point last,
                          uint32_t frames) {
    if (frames >= 2 && last > first)
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(last - first).count() /
                                     (frames - 1));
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
    for (int i = 0;;) {
        SaveBmp(layout, frame, FramePath(options.out, i));
        // Counting before the test numbers the files 0 to count - 1 and avoids waiting for a frame
        // nobody will save. It relies on a count of at least 1.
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
    const Device device = FindVideoInput(options.device);
    CaptureSession session(device, options.preview, options.size);
    const FrameLayout layout = session.Layout();
    PrintHeader(device, session);

    AviWriter avi;
    AviFormat format;
    format.width = layout.width;
    format.height = layout.height;
    // Opened before Run, so an unwritable path fails before the camera starts streaming.
    if (!avi.Open(options.out, format))
        throw ToolError("cannot create " + options.out);

    session.Run();
    Frame frame = FirstFrame(session);
    const Clock::time_point first = frame.arrived;
    // The length is measured from the first frame, so a slow camera start does not shorten the
    // recording.
    const Clock::time_point end = first + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(options.seconds));
    Clock::time_point last = first;
    bool full = false;
    do {
        if (!avi.WriteFrame(frame.rows.data(), frame.rows.size())) {
            full = true;
            break;
        }
        // Updated only after a successful write, so the computed rate describes the frames that
        // are in the file.
        last = frame.arrived;
    } while (session.NextFrame(frame, end) && frame.arrived < end);
    session.Stop();

    // The measured rate is known only now, and it has to be handed over while the file is still
    // open.
    avi.SetMicroSecPerFrame(MicroSecPerFrame(layout, first, last, avi.FrameCount()));
    const uint32_t frames = avi.FrameCount();
    if (!avi.Close())
        throw ToolError("writing " + options.out + " failed");
    if (full)
        std::printf("stopped early: the AVI file reached its size limit\n");
    const double span = std::chrono::duration<double>(last - first).count();
    std::printf("wrote %u frames to %s (%.2f fps)\n", frames, options.out.c_str(),
                frames >= 2 && span > 0 ? (frames - 1) / span : 0.0);
    PrintPreview(session);
    if (options.stats)
        PrintStats(session);
}

} // namespace camtool
