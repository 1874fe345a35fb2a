// Starting and stopping capture, and the thread that moves frames into the engine.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "backend_praxo/CameraDevice.h"
#include "platform/Clock.h"
#include "platform/Debug.h"

namespace {

// A toggle that arrives while another one runs is dropped, not queued.
std::atomic_flag CaptureToggleBusy = ATOMIC_FLAG_INIT;

// A wait that fails at once (a removed camera) would otherwise spin a core.
constexpr uint32_t kFailedWaitPauseMs = 10;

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
    m_FrameRecord.buffer = nullptr;
    m_FrameRecord.requestedFormat = PRAXO_FORMAT_RGB24;
    m_FrameRecord.allocation = 1;
    PRAXO_Buf_Alloc(m_Handle, &m_FrameRecord);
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
        if (PRAXO_Buf_WaitForFrame(m_Handle, &m_FrameRecord) == 1 && m_FrameRecord.buffer) {
            CopyFrame();
        } else if (m_Running == 1) {
            if (!m_Lost && !CameraAnswers()) CameraLost();
            platform::SleepMs(kFailedWaitPauseMs);
        }
    }
    m_DrawingEnded->Set();
    platform::DebugOutput("Leave drawing thread!\n");
}

// Each engine's buffer gets its own copy. A frame larger than a buffer (a resolution
// changed mid-capture) is cut to it. The frame is published under the lock the engine's
// copy takes, once it is written: the count an engine reads there is the frame it holds.
void CameraDevice::CopyFrame() {
    std::size_t bytes = std::size_t(m_FrameRecord.width) * m_FrameRecord.height * 3;
    const unsigned char* pixels = m_FrameRecord.buffer + m_FrameRecord.headerLength;
    platform::AutoLock hold(m_OutputLock);
    for (const FrameOutput& output : m_Outputs) {
        std::memcpy(output.buffer, pixels, std::min(bytes, output.capacity));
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
