/*
 * Takes the simulated camera through its life for a test: reset and open, allocate and start, wait
 * and copy, then stop, release and close. These steps share one handle, one frame record and a
 * capturing flag, which tells closing whether there is a buffer to release. Pixels are copied out
 * after each successful wait, so the counter marks can still be checked once the simulator has
 * moved on.
 */
#include "SimSupport.h"


#include "support/Simulator.h"

const char* const kSmallCamera =
    "[camera]\n"
    "name = NX7-CAM.0000042\n"
    "resolutions = 640X480, 320X240, 1280X720\n"
    "speeds = High, Normal\n";

int Frame::UniformCounter() const {
    // The size check also keeps the mark reader inside the vector.
    if (status != 1 || pixels.size() != static_cast<size_t>(width) * height * 3) return -1;
    int first = PraxoSim_FrameCounterAt(pixels.data(), width, height, 0, 0);
    for (int y = 0; y < height; y += 16) {
        // A mark takes 44 pixels, so at width 640 the columns are 0, 256 and 512.
        for (int x = 0; x + 44 <= width; x += 256) {
            if (PraxoSim_FrameCounterAt(pixels.data(), width, height, x, y) != first) return -1;
        }
    }
    return first;
}

void SimTest::Describe(const char* description) {
    // The old handle must go before the reset replaces its camera.
    Close();
    ASSERT_EQ(1, PraxoSim_Reset(description));
    m_Init = PRAXO_INIT{0, "settings\\"};
    ASSERT_EQ(1, PRAXO_Api_Init(&m_Init));
    // Without a camera the handle stays null.
    if (m_Init.cameraCount == 0) return;
    PRAXO_OPEN open{0, nullptr};
    ASSERT_EQ(1, PRAXO_Dev_Open(&open));
    m_Handle = open.handle;
    PraxoSim_SetUnpaced(1);
}

void SimTest::Close() {
    if (m_Capturing) {
        PRAXO_Cap_Stop(m_Handle);
        PRAXO_Buf_Release(m_Handle);
        m_Capturing = false;
    }
    if (m_Handle) PRAXO_Dev_Close(m_Handle);
    m_Handle = nullptr;
    PRAXO_Api_Uninit();
}

void SimTest::StartCapture() {
    m_Frame = PRAXO_FRAME{};
    m_Frame.requestedFormat = PRAXO_FORMAT_RGB24;
    m_Frame.allocation = 1;
    ASSERT_EQ(1, PRAXO_Buf_Alloc(m_Handle, &m_Frame));
    ASSERT_NE(nullptr, m_Frame.buffer);
    ASSERT_EQ(1, PRAXO_Cap_Start(m_Handle, 0));
    m_Capturing = true;
}

Frame SimTest::Wait() {
    Frame f;
    f.status = PRAXO_Buf_WaitForFrame(m_Handle, &m_Frame);
    if (f.status != 1) return f;
    f.width = m_Frame.width;
    f.height = m_Frame.height;
    f.headerLength = m_Frame.headerLength;
    const unsigned char* start = m_Frame.buffer + m_Frame.headerLength;
    f.pixels.assign(start, start + static_cast<size_t>(f.width) * f.height * 3);
    return f;
}

std::string SimTest::Log() const { return support::CallLogText(); }
