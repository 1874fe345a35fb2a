#pragma once
// The media source's one video stream apart from Media Foundation: its states, its
// sample requests and the worker thread that answers them with the camera's frames,
// over the engine contract. The COM face turns what it reports into Media Foundation
// events and samples; the logic is tested natively against the camera simulators.
//
// One sample per request, each a frame newer than the one before (never a repeat),
// waited for on the engine's frame signal. A jump in the frame numbers (frames the
// host did not ask for in time) marks the sample after it as a discontinuity.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "filter/engine/CameraEngine.h"
#include "mediasource/OfferedTypes.h"
#include "platform/Thread.h"

class SharpenPool;

namespace mediasource {

// What the host handed with a request, given back with its sample (may be null).
using RequestToken = std::shared_ptr<void>;

struct DeliveredSample {
    const uint8_t* data = nullptr;
    size_t bytes = 0;
    int64_t time = 0;      // 100-ns units on the stream's clock
    int64_t duration = 0;  // 100-ns units
    bool discontinuity = false;
    uint64_t frame = 0;    // the engine's frame number
    const RequestToken* token = nullptr;
};

// Told of every change in the order it happens, with the core's lock held: a receiver
// queues what it is told and never calls back into the core.
class StreamEvents {
public:
    virtual ~StreamEvents() = default;
    // seek: a new position while running or paused (otherwise a start or a resumption).
    virtual void Started(int64_t position, bool fromStopped, bool seek) = 0;
    virtual void Paused() = 0;
    virtual void Stopped() = 0;
    virtual void Delivered(const DeliveredSample& sample) = 0;
    // Acquisition ended under a running stream (the camera was lost): nothing more comes
    // until a Stop and a new Start.
    virtual void CameraLost() = 0;
};

class StreamCore {
public:
    enum class State { Stopped, Paused, Running, Shutdown };
    enum class Status {
        Ok,
        Shutdown,           // after Shutdown
        InvalidTransition,  // Pause while not running
        WrongState,         // a request while stopped
        NotOffered,         // no such type
        Busy,               // the camera streams at another size for another stream
        CameraFailed,       // no camera, or it did not start
        Dropped,            // a request after the camera was lost: let go unanswered, as
                            // the loss was told once already (CameraLost)
    };

    // The device's resolutions are read once, here: the types do not change afterwards.
    StreamCore(std::unique_ptr<CameraEngine> engine, CameraDeviceAccess& device, StreamEvents& events);
    ~StreamCore();  // Shutdown
    StreamCore(const StreamCore&) = delete;
    StreamCore& operator=(const StreamCore&) = delete;

    const std::vector<OfferedType>& Types() const { return m_Types; }
    // -1 while the camera lists no resolution.
    int CurrentType() const;
    State CurrentState() const;

    // A type of the list: while stopped it switches the camera to the type's resolution
    // at once (unless another stream of the process holds the camera at another);
    // while started only the pixel format may change. A refusal changes nothing.
    Status SelectType(int index);

    // From stopped the camera starts at the current type's size; position: the time of
    // the first sample (none: 0 from stopped, where it left off when paused).
    Status Start(std::optional<int64_t> position);
    Status Pause();
    Status Stop();
    // Queued while paused; answered with the next new frame while running.
    Status Request(RequestToken token);
    // Ends the worker; every later call answers Shutdown.
    void Shutdown();

    // Requests not yet answered.
    size_t PendingRequests() const;

private:
    void Work();
    // With m_Lock held: waits until the worker is out of the engine, then stops it.
    void StopEngineLocked(std::unique_lock<std::mutex>& hold);
    void CancelWaitsLocked();
    bool SwitchResolutionLocked(int resolution);
    int64_t NowLocked() const;

    std::unique_ptr<CameraEngine> m_Engine;
    CameraDeviceAccess& m_Device;
    StreamEvents& m_Events;
    const std::vector<OfferedType> m_Types;

    mutable std::mutex m_Lock;
    std::condition_variable m_Wake;     // the worker: a state change, a request, the end
    std::condition_variable m_Idle;     // a caller: the worker left the engine
    State m_State = State::Stopped;
    int m_Current = -1;
    std::deque<RequestToken> m_Requests;
    uint64_t m_Generation = 0;          // counts the state changes; a frame of an older one is dropped
    bool m_EngineRunning = false;
    bool m_InEngine = false;            // the worker waits on, copies or converts a frame
    bool m_Lost = false;
    bool m_Quit = false;
    std::atomic<bool> m_Cancelled{false};
    uint64_t m_LastFrame = 0;
    bool m_NextIsDiscontinuity = true;
    // The stream's clock: m_BaseTime at tick m_BaseTick; held at m_BaseTime while paused.
    int64_t m_BaseTime = 0;
    uint32_t m_BaseTick = 0;
    int64_t m_LastSampleTime = -1;
    std::unique_ptr<SharpenPool> m_SharpenPool;

    platform::Thread m_Worker;  // last: started once everything it uses is there
};

}  // namespace mediasource
