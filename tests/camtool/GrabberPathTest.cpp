// Frames written by the AVI writer, played back by Wine's own DirectShow through the same
// grabber branch camtool puts on a capture pin, must arrive byte for byte.
#include "camtool/AviWriter.h"
#include "camtool/CaptureSession.h"
#include "camtool/Pins.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace camtool;

namespace {

std::vector<std::vector<uint8_t>> WriteClip(const std::string& path, uint32_t width, uint32_t height,
                                            const AviLimits& limits) {
    AviFormat format;
    format.width = width;
    format.height = height;
    format.microSecPerFrame = 40000;
    AviWriter avi;
    EXPECT_TRUE(avi.Open(path, format, limits));
    std::vector<std::vector<uint8_t>> frames;
    for (uint8_t seed : {0, 60, 120}) {
        // Row padding stays zero: the playback path does not carry it through.
        std::vector<uint8_t> rows(avi.FrameBytes());
        const size_t stride = rows.size() / height;
        for (size_t y = 0; y < height; ++y)
            std::iota(rows.begin() + y * stride, rows.begin() + y * stride + width * 3,
                      static_cast<uint8_t>(seed + y * 7));
        EXPECT_TRUE(avi.WriteFrame(rows.data(), rows.size()));
        frames.push_back(std::move(rows));
    }
    EXPECT_TRUE(avi.Close());
    return frames;
}

struct ClipCase {
    const char* name;
    uint32_t width, height, wantStride;
    AviLimits limits;
};

class GrabberPath : public ::testing::TestWithParam<ClipCase> {};

TEST_P(GrabberPath, PlaybackDeliversTheWrittenFrames) {
    const ClipCase& c = GetParam();
    const std::string path = ::testing::TempDir() + "camtool_grabber_" + c.name + ".avi";
    const auto frames = WriteClip(path, c.width, c.height, c.limits);

    ComApartment com;
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph)), S_OK);
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(graph->AddSourceFilter(Wide(path).c_str(), L"File", &source), S_OK);

    FrameSink sink;
    GrabberBranch branch;
    try {
        branch = ConnectGrabber(graph.Get(), FirstPin(source.Get(), PINDIR_OUTPUT).Get(), L"Test", sink);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    const FrameLayout layout = ConnectedLayout(branch.grabber.Get());
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
    EXPECT_EQ(layout.stride, c.wantStride);
    EXPECT_FALSE(layout.topDown);
    sink.Configure(layout, true);

    // No clock: a file plays as fast as it can, nothing here waits on presentation times.
    ComPtr<IMediaFilter> timing;
    ASSERT_EQ(graph.As(&timing), S_OK);
    timing->SetSyncSource(nullptr);
    ComPtr<IMediaControl> control;
    ASSERT_EQ(graph.As(&control), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    for (size_t i = 0; i < frames.size(); ++i) {
        Frame frame;
        ASSERT_TRUE(sink.Pop(frame, Clock::now() + std::chrono::seconds(20))) << "frame " << i;
        EXPECT_EQ(frame.rows, frames[i]) << "frame " << i;
    }
    control->Stop();
    branch.grabber->SetCallback(nullptr, 0);
    EXPECT_EQ(sink.Stats().frames, frames.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, GrabberPath,
                         ::testing::Values(ClipCase{"Even8x6", 8, 6, 24, {}},
                                           ClipCase{"OddWidth5x3", 5, 3, 16, {}},
                                           // 588 bytes of headers leave the first RIFF room for
                                           // one frame; the other two go to a second.
                                           ClipCase{"TwoRiffs8x6", 8, 6, 24, {900, 4}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
