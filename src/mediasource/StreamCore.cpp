#include "mediasource/StreamCore.h"

#include <algorithm>
#include <chrono>

#include "filter/engine/CameraConfig.h"
#include "filter/engine/DeliverableProfile.h"
#include "filter/sharpen/SharpenPool.h"
#include "filter/sharpen/SharpenSwitch.h"
#include "filter/sharpen/UnsharpMask.h"
#include "platform/Clock.h"
#include "platform/Debug.h"

namespace mediasource {
namespace {

// A frame wait is bounded so that long exposures and a silent camera are told apart
// from a lost one (which answers at once); the wait is simply started again.
constexpr uint32_t kFrameWaitMs = 1000;
// A wait that ends at once without a frame is looked at once more after this pause
// before the camera counts as lost.
constexpr uint32_t kLostConfirmMs = 100;

int64_t TicksToTime(uint32_t ms) { return static_cast<int64_t>(ms) * 10000; }

}  // namespace

StreamCore::StreamCore(std::unique_ptr<CameraEngine> engine, CameraDeviceAccess& device, StreamEvents& events)
    : m_Engine(std::move(engine)), m_Device(device), m_Events(events), m_Types(OfferedTypes(device)) {
    // The camera's current size in the first format, as the pin starts at the current size.
    const int resolution = m_Device.GetResolution();
    for (size_t i = 0; i < m_Types.size() && m_Current < 0; ++i)
        if (m_Types[i].resolution == resolution) m_Current = static_cast<int>(i);
    if (m_Current < 0 && !m_Types.empty()) m_Current = 0;
    m_Worker.Start([this] { Work(); });
}

StreamCore::~StreamCore() { Shutdown(); }

int StreamCore::CurrentType() const {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Current;
}

StreamCore::State StreamCore::CurrentState() const {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_State;
}

size_t StreamCore::PendingRequests() const {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Requests.size();
}

// As the format page does it: through the record, and only while no stream of the
// process holds the camera at its size.
bool StreamCore::SwitchResolutionLocked(int resolution) {
    if (m_Device.GetResolution() == resolution) return true;
    if (m_Device.Streaming()) return false;
    CameraConfig record;
    if (m_Engine->GetConfig(&record) != 1) return false;
    record.m_Format.m_Resolution = resolution;
    return m_Engine->SetConfig(&record) == 1 && m_Device.GetResolution() == resolution;
}

StreamCore::Status StreamCore::SelectType(int index) {
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_State == State::Shutdown) return Status::Shutdown;
    if (index < 0 || static_cast<size_t>(index) >= m_Types.size()) return Status::NotOffered;
    const OfferedType& wanted = m_Types[static_cast<size_t>(index)];
    if (m_State != State::Stopped) {
        if (m_Current < 0 || wanted.resolution != m_Types[static_cast<size_t>(m_Current)].resolution)
            return Status::Busy;
    } else if (!SwitchResolutionLocked(wanted.resolution)) {
        return Status::Busy;
    }
    m_Current = index;
    return Status::Ok;
}

int64_t StreamCore::NowLocked() const {
    if (m_State != State::Running) return m_BaseTime;
    return m_BaseTime + TicksToTime(platform::TickCount() - m_BaseTick);
}

void StreamCore::CancelWaitsLocked() {
    ++m_Generation;
    m_Cancelled = true;
    m_Engine->WakeWaiters();
    m_Wake.notify_all();
}

void StreamCore::StopEngineLocked(std::unique_lock<std::mutex>& hold) {
    m_Idle.wait(hold, [&] { return !m_InEngine; });
    if (!m_EngineRunning) return;
    m_EngineRunning = false;
    m_Engine->Stop();
    m_Engine->UnInit();
    m_SharpenPool.reset();  // joins its workers
}

StreamCore::Status StreamCore::Start(std::optional<int64_t> position) {
    std::unique_lock<std::mutex> hold(m_Lock);
    if (m_State == State::Shutdown) return Status::Shutdown;
    const State before = m_State;
    if (before == State::Stopped) {
        if (m_Current < 0) return Status::CameraFailed;
        const OfferedType& type = m_Types[static_cast<size_t>(m_Current)];
        // Another stream of the process may have moved the camera while this one was stopped.
        if (!SwitchResolutionLocked(type.resolution)) return Status::Busy;
        m_Idle.wait(hold, [&] { return !m_InEngine; });
        if (m_Engine->Init(0) != 1) {
            m_Engine->UnInit();
            return Status::CameraFailed;
        }
        if (m_Engine->Play() != 1) {
            m_Engine->Stop();
            m_Engine->UnInit();
            return Status::CameraFailed;
        }
        // Makes the engine re-apply the saved parameter team, as the pin's start does.
        CameraConfig discarded;
        m_Engine->GetConfig(&discarded);
        BITMAPINFOHEADER header{};
        m_Engine->GetImageInfo(&header);
        if (header.biWidth != type.width || header.biHeight != type.height ||
            m_Engine->FrameBytes() < type.width * type.height * 3) {
            m_Engine->Stop();
            m_Engine->UnInit();
            return Status::Busy;
        }
        m_EngineRunning = true;
        if (ActiveProfile().sharpenFrames)
            m_SharpenPool = SharpenPool::Create(SharpenPool::ThreadsForThisMachine());
        // The first sample is a frame newer than the one the engine holds now.
        m_LastFrame = m_Engine->CopyFrame(nullptr, 0);
        m_Lost = false;
        m_BaseTime = position.value_or(0);
        m_LastSampleTime = -1;
    } else {
        // Resumed where it was paused, or moved to the new position.
        m_BaseTime = position ? *position : NowLocked();
        if (position) m_LastSampleTime = -1;
    }
    m_BaseTick = platform::TickCount();
    ++m_Generation;
    m_Cancelled = false;
    m_NextIsDiscontinuity = true;
    m_State = State::Running;
    m_Events.Started(m_BaseTime, before == State::Stopped, before != State::Stopped && position.has_value());
    m_Wake.notify_all();
    return Status::Ok;
}

StreamCore::Status StreamCore::Pause() {
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_State == State::Shutdown) return Status::Shutdown;
    if (m_State != State::Running) return Status::InvalidTransition;
    m_BaseTime = NowLocked();
    m_State = State::Paused;
    CancelWaitsLocked();
    m_Events.Paused();
    return Status::Ok;
}

StreamCore::Status StreamCore::Stop() {
    std::deque<RequestToken> dropped;  // released after the lock: a token is the host's object
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        if (m_State == State::Shutdown) return Status::Shutdown;
        m_State = State::Stopped;
        CancelWaitsLocked();
        StopEngineLocked(hold);
        m_Lost = false;
        dropped.swap(m_Requests);
        m_Events.Stopped();
    }
    return Status::Ok;
}

StreamCore::Status StreamCore::Request(RequestToken token) {
    std::unique_lock<std::mutex> hold(m_Lock);
    if (m_State == State::Shutdown) return Status::Shutdown;
    if (m_State == State::Stopped) return Status::WrongState;
    if (m_Lost) {
        // An asynchronous error is told one way only: the event went already.
        hold.unlock();
        token.reset();
        return Status::Dropped;
    }
    m_Requests.push_back(std::move(token));
    m_Wake.notify_all();
    return Status::Ok;
}

void StreamCore::Shutdown() {
    std::deque<RequestToken> dropped;
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        if (m_State != State::Shutdown) {
            m_State = State::Shutdown;
            m_Quit = true;
            CancelWaitsLocked();
            StopEngineLocked(hold);
            dropped.swap(m_Requests);
        }
    }
    if (m_Worker.Joinable() && !m_Worker.IsCurrent()) m_Worker.Join();
}

void StreamCore::Work() {
    std::vector<unsigned char> raw;
    std::vector<uint8_t> converted;
    unsigned lostInARow = 0;
    std::unique_lock<std::mutex> hold(m_Lock);
    for (;;) {
        m_Wake.wait(hold, [&] { return m_Quit || (m_State == State::Running && !m_Requests.empty() && !m_Lost); });
        if (m_Quit) return;
        const uint64_t generation = m_Generation;
        const uint64_t last = m_LastFrame;
        const OfferedType type = m_Types[static_cast<size_t>(m_Current)];
        SharpenPool* pool = m_SharpenPool.get();
        m_InEngine = true;
        hold.unlock();

        const uint32_t waitStart = platform::TickCount();
        const uint64_t newest = m_Engine->WaitNewerFrame(last, kFrameWaitMs, m_Cancelled);
        const uint32_t waited = platform::TickCount() - waitStart;
        uint64_t copied = 0;
        bool ended = false;
        bool ready = false;
        if (newest > last && !m_Cancelled) {
            raw.resize(static_cast<size_t>(std::max(m_Engine->FrameBytes(), 0)));
            copied = m_Engine->CopyFrame(raw.data(), static_cast<int>(raw.size()));
            const size_t frameBytes = static_cast<size_t>(type.width) * static_cast<size_t>(type.height) * 3;
            if (copied > last && raw.size() >= frameBytes) {
                if (ActiveProfile().sharpenFrames && g_SharpenFrames) {
                    const float strength = g_SharpenStrength;  // one value for sigma and amount
                    if (pool) pool->Sharpen(raw.data(), type.width, type.height, strength, strength, 0);
                    else UnsharpMask(raw.data(), type.width, type.height, strength, strength, 0);
                }
                converted.resize(type.bytes);
                ready = convert::ConvertFrame(raw.data(), type.width * 3, type.width, type.height, type.format,
                                              converted.data(), converted.size());
                if (!ready) platform::DebugOutputF("media source: no conversion to format %d", int(type.format));
            }
        } else if (!m_Cancelled && waited < kFrameWaitMs) {
            ended = true;  // acquisition is not running: at once, without a frame
        }

        hold.lock();
        m_InEngine = false;
        m_Idle.notify_all();
        if (generation != m_Generation || m_State != State::Running) {
            lostInARow = 0;
            continue;
        }
        if (ended) {
            if (++lostInARow >= 2) {
                lostInARow = 0;
                m_Lost = true;
                platform::DebugOutput("media source: the camera stopped delivering frames");
                m_Events.CameraLost();
            } else {
                m_Wake.wait_for(hold, std::chrono::milliseconds(kLostConfirmMs),
                                [&] { return m_Quit || generation != m_Generation; });
            }
            continue;
        }
        lostInARow = 0;
        if (copied > last) m_LastFrame = copied;
        if (!ready || m_Requests.empty()) continue;

        RequestToken token = std::move(m_Requests.front());
        m_Requests.pop_front();
        DeliveredSample sample;
        sample.data = converted.data();
        sample.bytes = converted.size();
        sample.time = NowLocked();
        sample.duration = m_LastSampleTime >= 0 && sample.time > m_LastSampleTime
                              ? sample.time - m_LastSampleTime
                              : int64_t(type.rateDenominator) * 10000000 / std::max<uint32_t>(type.rateNumerator, 1);
        sample.discontinuity = m_NextIsDiscontinuity || copied != last + 1;
        sample.frame = copied;
        sample.token = &token;
        m_NextIsDiscontinuity = false;
        m_LastSampleTime = sample.time;
        m_Events.Delivered(sample);
        // The token goes back to its host outside the lock.
        hold.unlock();
        token.reset();
        hold.lock();
    }
}

}  // namespace mediasource
