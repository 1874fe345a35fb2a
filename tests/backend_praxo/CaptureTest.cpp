// Starting and stopping capture, and what the drawing thread writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "backend_praxo/CameraDevice.h"
#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/Lock.h"
#include "praxo/praxo_sim.h"

namespace {

const char* const kSmallCamera =
    "cameras = 1\n[camera]\nname = ABC\nresolutions = 64X32, 32X16\nresolution = 0\n";
constexpr int kWidth = 64;
constexpr int kHeight = 32;
constexpr std::size_t kFrameBytes = std::size_t(kWidth) * kHeight * 3;
constexpr unsigned char kUntouched = 0xA5;

class CaptureTest : public ::testing::Test {
protected:
    void Open(const char* description) {
        ResetWorld(description);
        m_Device.Open();
        PraxoSim_ClearCallLog();
    }
    void TearDown() override {
        if (m_Device.m_Running == 1) m_Device.ToggleCapture();
        m_Device.Close();
    }
    // Waits (bounded) until the simulator has answered `count` frame waits.
    void WaitForFrames(std::size_t count) {
        for (int i = 0; i < 500 && CallsTo("PRAXO_Buf_WaitForFrame").size() < count; ++i) platform::SleepMs(10);
    }

    CameraDevice m_Device;
};

TEST_F(CaptureTest, ToggleTwiceRunsOneDrawingThreadAndStopsInOrder) {
    Open(kSmallCamera);
    DebugCapture debug;
    m_Device.ToggleCapture();
    EXPECT_EQ(1, m_Device.m_Running.load());
    WaitForFrames(2);
    m_Device.ToggleCapture();
    EXPECT_EQ(0, m_Device.m_Running.load());
    EXPECT_EQ(nullptr, m_Device.m_DrawingEnded);

    EXPECT_EQ(1, debug.Count("Enter drawing thread!\n"));
    EXPECT_EQ(1, debug.Count("Leave drawing thread!\n"));
    std::vector<int> at = FirstPositions(
        {"PRAXO_Buf_Alloc", "PRAXO_Cap_Start", "PRAXO_Buf_AbortWait", "PRAXO_Cap_Stop", "PRAXO_Buf_Release"});
    for (std::size_t i = 0; i + 1 < at.size(); ++i) {
        ASSERT_GE(at[i], 0) << i;
        EXPECT_LT(at[i], at[i + 1]) << i;
    }
    // The drawing thread had ended before capture stopped: no wait follows the stop.
    std::vector<std::string> log = CallLog();
    for (std::size_t i = std::size_t(at[3]); i < log.size(); ++i)
        EXPECT_EQ(std::string::npos, log[i].find("PRAXO_Buf_WaitForFrame")) << log[i];
    EXPECT_EQ(1u, CallsTo("PRAXO_Cap_Start").size());
    EXPECT_EQ(1u, CallsTo("PRAXO_Cap_Stop").size());
}

TEST_F(CaptureTest, RestartMakesAFreshThread) {
    Open(kSmallCamera);
    DebugCapture debug;
    for (int run = 0; run < 3; ++run) {
        m_Device.ToggleCapture();
        m_Device.ToggleCapture();
    }
    EXPECT_EQ(3, debug.Count("Enter drawing thread!\n"));
    EXPECT_EQ(3, debug.Count("Leave drawing thread!\n"));
    EXPECT_EQ(3u, CallsTo("PRAXO_Buf_Release").size());
}

// The second toggle comes while the first is inside its stop sequence (the drawing
// thread is leaving and the stopper waits for it); it must change nothing.
TEST_F(CaptureTest, ToggleDuringTheStopSequenceIsIgnored) {
    Open(kSmallCamera);
    m_Device.ToggleCapture();
    WaitForFrames(1);
    platform::SetDebugSink([this](const char* text) {
        if (std::strcmp(text, "Leave drawing thread!\n") != 0) return;
        std::thread second([this] { m_Device.ToggleCapture(); });
        second.join();
    });
    m_Device.ToggleCapture();
    platform::SetDebugSink({});
    EXPECT_EQ(0, m_Device.m_Running.load());
    EXPECT_EQ(nullptr, m_Device.m_DrawingEnded);
    EXPECT_EQ(1u, CallsTo("PRAXO_Cap_Start").size());
    EXPECT_EQ(1u, CallsTo("PRAXO_Buf_Alloc").size());
    EXPECT_EQ(1u, CallsTo("PRAXO_Cap_Stop").size());
}

TEST_F(CaptureTest, ToggleWithoutADeviceDoesNothing) {
    Open(kNoCamera);
    DebugCapture debug;
    m_Device.ToggleCapture();
    EXPECT_EQ(0, m_Device.m_Running.load());
    EXPECT_EQ(nullptr, m_Device.m_DrawingEnded);
    EXPECT_TRUE(CallLog().empty());
    EXPECT_EQ(0, debug.Count("Enter drawing thread!\n"));
}

struct OutputCase {
    const char* name;
    std::size_t capacity;  // of the output handed to the adapter
    std::size_t written;   // bytes expected to change
};

// The drawing thread writes whole frames when they fit, cuts them to the buffer when
// they do not, and leaves whatever lies beyond a frame alone.
TEST_F(CaptureTest, FramesLandInTheOutputWithinItsCapacity) {
    const OutputCase cases[] = {
        {"twice the frame", 2 * kFrameBytes, kFrameBytes},
        {"exactly one frame", kFrameBytes, kFrameBytes},
        {"smaller than a frame", 1000, 1000},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(kSmallCamera);
        std::vector<unsigned char> memory(c.capacity + 256, kUntouched);
        m_Device.SetOutput(this, memory.data(), c.capacity);
        m_Device.ToggleCapture();
        WaitForFrames(3);
        m_Device.ToggleCapture();
        m_Device.SetOutput(this, nullptr, 0);

        std::size_t changed = 0;
        for (std::size_t i = 0; i < c.written; ++i) changed += memory[i] != kUntouched;
        EXPECT_GT(changed, c.written / 2);
        for (std::size_t i = c.written; i < memory.size(); ++i) ASSERT_EQ(kUntouched, memory[i]) << "byte " << i;
        if (c.capacity >= kFrameBytes) {
            EXPECT_GE(PraxoSim_FrameCounterAt(memory.data(), kWidth, kHeight, 0, 0), 0);
        }
        m_Device.Close();
    }
}

// Each engine's buffer gets every frame: both carry the same frames side by side.
TEST_F(CaptureTest, EveryOutputGetsTheFrames) {
    Open(kSmallCamera);
    std::vector<unsigned char> first(kFrameBytes, kUntouched), second(kFrameBytes, kUntouched);
    int engineA = 0, engineB = 0;
    m_Device.SetOutput(&engineA, first.data(), first.size());
    m_Device.SetOutput(&engineB, second.data(), second.size());
    m_Device.ToggleCapture();
    WaitForFrames(3);
    m_Device.ToggleCapture();
    int counter = PraxoSim_FrameCounterAt(first.data(), kWidth, kHeight, 0, 0);
    EXPECT_GE(counter, 1);
    EXPECT_EQ(counter, PraxoSim_FrameCounterAt(second.data(), kWidth, kHeight, 0, 0));
    m_Device.SetOutput(&engineA, nullptr, 0);
    m_Device.SetOutput(&engineB, nullptr, 0);
}

// An engine that lets go of its buffer (it is about to free it) gets no write into it
// afterwards, while frames go on arriving for the others.
TEST_F(CaptureTest, RemovedOutputIsNotWrittenWhileFramesArrive) {
    Open(kSmallCamera);
    std::vector<unsigned char> gone(kFrameBytes, kUntouched), kept(kFrameBytes, kUntouched);
    int engineA = 0, engineB = 0;
    m_Device.SetOutput(&engineA, gone.data(), gone.size());
    m_Device.SetOutput(&engineB, kept.data(), kept.size());
    m_Device.SetOutput(&engineB, nullptr, 0);
    m_Device.SetOutput(&engineB, kept.data(), kept.size());  // replaced, not doubled
    // Read as an engine reads, under the lock the drawing thread writes under.
    auto counterOf = [this](const std::vector<unsigned char>& buffer) {
        platform::AutoLock hold(m_Device.m_OutputLock);
        return PraxoSim_FrameCounterAt(buffer.data(), kWidth, kHeight, 0, 0);
    };
    m_Device.ToggleCapture();
    WaitForFrames(2);
    ASSERT_GE(counterOf(gone), 1);

    m_Device.SetOutput(&engineA, nullptr, 0);
    std::fill(gone.begin(), gone.end(), kUntouched);
    int before = counterOf(kept);
    int after = before;
    for (int i = 0; i < 500 && after <= before + 2; ++i) {
        platform::SleepMs(10);
        after = counterOf(kept);
    }
    m_Device.ToggleCapture();
    m_Device.SetOutput(&engineB, nullptr, 0);
    EXPECT_GT(after, before + 2);  // frames kept arriving
    for (std::size_t i = 0; i < gone.size(); ++i) ASSERT_EQ(kUntouched, gone[i]) << "byte " << i;
    EXPECT_TRUE(m_Device.m_Outputs.empty());
}

// The system refuses the drawing thread: nothing would set the end event a stop waits
// for, so capture is left off and the library's capture and buffer are given back.
// A drawing thread that cannot be started: the system refuses it, or the allocation
// for its start fails.
class NoThreadDevice : public CameraDevice {
public:
    explicit NoThreadDevice(bool refuseAllocation) : m_RefuseAllocation(refuseAllocation) {}

protected:
    bool StartDrawingThread() override {
        if (m_RefuseAllocation) throw std::bad_alloc();
        return false;
    }

private:
    bool m_RefuseAllocation;
};

TEST_F(CaptureTest, DrawingThreadThatDidNotStartLeavesCaptureOff) {
    for (bool refuseAllocation : {false, true}) {
        SCOPED_TRACE(refuseAllocation ? "allocation refused" : "thread refused");
        ResetWorld(kSmallCamera);
        NoThreadDevice device(refuseAllocation);
        // Should an end event be left behind, it is set here so the device's own stop ends.
        struct Unblock {
            CameraDevice& device;
            ~Unblock() {
                if (device.m_DrawingEnded) device.m_DrawingEnded->Set();
            }
        } unblock{device};
        device.Open();
        PraxoSim_ClearCallLog();
        device.ToggleCapture();
        EXPECT_EQ(0, device.m_Running.load());
        ASSERT_EQ(nullptr, device.m_DrawingEnded);
        std::vector<int> at =
            FirstPositions({"PRAXO_Buf_Alloc", "PRAXO_Cap_Start", "PRAXO_Cap_Stop", "PRAXO_Buf_Release"});
        for (std::size_t i = 0; i + 1 < at.size(); ++i) {
            ASSERT_GE(at[i], 0) << i;
            EXPECT_LT(at[i], at[i + 1]) << i;
        }
        // A player that joins and leaves again tries to start once more (no toggle is left
        // marked busy), and neither waits nor stops anything twice.
        device.JoinCapture();
        device.LeaveCapture();
        EXPECT_EQ(2u, CallsTo("PRAXO_Cap_Start").size());
        EXPECT_EQ(2u, CallsTo("PRAXO_Buf_Release").size());
        EXPECT_TRUE(CallsTo("PRAXO_Buf_AbortWait").empty());
        device.Close();
    }
}

// A removed camera makes every wait fail at once; the thread must not spin on it.
TEST_F(CaptureTest, RemovedCameraDoesNotSpinTheDrawingThread) {
    Open(kSmallCamera);
    m_Device.ToggleCapture();
    WaitForFrames(1);
    PraxoSim_RemoveCamera();
    PraxoSim_ClearCallLog();
    platform::SleepMs(200);
    std::size_t waits = CallsTo("PRAXO_Buf_WaitForFrame").size();
    m_Device.ToggleCapture();
    EXPECT_GE(waits, 1u);
    EXPECT_LT(waits, 100u);  // a spinning thread makes many thousands
    EXPECT_EQ(0, m_Device.m_Running.load());
}

TEST_F(CaptureTest, CloseStopsARunningCapture) {
    Open(kSmallCamera);
    DebugCapture debug;
    m_Device.ToggleCapture();
    WaitForFrames(1);
    m_Device.Close();
    EXPECT_EQ(1, debug.Count("Leave drawing thread!\n"));
    std::vector<int> at = FirstPositions({"PRAXO_Buf_Release", "PRAXO_Dev_Close", "PRAXO_Api_Uninit"});
    EXPECT_LT(at[0], at[1]);
    EXPECT_LT(at[1], at[2]);
}

}  // namespace
