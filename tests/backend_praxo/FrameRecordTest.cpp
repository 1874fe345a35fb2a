// Frame records a library hands back, judged against the buffer it allocated, and what
// the drawing thread does with one that claims more than that buffer holds.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "backend_praxo/CameraDevice.h"
#include "backend_praxo/FramePixels.h"
#include "filter/engine/FrameSignal.h"
#include "platform/Clock.h"
#include "platform/Lock.h"
#include "praxo/praxo_sim.h"

namespace {

PRAXO_FRAME Record(unsigned header, unsigned width, unsigned height, uint8_t* buffer) {
    PRAXO_FRAME frame = {};
    frame.headerLength = static_cast<uint16_t>(header);
    frame.width = static_cast<uint16_t>(width);
    frame.height = static_cast<uint16_t>(height);
    frame.buffer = buffer;
    return frame;
}

struct PixelsCase {
    const char* name;
    unsigned header, width, height;
    uint64_t bufferBytes;
    bool copied;
};

TEST(FramePixelsTest, CopiesOnlyWhatTheBufferHolds) {
    const PixelsCase cases[] = {
        {"frame fills the buffer", 32, 64, 32, 32 + 6144, true},
        {"smaller frame, longer header", 64, 32, 16, 32 + 6144, true},
        {"header one byte too long", 33, 64, 32, 32 + 6144, false},
        {"one row too many", 32, 64, 33, 32 + 6144, false},
        {"widest and highest", 32, 65535, 65535, 32 + 6144, false},
        {"header beyond the buffer", 65535, 1, 1, 32 + 6144, false},
        {"no width", 32, 0, 32, 32 + 6144, false},
        {"no height", 32, 64, 0, 32 + 6144, false},
        {"no buffer at all", 0, 1, 1, 0, false},
        // 65535 × 65535 × 3 wraps a 32-bit size to a small one; no 32-bit process has such a buffer.
        {"largest claim over a buffer that holds it", 65535, 65535, 65535, 65535 + uint64_t(65535) * 65535 * 3,
         sizeof(std::size_t) > 4},
    };
    uint8_t buffer[1] = {};
    for (const PixelsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FramePixels pixels = FramePixels::Of(Record(c.header, c.width, c.height, buffer), c.bufferBytes);
        if (c.copied) {
            EXPECT_EQ(buffer + c.header, pixels.data);
            EXPECT_EQ(uint64_t(c.width) * c.height * 3, uint64_t(pixels.bytes));
        } else {
            EXPECT_EQ(nullptr, pixels.data);
            EXPECT_EQ(0u, pixels.bytes);
        }
    }
    EXPECT_EQ(nullptr, FramePixels::Of(Record(32, 64, 32, nullptr), 1u << 20).data);
}

// Nothing but the largest listed resolution sizes the library's buffer: any header up
// to the library's own comes with a frame of that size, a longer one or a larger frame
// does not fit.
TEST(FramePixelsTest, BufferHoldsTheLargestListedFrameBehindTheLibrarysHeader) {
    constexpr unsigned kRoom = unsigned(FramePixels::kHeaderRoom);
    const struct {
        const char* name;
        unsigned header, width, height;
        bool copied;
    } cases[] = {
        {"no header", 0, 64, 32, true},
        {"the library's header", kRoom, 64, 32, true},
        {"header one byte longer", kRoom + 1, 64, 32, false},
        {"longer header before a smaller frame", kRoom + 64 * 3, 64, 31, true},
        {"one row beyond the largest frame", 0, 64, 33, false},
    };
    uint8_t buffer[1] = {};
    const uint64_t bytes = FramePixels::BufferBytes(64 * 32 * 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.copied, FramePixels::Of(Record(c.header, c.width, c.height, buffer), bytes).data != nullptr);
    }
}

// The library's record after a wait is changed as the case says, from the fourth
// frame on; the pixels stay those the library drew.
struct Tampering {
    const char* name;
    int header, width, height;  // -1: as the library wrote it
};

class TamperingDevice : public CameraDevice {
public:
    explicit TamperingDevice(const Tampering& tampering) : m_Tampering(tampering) {}

    std::atomic<int> m_LastGoodCounter{-1};
    std::atomic<int> m_Tampered{0};

protected:
    int WaitForFrame(PRAXO_FRAME& frame) override {
        const int status = CameraDevice::WaitForFrame(frame);
        if (status != 1 || !frame.buffer) return status;
        if (++m_Waits <= kGoodFrames) {
            m_LastGoodCounter = PraxoSim_FrameCounterAt(frame.buffer + frame.headerLength, frame.width, frame.height, 0, 0);
            return status;
        }
        if (m_Tampering.header >= 0) frame.headerLength = static_cast<uint16_t>(m_Tampering.header);
        if (m_Tampering.width >= 0) frame.width = static_cast<uint16_t>(m_Tampering.width);
        if (m_Tampering.height >= 0) frame.height = static_cast<uint16_t>(m_Tampering.height);
        ++m_Tampered;
        return status;
    }

private:
    static constexpr int kGoodFrames = 3;
    Tampering m_Tampering;
    int m_Waits = 0;  // the drawing thread's own
};

const char* const kSmallCamera =
    "cameras = 1\n[camera]\nname = ABC\nresolutions = 64X32, 32X16\nresolution = 0\n";
constexpr int kWidth = 64;
constexpr int kHeight = 32;
constexpr std::size_t kFrameBytes = std::size_t(kWidth) * kHeight * 3;

int CountDrops(DebugCapture& debug) {
    int drops = 0;
    for (const std::string& text : debug.Texts()) drops += text.rfind("Frame dropped: ", 0) == 0;
    return drops;
}

// A record that claims more than the library's buffer holds is not copied: the engine's
// buffer keeps the last good frame, its signal hears of no new one, one line says why,
// and the drawing thread goes on waiting for frames.
TEST(FrameRecordTest, FrameThatDoesNotFitTheLibraryBufferIsDropped) {
    const Tampering cases[] = {
        {"header one byte too long", int(FramePixels::kHeaderRoom) + 1, -1, -1},
        {"width beyond every resolution", -1, 65535, -1},
        {"one row too many", -1, -1, kHeight + 1},
        {"all sizes at their largest", 65535, 65535, 65535},
        {"header beyond the buffer", 65535, -1, -1},
        {"no pixels", -1, 0, -1},
    };
    for (const Tampering& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld(kSmallCamera);
        TamperingDevice device(c);
        device.Open();
        std::vector<unsigned char> output(2 * kFrameBytes, 0);
        FrameSignal signal;
        device.SetOutput(&output, output.data(), output.size(), &signal);
        DebugCapture debug;
        device.ToggleCapture();
        for (int i = 0; i < 500 && device.m_Tampered < 5; ++i) platform::SleepMs(10);
        const uint64_t published = signal.Count();
        for (int i = 0; i < 500 && device.m_Tampered < 8; ++i) platform::SleepMs(10);
        EXPECT_EQ(1, device.m_Running.load());
        device.ToggleCapture();
        device.SetOutput(&output, nullptr, 0);

        EXPECT_GE(device.m_Tampered.load(), 8);
        EXPECT_EQ(3u, published);
        EXPECT_EQ(published, signal.Count());
        ASSERT_GE(device.m_LastGoodCounter.load(), 1);
        EXPECT_EQ(device.m_LastGoodCounter.load(), PraxoSim_FrameCounterAt(output.data(), kWidth, kHeight, 0, 0));
        EXPECT_EQ(1, CountDrops(debug));
        device.Close();
    }
}

// The library's own lies, as the simulator tells them: every frame's record claims more
// than the buffer holds, also while the sizes the camera lists lie as well. Nothing is
// copied, and one line says so.
TEST(FrameRecordTest, RecordsThatLieFromTheStartCopyNothing) {
    const struct {
        const char* name;
        const char* lines;
    } cases[] = {
        {"frame far larger than the buffer", "frame_record = 32 65535 65535\n"},
        {"header longer than the buffer", "frame_record = 65535 64 32\n"},
        {"header one byte too long", "frame_record = 65 64 32\n"},
        {"listed sizes that lie as well", "reported_sizes = 64 32, 65535 65535\nframe_record = 32 65535 65535\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld((std::string(kSmallCamera) + c.lines).c_str());
        CameraDevice device;
        device.Open();
        std::vector<unsigned char> output(2 * kFrameBytes, 0x5A);
        FrameSignal signal;
        device.SetOutput(&output, output.data(), output.size(), &signal);
        DebugCapture debug;
        device.ToggleCapture();
        for (int i = 0; i < 500 && CallsTo("PRAXO_Buf_WaitForFrame").size() < 4; ++i) platform::SleepMs(10);
        device.ToggleCapture();
        device.SetOutput(&output, nullptr, 0);
        device.Close();
        EXPECT_GE(CallsTo("PRAXO_Buf_WaitForFrame").size(), 4u);
        EXPECT_EQ(0u, signal.Count());
        for (std::size_t i = 0; i < output.size(); ++i) ASSERT_EQ(0x5A, output[i]) << "byte " << i;
        EXPECT_EQ(1, CountDrops(debug));
    }
}

}  // namespace

namespace {

// What the frame record holds when capture starts: the allocation fills in the buffer
// pointer only, so the rest is whatever the record held before.
struct RecordBefore {
    const char* name;
    unsigned header, width, height;
};

// Every listed resolution streams, the largest first (as a host's first capture does),
// whatever the record held before the allocation and whatever header the library puts
// before its frames; the pixels land in the engine's buffer from the first byte.
TEST(FrameRecordTest, FramesFlowAtEveryListedResolutionWhateverTheRecordHeldBefore) {
    const char* const headers[] = {"", "header_length = 0\n", "header_length = 16\n"};
    const RecordBefore befores[] = {
        {"cleared", 0, 0, 0},
        {"garbage", 0xFFFF, 0xFFFF, 0xFFFF},
        {"a longer header than any buffer", 0xFFFF, 1, 1},
    };
    const struct {
        int index, width, height;
    } resolutions[] = {{0, 136, 102}, {2, 48, 16}, {1, 96, 48}, {0, 136, 102}};
    constexpr std::size_t kLargestBytes = 136 * 102 * 3;
    for (const char* header : headers) {
        for (const RecordBefore& before : befores) {
            SCOPED_TRACE(std::string(before.name) + ", " + (*header ? header : "the library's header\n"));
            ResetWorld((std::string("cameras = 1\n[camera]\nname = ABC\nresolutions = 136X102, 96X48, 48X16\n") + header).c_str());
            PraxoSim_SetUnpaced(1);
            CameraDevice device;
            device.Open();
            device.m_FrameRecord.headerLength = static_cast<uint16_t>(before.header);
            device.m_FrameRecord.width = static_cast<uint16_t>(before.width);
            device.m_FrameRecord.height = static_cast<uint16_t>(before.height);
            std::vector<unsigned char> output(2 * kLargestBytes, 0);
            FrameSignal signal;
            device.SetOutput(&output, output.data(), output.size(), &signal);
            DebugCapture debug;
            for (const auto& r : resolutions) {
                SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height));
                ASSERT_EQ(1, device.SetResolution(r.index));
                std::fill(output.begin(), output.end(), 0);
                const uint64_t published = signal.Count();
                device.ToggleCapture();
                for (int i = 0; i < 500 && signal.Count() < published + 3; ++i) platform::SleepMs(10);
                device.ToggleCapture();
                EXPECT_GE(signal.Count(), published + 3);
                EXPECT_GE(PraxoSim_FrameCounterAt(output.data(), r.width, r.height, 0, 0), 1);
            }
            device.SetOutput(&output, nullptr, 0);
            device.Close();
            EXPECT_EQ(0, CountDrops(debug));
        }
    }
}

}  // namespace
