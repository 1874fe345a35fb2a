#pragma once
// What the capture pin's stream control decides, apart from COM and the clock so that it
// can be checked with made-up times: which start and stop requests are pending, whether a
// sample taken at a given reference time is passed on, and which event is due with which
// cookie.
//
// Pending requests decide the state before them: a pending start holds the stream back
// until its time, a pending stop lets it flow until its time, and when both are pending
// the earlier one decides. Only with nothing pending does the state the last request left
// (a request of "now", or one that came due) stand. A start and a stop at the same time
// pass one sample.
#include <cstdint>
#include <optional>

#include "platform/Lock.h"

class StreamControl {
public:
    // The request time that cancels an earlier request (MAXLONGLONG).
    static constexpr int64_t kCancel = INT64_MAX;

    // The flags of the stream information (AM_STREAM_INFO_FLAGS).
    static constexpr uint32_t kStartDefined = 0x1;
    static constexpr uint32_t kStopDefined = 0x2;
    static constexpr uint32_t kDiscarding = 0x4;
    static constexpr uint32_t kStopSendExtra = 0x10;

    enum class EventKind { Started, Stopped };
    struct Event {
        EventKind kind;
        uint32_t cookie;
    };
    struct Verdict {
        bool pass = true;     // hand the sample on
        int eventCount = 0;   // events due now, in the order they are to be sent
        Event events[2] = {};
    };
    struct Info {
        int64_t start = 0;
        int64_t stop = 0;
        uint32_t startCookie = 0;
        uint32_t stopCookie = 0;
        uint32_t flags = 0;
    };

    // start null: flow now. kCancel: forget the pending start. A request with a time
    // replaces the pending one; its event is sent only for a non-zero cookie.
    void StartAt(const int64_t* start, uint32_t cookie);
    // stop null: hold back from now on. kCancel: forget the pending stop. sendExtra passes
    // the first sample past the stop time as well.
    void StopAt(const int64_t* stop, bool sendExtra, uint32_t cookie);

    // For a sample taken at reference time `now` (none: there is no clock, so no request
    // with a time comes due and the stream stays in the state before them). Requests that
    // come due are done.
    Verdict Judge(std::optional<int64_t> now);
    // The pending requests and whether a sample taken at `now` would be held back;
    // changes nothing.
    Info GetInfo(std::optional<int64_t> now) const;

private:
    struct Request {
        int64_t time;
        uint32_t cookie;
        bool sendExtra;
    };
    struct State {
        std::optional<Request> start;
        std::optional<Request> stop;
        bool discarding = false;  // the state with nothing pending
    };

    static Verdict Apply(State& state, std::optional<int64_t> now);
    static bool HeldBack(const State& state);
    static void Fire(Verdict& verdict, EventKind kind, std::optional<Request>& request);

    // Requests come from the host's threads, judgements from the streaming thread.
    mutable platform::Lock m_Lock;
    State m_State;
};
