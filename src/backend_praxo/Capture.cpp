// Starting and stopping capture, and the thread that moves frames into the engine.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

#include "backend_praxo/CameraDevice.h"
#include "backend_praxo/FramePixels.h"
#include "platform/Clock.h"
#include "platform/Debug.h"

namespace {

// A toggle that arrives while another one runs is dropped, not queued.
std::atomic_flag CaptureToggleBusy = ATOMIC_FLAG_INIT;

// A wait that fails at once (a removed camera) would otherwise spin a core.
constexpr uint32_t kFailedWaitPauseMs = 10;

// The pins offer at most 10 resolutions; a longer list is read no further when sizing
// the library's buffer.
constexpr int kListedResolutions = 64;

}  // namespace

void CameraDevice::ToggleCapture() {
    if (CaptureToggleBusy.test_and_set()) return;
    // Cleared on every way out: a toggle left marked busy would drop every later one,
    // and no stream of the process could start again.
    struct ClearBusy {
        ~ClearBusy() { CaptureToggleBusy.clear(); }
    } clear;
    if (m_Handle) {
        if (m_Running == 1)
            StopSequence();
        else
            StartSequence();
    }
}

// A capture left running while no engine played (a settings dialog's restart met a
// stop) is joined as it is: toggling it would turn it off.
void CameraDevice::JoinCapture() {
    platform::AutoLock hold(m_PlayLock);
    ++m_Players;
    if (m_Running == 0) {
        SetRawDepth(8);
        ToggleCapture();
    }
}

// Only the last player stops capture, and only a running one: a stop never starts it.
void CameraDevice::LeaveCapture() {
    platform::AutoLock hold(m_PlayLock);
    if (m_Players > 0) --m_Players;
    if (m_Players == 0 && m_Running == 1) ToggleCapture();
}

bool CameraDevice::Streaming() {
    platform::AutoLock hold(m_PlayLock);
    return m_Players > 0;
}

void CameraDevice::SetOutput(const void* owner, unsigned char* output, std::size_t capacity, FrameSignal* signal) {
    platform::AutoLock hold(m_OutputLock);
    for (auto it = m_Outputs.begin(); it != m_Outputs.end(); ++it) {
        if (it->owner != owner) continue;
        // Nothing publishes into a signal let go of any more: its readers must not wait.
        FrameSignal* previous = it->signal;
        if (output) {
            it->buffer = output;
            it->capacity = capacity;
            it->signal = signal;
        } else {
            m_Outputs.erase(it);
        }
        if (previous && previous != (output ? signal : nullptr)) previous->End();
        return;
    }
    if (output) m_Outputs.push_back(FrameOutput{owner, output, capacity, signal});
}

// Under m_OutputLock, like the loss the drawing thread reports: a loss is either seen
// here or ends the signal after this Begin.
void CameraDevice::BeginFrames(FrameSignal& signal) {
    platform::AutoLock hold(m_OutputLock);
    if (m_Running == 1 && !m_Lost) signal.Begin();
}

void CameraDevice::StartSequence() {
    m_Running = 1;
    m_Lost = false;
    if (m_DrawingEnded) return;
    // Made before the library is touched: a refused allocation here leaves nothing
    // started behind it.
    std::unique_ptr<platform::Event> ended;
    try {
        ended = std::make_unique<platform::Event>(platform::Event::ManualReset);
    } catch (const std::bad_alloc&) {
        m_Running = 0;
        return;
    }
    // The allocation fills in the buffer pointer only: what the record holds besides
    // (the last run's frame, or anything at all) says nothing about this buffer.
    m_FrameBufferBytes = FramePixels::BufferBytes(LargestListedFrameBytes());
    m_FrameRecord.buffer = nullptr;
    m_FrameRecord.requestedFormat = PRAXO_FORMAT_RGB24;
    m_FrameRecord.allocation = 1;
    PRAXO_Buf_Alloc(m_Handle, &m_FrameRecord);
    m_FrameDropped = false;
    PRAXO_Cap_Start(m_Handle, 0);
    m_DrawingEnded = std::move(ended);
    if (StartDrawingThreadOrNot()) return;
    // No thread would ever set the end event a stop waits for: leave capture off.
    m_Running = 0;
    m_DrawingEnded.reset();
    PRAXO_Cap_Stop(m_Handle);
    PRAXO_Buf_Release(m_Handle);
}

bool CameraDevice::StartDrawingThread() {
    return m_DrawingThread.Start([this] { DrawingThread(); });
}

// A start refused for want of memory is a thread that did not start: the caller (a
// pin's streaming thread, a settings dialog) must find capture off, not half started.
bool CameraDevice::StartDrawingThreadOrNot() {
    try {
        return StartDrawingThread();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The flag goes first so the woken thread leaves; the library buffer goes last,
// once nothing can read it any more.
void CameraDevice::StopSequence() {
    m_Running = 0;
    if (!m_DrawingEnded) return;
    PRAXO_Buf_AbortWait(m_Handle);
    m_DrawingEnded->Wait(platform::kInfinite);
    m_DrawingThread.Join();
    m_DrawingEnded.reset();
    PRAXO_Cap_Stop(m_Handle);
    PRAXO_Buf_Release(m_Handle);
}

void CameraDevice::DrawingThread() {
    platform::DebugOutput("Enter drawing thread!\n");
    while (m_Running == 1) {
        m_FrameRecord.requestedFormat = PRAXO_FORMAT_RGB24;
        if (WaitForFrame(m_FrameRecord) == 1 && m_FrameRecord.buffer) {
            CopyFrame();
        } else if (m_Running == 1) {
            if (!m_Lost && !CameraAnswers()) CameraLost();
            platform::SleepMs(kFailedWaitPauseMs);
        }
    }
    m_DrawingEnded->Set();
    platform::DebugOutput("Leave drawing thread!\n");
}

int CameraDevice::WaitForFrame(PRAXO_FRAME& frame) { return PRAXO_Buf_WaitForFrame(m_Handle, &frame); }

// The library allocates its buffer once per capture run, for any frame the camera makes.
// A size whose frame an int cannot count is none the engines stream, and no buffer of a
// 32-bit process: believing it would let any frame record through.
uint64_t CameraDevice::LargestListedFrameBytes() {
    const int count = std::min(GetResolutionCount(), kListedResolutions);
    uint64_t largest = 0;
    for (int i = 0; i < count; ++i) {
        const uint64_t bytes = uint64_t(std::max(GetResWidth(i), 0)) * uint64_t(std::max(GetResHeight(i), 0)) * 3;
        if (bytes <= uint64_t(std::numeric_limits<int>::max())) largest = std::max(largest, bytes);
    }
    return largest;
}

// Each engine's buffer gets its own copy. A frame larger than a buffer (a resolution
// changed mid-capture) is cut to it. A frame whose record claims more than the library's
// buffer holds is not copied: the engines keep the last good frame, and its signal
// hears of nothing. The frame is published under the lock the engine's copy takes, once
// it is written: the count an engine reads there is the frame it holds.
void CameraDevice::CopyFrame() {
    const FramePixels pixels = FramePixels::Of(m_FrameRecord, m_FrameBufferBytes);
    if (!pixels.data) {
        // One line for each run of such frames, not one per frame.
        if (!m_FrameDropped)
            platform::DebugOutputF("Frame dropped: %u header bytes and %ux%u pixels do not fit the library's %.0f-byte buffer\n",
                                   unsigned(m_FrameRecord.headerLength), unsigned(m_FrameRecord.width),
                                   unsigned(m_FrameRecord.height), double(m_FrameBufferBytes));
        m_FrameDropped = true;
        return;
    }
    m_FrameDropped = false;
    platform::AutoLock hold(m_OutputLock);
    for (const FrameOutput& output : m_Outputs) {
        std::memcpy(output.buffer, pixels.data, std::min(pixels.bytes, output.capacity));
        if (output.signal) output.signal->Publish();
    }
}

// The library's wait fails at once after a removal and says nothing more; a device call
// that fails as well tells a lost camera from a wait that merely failed.
bool CameraDevice::CameraAnswers() {
    PRAXO_INFO info = {};
    info.id = PRAXO_INFO_PRODUCT;
    return PRAXO_Dev_GetInfo(m_Handle, &info) == 1;
}

void CameraDevice::CameraLost() {
    platform::AutoLock hold(m_OutputLock);
    m_Lost = true;
    for (const FrameOutput& output : m_Outputs)
        if (output.signal) output.signal->End();
}
