#include "filter/frames/StreamControl.h"

void StreamControl::StartAt(const int64_t* start, uint32_t cookie) {
    platform::AutoLock hold(m_Lock);
    if (!start) {
        m_State.start.reset();
        m_State.discarding = false;
    } else if (*start == kCancel) {
        m_State.start.reset();
    } else {
        m_State.start = Request{*start, cookie, false};
    }
}

void StreamControl::StopAt(const int64_t* stop, bool sendExtra, uint32_t cookie) {
    platform::AutoLock hold(m_Lock);
    if (!stop) {
        m_State.stop.reset();
        m_State.discarding = true;
    } else if (*stop == kCancel) {
        m_State.stop.reset();
    } else {
        m_State.stop = Request{*stop, cookie, sendExtra};
    }
}

StreamControl::Verdict StreamControl::Judge(std::optional<int64_t> now) {
    platform::AutoLock hold(m_Lock);
    return Apply(m_State, now);
}

StreamControl::Info StreamControl::GetInfo(std::optional<int64_t> now) const {
    platform::AutoLock hold(m_Lock);
    Info info;
    if (m_State.start) {
        info.flags |= kStartDefined;
        info.start = m_State.start->time;
        info.startCookie = m_State.start->cookie;
    }
    if (m_State.stop) {
        info.flags |= kStopDefined;
        info.stop = m_State.stop->time;
        info.stopCookie = m_State.stop->cookie;
        if (m_State.stop->sendExtra) info.flags |= kStopSendExtra;
    }
    State trial = m_State;
    if (!Apply(trial, now).pass) info.flags |= kDiscarding;
    return info;
}

StreamControl::Verdict StreamControl::Apply(State& state, std::optional<int64_t> now) {
    Verdict verdict;
    // A sample at the stop time itself still flows; the start time's own sample does too.
    const bool startDue = now && state.start && state.start->time <= *now;
    const bool stopDue = now && state.stop && state.stop->time < *now;
    if (startDue && stopDue) {
        // Both passed since the last sample: it stands for the whole span, so it is passed
        // on, and the stream ends in the state of the later request.
        const bool startFirst = state.start->time <= state.stop->time;
        Fire(verdict, startFirst ? EventKind::Started : EventKind::Stopped, startFirst ? state.start : state.stop);
        Fire(verdict, startFirst ? EventKind::Stopped : EventKind::Started, startFirst ? state.stop : state.start);
        state.discarding = startFirst;
        verdict.pass = true;
    } else if (startDue) {
        // A stop still pending is later: the stream flows until then.
        Fire(verdict, EventKind::Started, state.start);
        state.discarding = false;
        verdict.pass = true;
    } else if (stopDue) {
        // A start still pending is later: the stream is held back until then.
        verdict.pass = state.stop->sendExtra;
        Fire(verdict, EventKind::Stopped, state.stop);
        state.discarding = true;
    } else {
        verdict.pass = !HeldBack(state);
    }
    return verdict;
}

bool StreamControl::HeldBack(const State& state) {
    if (state.start && (!state.stop || state.start->time <= state.stop->time)) return true;
    if (state.stop) return false;
    return state.discarding;
}

void StreamControl::Fire(Verdict& verdict, EventKind kind, std::optional<Request>& request) {
    if (request->cookie != 0) verdict.events[verdict.eventCount++] = Event{kind, request->cookie};
    request.reset();
}
