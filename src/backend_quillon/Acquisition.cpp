// Starting and stopping acquisition, its two threads and the conversion of decoded
// images into the engines' RGB24 buffers, for the engines that take them.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "backend_quillon/CameraDevice.h"
#include "platform/Clock.h"
#include "platform/Debug.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A start, stop or restart that arrives while another one runs is dropped, not queued.
std::atomic<bool> CaptureToggleBusy{false};

class BusyClaim {
public:
    BusyClaim() : m_Claimed(!CaptureToggleBusy.exchange(true)) {}
    ~BusyClaim() {
        if (m_Claimed) CaptureToggleBusy = false;
    }
    BusyClaim(const BusyClaim&) = delete;
    BusyClaim& operator=(const BusyClaim&) = delete;
    bool Claimed() const { return m_Claimed; }

private:
    bool m_Claimed;
};

// A library that answers "no frame yet" at once would otherwise keep a core busy; the
// first few answers are retried at once, then the pause grows by 1 ms up to 10 ms.
constexpr int kImmediateRetries = 3;
constexpr uint32_t kLongestPauseMs = 10;

// Decoded image header, little-endian.
constexpr std::size_t kWidthAt = 4;
constexpr std::size_t kHeightAt = 6;
constexpr std::size_t kGreyAt = 9;
constexpr std::size_t kOffsetAt = 12;
constexpr std::size_t kHeaderFields = 14;

unsigned Word(const unsigned char* at) { return unsigned(at[0]) | unsigned(at[1]) << 8; }

void ExpandGrey(const unsigned char* grey, unsigned char* rgb, std::size_t pixels) {
    std::size_t i = 0;
#ifdef __SSE2__
    // Each pixel spread over a 32-bit lane (four equal bytes); shifting a 64-bit lane down
    // by one byte leaves two pixels' six bytes at its bottom, stored 6 bytes apart. Every
    // 8-byte store spills two bytes that the next one overwrites, so the loop stops while
    // a pixel is still left for the tail to write.
    for (; i + 17 <= pixels; i += 16) {
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grey + i));
        const __m128i pairsLow = _mm_unpacklo_epi8(g, g);
        const __m128i pairsHigh = _mm_unpackhi_epi8(g, g);
        const __m128i lanes[4] = {
            _mm_srli_epi64(_mm_unpacklo_epi16(pairsLow, pairsLow), 8),
            _mm_srli_epi64(_mm_unpackhi_epi16(pairsLow, pairsLow), 8),
            _mm_srli_epi64(_mm_unpacklo_epi16(pairsHigh, pairsHigh), 8),
            _mm_srli_epi64(_mm_unpackhi_epi16(pairsHigh, pairsHigh), 8),
        };
        unsigned char* out = rgb + 3 * i;
        for (int k = 0; k < 4; ++k) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12 * k), lanes[k]);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12 * k + 6), _mm_srli_si128(lanes[k], 8));
        }
    }
#endif
    for (; i < pixels; ++i) {
        const unsigned char g = grey[i];
        rgb[3 * i] = g;
        rgb[3 * i + 1] = g;
        rgb[3 * i + 2] = g;
    }
}

}  // namespace

std::size_t ConvertToRgb24(const unsigned char* image, std::size_t imageBytes, unsigned char* output,
                           std::size_t capacity) {
    if (!image || !output || imageBytes < kHeaderFields) return 0;
    // 64-bit sizes: a wrong header must not wrap a 32-bit count into a small one.
    const uint64_t pixels = uint64_t(Word(image + kWidthAt)) * Word(image + kHeightAt);
    const bool grey = image[kGreyAt] == 1;
    const uint64_t offset = Word(image + kOffsetAt);
    const uint64_t bytesIn = pixels * (grey ? 1 : 3);
    const uint64_t bytesOut = pixels * 3;
    if (bytesOut == 0 || offset > imageBytes || bytesIn > imageBytes - offset || bytesOut > capacity) return 0;
    if (grey)
        ExpandGrey(image + offset, output, std::size_t(pixels));
    else
        std::memcpy(output, image + offset, std::size_t(bytesOut));
    return std::size_t(bytesOut);
}

// ---- Start and stop ----

void CameraDevice::ToggleCapture() {
    BusyClaim busy;
    if (!busy.Claimed()) return;
    if (m_Running)
        StopCapture();
    else
        StartAcquisition();
}

// Under a busy claim.
void CameraDevice::StopCapture() {
    if (!m_Running) return;
    StopAcquisition();
    WriteResolutionKey();
    ::SaveConfiguration(0, m_Name);
}

// Acquisition left running while nobody played (a stop that met a toggle in progress)
// is joined as it is. Start and stop are asked for by name, not toggled: a camera lost
// between a check and the toggle must not turn a stop into a start.
void CameraDevice::JoinCapture(const EngineHold&) {
    platform::AutoLock hold(m_PlayLock);
    ++m_Players;
    if (m_Running) return;
    BusyClaim busy;
    if (busy.Claimed() && !m_Running) StartAcquisition();
}

void CameraDevice::LeaveCapture(const EngineHold&) {
    platform::AutoLock hold(m_PlayLock);
    if (m_Players > 0) --m_Players;
    if (m_Players > 0) return;
    BusyClaim busy;
    if (busy.Claimed()) StopCapture();
}

int CameraDevice::Players() {
    platform::AutoLock hold(m_PlayLock);
    return m_Players;
}

int CameraDevice::SetResolution(int index) { return SetResolution(index, 0); }

// The first stream to start fixes the camera's size for as long as any other engine
// plays; asking for the size it has still reaches the camera.
int CameraDevice::SetResolution(int index, int ownPlayers) {
    if (index < 0) index = 0;
    platform::AutoLock play(m_PlayLock);
    if (m_Players > ownPlayers && index != GetResolution()) return 0;
    return ChangeResolution(index);
}

// Held across the check, the change and the engine's resizing, so no engine starts
// playing in between.
bool CameraDevice::ApplyResolution(const EngineHold&, int index, int ownPlayers,
                                   const std::function<void()>& resized) {
    platform::AutoLock play(m_PlayLock);
    if (index != GetResolution() && m_Players > ownPlayers) return false;
    SetResolution(index, ownPlayers);
    resized();
    return true;
}

// Under m_PlayLock.
int CameraDevice::ChangeResolution(int index) {
    BusyClaim busy;
    if (!busy.Claimed()) return 0;
    // The buffers are sized for the running resolution: the library must not write a
    // larger frame into them, so acquisition goes on afresh at the new size.
    const bool restart = m_Running;
    if (restart)
        StopAcquisition();
    else
        JoinEnded();
    WriteResolutionKey();
    int result;
    const models::EnlargedMode* enlarged = Model().enlarged;
    if (enlarged && index == enlarged->index) {
        const std::size_t resizeBytes = std::size_t(kMaxHeadLength) + enlarged->FrameBytes();
        if (m_Resize.size() < resizeBytes) {
            // The resize writes an image header before the pixels, and only each image
            // says how long it is (a 16-bit offset): room for the longest one it can
            // name. The conversion checks the real one per frame.
            try {
                m_Resize.assign(resizeBytes, 0);
                platform::AutoLock output(m_OutputLock);
                m_Newest = nullptr;
                m_NewestResize.assign(resizeBytes, 0);
            } catch (const std::bad_alloc&) {
                // Both or neither: ShowThread swaps the two.
                std::vector<unsigned char>().swap(m_Resize);
                if (restart) StartAcquisition();
                return 0;
            }
        }
        m_Enlarged = enlarged;
        result = ::SetResolution(0, m_Name);
    } else {
        m_Enlarged = nullptr;
        result = ::SetResolution(index, m_Name);
    }
    if (restart) StartAcquisition();
    return result;
}

bool CameraDevice::PrepareCapture() {
    const int size = std::max(RecvMemSize(), 0);
    {
        platform::AutoLock output(m_OutputLock);
        m_Newest = nullptr;
        for (FrameOutput& entry : m_Outputs) entry.due = 0;
        try {
            m_NewestImage.assign(std::size_t(size) * 3, 0);
        } catch (const std::bad_alloc&) {
            std::vector<unsigned char>().swap(m_NewestImage);
            return false;
        }
    }
    {
        platform::AutoLock hold(m_RawLock);
        try {
            m_RawGrab.assign(std::size_t(size), 0);
            m_RawReady.assign(std::size_t(size), 0);
            m_RawShow.assign(std::size_t(size), 0);
            m_Image.assign(std::size_t(size) * 3, 0);
            m_RecvSize = size;
            m_NewRaw = false;
            m_Prepared = true;
            return true;
        } catch (const std::bad_alloc&) {
            FreeBuffers();
        }
    }
    // A start that failed holds none of its buffers, the newest frame's twin included.
    platform::AutoLock output(m_OutputLock);
    std::vector<unsigned char>().swap(m_NewestImage);
    return false;
}

// The frames due go into their engines' buffers first: after the end, each engine holds
// the newest frame, as it would had it waited.
void CameraDevice::ReleaseCapture() {
    m_Running = false;
    {
        platform::AutoLock output(m_OutputLock);
        DeliverDue();
        std::vector<unsigned char>().swap(m_NewestImage);
    }
    platform::AutoLock hold(m_RawLock);
    if (!m_Prepared) return;
    FreeBuffers();
    m_Prepared = false;
    ++m_Releases;
}

// Under m_RawLock.
void CameraDevice::FreeBuffers() {
    std::vector<unsigned char>().swap(m_RawGrab);
    std::vector<unsigned char>().swap(m_RawReady);
    std::vector<unsigned char>().swap(m_RawShow);
    std::vector<unsigned char>().swap(m_Image);
}

// A removed signal is ended: nothing publishes into it any more, so its readers must not
// wait. The list grows only here, never on the frame path.
bool CameraDevice::SetOutput(const EngineHold&, const void* owner, unsigned char* buffer, int capacity,
                             FrameSignal* signal) {
    platform::AutoLock hold(m_OutputLock);
    auto found = std::find_if(m_Outputs.begin(), m_Outputs.end(),
                              [owner](const FrameOutput& output) { return output.owner == owner; });
    if (!buffer) {
        if (found == m_Outputs.end()) return true;
        if (found->signal) found->signal->End();
        m_Outputs.erase(found);
        return true;
    }
    FrameOutput output{owner, buffer, std::size_t(std::max(capacity, 0)), signal};
    FrameSignal* previous = nullptr;
    if (found == m_Outputs.end()) {
        try {
            m_Outputs.push_back(output);
        } catch (const std::bad_alloc&) {
            return false;
        }
    } else {
        previous = found->signal;
        output.waiters = found->waiters;
        output.due = found->due;
        *found = output;
    }
    if (signal == previous) return true;
    if (previous) previous->End();
    if (signal) {
        if (m_Running)
            signal->Begin();
        else
            signal->End();
    }
    return true;
}

bool CameraDevice::ReplaceOutput(const EngineHold& engine, const void* owner, FrameSignal* signal,
                                 const std::function<OutputBuffer()>& exchange) {
    platform::AutoLock hold(m_OutputLock);
    const OutputBuffer buffer = exchange();
    return SetOutput(engine, owner, buffer.bytes, int(buffer.capacity), signal);
}

uint64_t CameraDevice::CopyOutput(const EngineHold&, const unsigned char* frame, unsigned char* destination,
                                  std::size_t bytes, const FrameSignal& signal) {
    platform::AutoLock hold(m_OutputLock);
    for (FrameOutput& output : m_Outputs) {
        if (output.signal == &signal) Deliver(output);
    }
    if (destination && frame && bytes > 0) std::memcpy(destination, frame, bytes);
    return signal.Count();
}

void CameraDevice::Attend(const void* owner, int waits) {
    platform::AutoLock hold(m_OutputLock);
    for (FrameOutput& output : m_Outputs) {
        if (output.owner != owner) continue;
        output.waiters = std::max(output.waiters + waits, 0);
        if (waits > 0) Deliver(output);
    }
}

void CameraDevice::BeginIfRunning(const EngineHold&, FrameSignal& signal) {
    platform::AutoLock hold(m_OutputLock);
    if (m_Running) signal.Begin();
}

CameraDevice::FrameOutput CameraDevice::OutputOf(const void* owner) {
    platform::AutoLock hold(m_OutputLock);
    for (const FrameOutput& output : m_Outputs)
        if (output.owner == owner) return output;
    return FrameOutput{};
}

std::size_t CameraDevice::OutputCount() {
    platform::AutoLock hold(m_OutputLock);
    return m_Outputs.size();
}

// Threads of an acquisition that ended by itself (a lost camera) have released what
// they used and are only joined here.
void CameraDevice::JoinEnded() {
    m_GrabThread.Join();
    m_ShowThread.Join();
}

void CameraDevice::StartAcquisition() {
    JoinEnded();
    m_Running = true;
    if (!PrepareCapture()) {
        m_Running = false;
        return;
    }
    m_StreamName = m_Name;
    m_Lost = false;
    m_GrabEnded.Reset();
    m_ShowEnded.Reset();
    m_RawArrived.Reset();
    {
        platform::AutoLock hold(m_OutputLock);
        for (const FrameOutput& output : m_Outputs)
            if (output.signal) output.signal->Begin();
    }
    m_ThreadsAlive = 2;
    bool grabbing = false;
    bool showing = false;
    try {
        grabbing = m_GrabThread.Start([this] { GrabThread(); });
        if (grabbing) showing = m_ShowThread.Start([this] { ShowThread(); });
    } catch (const std::bad_alloc&) {
    }
    if (showing) return;
    // Half started: the thread that runs ends at once, and the caller finds acquisition off.
    m_Running = false;
    m_RawArrived.Set();
    JoinEnded();
    ReleaseCapture();
    EndSignal();
}

void CameraDevice::StopAcquisition() {
    m_Running = false;
    m_RawArrived.Set();
    JoinEnded();
    ReleaseCapture();
    EndSignal();
}

void CameraDevice::EndSignal() {
    platform::AutoLock hold(m_OutputLock);
    for (const FrameOutput& output : m_Outputs)
        if (output.signal) output.signal->End();
}

// The thread that meets the lost camera ends acquisition for both.
void CameraDevice::CameraLost() {
    m_Lost = true;
    m_Running = false;
    m_RawArrived.Set();
    EndSignal();
}

// After a loss the thread that ends last releases: nobody else would until the next start.
void CameraDevice::ThreadEnded() {
    if (m_ThreadsAlive.fetch_sub(1) == 1 && m_Lost) ReleaseCapture();
}

// ---- The threads ----

void CameraDevice::GrabThread() {
    platform::DebugOutput("GrabThread");
    const char* name = m_StreamName.c_str();
    bool lost = false;
    int notYet = 0;
    while (m_Running) {
        const int result = ::GetRawData(m_RawGrab.data(), m_RecvSize, name);
        platform::DebugOutputF("ret =================== %d\n", result);
        platform::DebugOutputF("pIn->size ============= %d\n", m_RecvSize);
        platform::DebugOutput("CameraGetRawData");
        if (result == 0) {
            platform::DebugOutput("GrabThread-NO_FAIL");
            {
                platform::AutoLock hold(m_RawLock);
                m_RawGrab.swap(m_RawReady);
                m_NewRaw = true;
            }
            m_RawArrived.Set();
            notYet = 0;
        } else if (result == kCameraGone) {
            lost = true;
            CameraLost();
        } else if (++notYet > kImmediateRetries) {
            platform::SleepMs(std::min<uint32_t>(uint32_t(notYet - kImmediateRetries), kLongestPauseMs));
        }
    }
    if (!lost) {
        platform::DebugOutput("GrabThread-end");
        m_GrabEnded.Set();
    }
    ThreadEnded();
}

void CameraDevice::ShowThread() {
    platform::DebugOutput("ShowThread");
    const char* name = m_StreamName.c_str();
    bool lost = false;
    while (m_Running) {
        bool fresh = false;
        {
            platform::AutoLock hold(m_RawLock);
            if (m_NewRaw) {
                m_NewRaw = false;
                m_RawShow.swap(m_RawReady);
                fresh = true;
            }
        }
        if (!fresh) {
            m_RawArrived.Wait();
            continue;
        }
        const int result = ::DecodeRaw2Image(m_RawShow.data(), m_Image.data(), name);
        if (result == 0) {
            ConvertFrame();
        } else if (result == kCameraGone) {
            platform::DebugOutput("ShowThread-NO_CAMERA");
            lost = true;
            CameraLost();
        }
    }
    if (!lost) {
        platform::DebugOutput("showThread-end");
        m_ShowEnded.Set();
    }
    ThreadEnded();
}

// The resize reads only ShowThread's own image, so it runs before the output lock. The
// decoded frame then becomes the newest, swapped with the one before (no copy), and goes
// into the buffers of the engines that wait: converted once, into the first it fits, and
// copied from there into the others. The rest have it due: their next wait or copy
// converts it, so a frame nobody takes costs no conversion.
void CameraDevice::ConvertFrame() {
    std::vector<unsigned char>* decoded = &m_Image;
    std::vector<unsigned char>* newest = &m_NewestImage;
    if (const models::EnlargedMode* enlarged = m_Enlarged) {
        if (m_Resize.empty()) return;
        ::ResizeImage(m_Image.data(), m_Resize.data(), enlarged->width, enlarged->height);
        decoded = &m_Resize;
        newest = &m_NewestResize;
    }
    platform::AutoLock hold(m_OutputLock);
    if (newest->size() != decoded->size()) return;
    decoded->swap(*newest);
    m_Newest = newest;
    const unsigned char* converted = nullptr;
    std::size_t bytes = 0;
    for (FrameOutput& output : m_Outputs) {
        ++output.due;
        if (output.waiters > 0) Deliver(output, converted, bytes);
    }
}

void CameraDevice::Deliver(FrameOutput& output) {
    const unsigned char* converted = nullptr;
    std::size_t bytes = 0;
    Deliver(output, converted, bytes);
}

void CameraDevice::Deliver(FrameOutput& output, const unsigned char*& converted, std::size_t& bytes) {
    const uint64_t frames = output.due;
    output.due = 0;
    if (!m_Newest || frames == 0) return;
    if (!converted) {
        bytes = ConvertToRgb24(m_Newest->data(), m_Newest->size(), output.buffer, output.capacity);
        if (bytes == 0) return;
        converted = output.buffer;
    } else {
        if (bytes > output.capacity) return;
        std::memcpy(output.buffer, converted, bytes);
    }
    ++m_OutputWrites;
    if (output.signal) output.signal->Publish(frames);
}

void CameraDevice::DeliverDue() {
    // Converted once, copied into the others, as a pass of ShowThread does.
    const unsigned char* converted = nullptr;
    std::size_t bytes = 0;
    for (FrameOutput& output : m_Outputs)
        if (output.due > 0) Deliver(output, converted, bytes);
    m_Newest = nullptr;
}
