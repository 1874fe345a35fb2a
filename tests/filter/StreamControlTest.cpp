// The capture pin's stream control with made-up reference times: which samples pass,
// which events are due with which cookies, and what the stream information says.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "filter/frames/StreamControl.h"

namespace {

// As a request time this value cancels the pending request of that kind instead of setting one.
// The largest time that still counts as a real request is kNever - 1.
constexpr int64_t kNever = StreamControl::kCancel;

// One step of a scenario: a request as a host makes it, or a sample and what it should meet.
struct Step {
    // Play reads now, cookie and sendExtra only for requests, and clock, wantPass and wantEvents
    // only for samples. A field set on the wrong kind of step has no effect.
    enum Op { Start, Stop, Sample } op = Start;
    bool now = false;  // a request for "now" (a null time)
    int64_t time = 0;  // request time, or the clock when the sample is taken
    bool clock = true; // samples only: false, the graph has no clock
    // Comes back in the event when the request falls due. Zero asks for no event, though the
    // request itself still works.
    uint32_t cookie = 0;
    bool sendExtra = false;
    bool wantPass = true;
    // Compared as a whole string, so the order of the events counts too. Empty means that no event
    // may be due.
    std::string wantEvents;  // "started 7, stopped 8"
};

Step Request(Step::Op op, bool now, int64_t time, uint32_t cookie, bool sendExtra) {
    Step s;
    s.op = op;
    s.now = now;
    s.time = time;
    s.cookie = cookie;
    s.sendExtra = sendExtra;
    return s;
}
Step StartAt(int64_t time, uint32_t cookie) { return Request(Step::Start, false, time, cookie, false); }
// The time of 0 is a filler: with now set, Play passes a null pointer and the number is not used.
Step StartNow() { return Request(Step::Start, true, 0, 0, false); }
Step StopAt(int64_t time, uint32_t cookie, bool sendExtra = false) {
    return Request(Step::Stop, false, time, cookie, sendExtra);
}
Step StopNow() { return Request(Step::Stop, true, 0, 0, false); }

// An empty time turns into clock = false with time 0. Play turns it back into an empty optional,
// so that 0 shows up only in failure messages and is not judged as a sample at time 0.
Step Sample(std::optional<int64_t> time, bool pass, std::string events) {
    Step s;
    s.op = Step::Sample;
    s.time = time.value_or(0);
    s.clock = time.has_value();
    s.wantPass = pass;
    s.wantEvents = std::move(events);
    return s;
}
Step Passes(int64_t time, std::string events = "") { return Sample(time, true, std::move(events)); }
Step HeldBack(int64_t time, std::string events = "") { return Sample(time, false, std::move(events)); }
Step PassesWithoutClock() { return Sample(std::nullopt, true, ""); }
Step HeldBackWithoutClock() { return Sample(std::nullopt, false, ""); }

// Puts the verdict's events into one line in the order they were given, so a single string
// comparison checks count, order, kind and cookie. A start with cookie 1 followed by a stop with
// cookie 2 gives "started 1, stopped 2". No events give an empty string.
std::string Describe(const StreamControl::Verdict& verdict) {
    std::string text;
    for (int i = 0; i < verdict.eventCount; ++i) {
        if (!text.empty()) text += ", ";
        text += verdict.events[i].kind == StreamControl::EventKind::Started ? "started " : "stopped ";
        text += std::to_string(verdict.events[i].cookie);
    }
    return text;
}

// Runs the steps against a control the caller owns, so its state carries over from step to step
// and from one Play call to the next on the same control.
void Play(StreamControl& control, const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        // Steps are counted from 0 and requests count as well, so in {StartAt, StopAt, HeldBack}
        // the sample is step 2.
        SCOPED_TRACE("step " + std::to_string(i));
        if (s.op == Step::Start) {
            // A null pointer is how a host says "now". A time of 0 would be an ordinary reference
            // time.
            control.StartAt(s.now ? nullptr : &s.time, s.cookie);
        } else if (s.op == Step::Stop) {
            control.StopAt(s.now ? nullptr : &s.time, s.sendExtra, s.cookie);
        } else {
            const StreamControl::Verdict verdict =
                control.Judge(s.clock ? std::optional<int64_t>(s.time) : std::nullopt);
            // These checks do not end the scenario. After one wrong verdict the later steps still
            // run and may fail as a consequence, so read the first reported step first.
            EXPECT_EQ(verdict.pass, s.wantPass) << "sample at " << s.time;
            EXPECT_EQ(Describe(verdict), s.wantEvents) << "sample at " << s.time;
        }
    }
}

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

// Each scenario gets a new control, so nothing pending or stopped leaks into the next one and
// their order does not matter.
void PlayAll(const std::vector<Scenario>& scenarios) {
    for (const Scenario& c : scenarios) {
        SCOPED_TRACE(c.name);
        StreamControl control;
        Play(control, c.steps);
    }
}

// A start takes in its own time and a stop does too: with 1000 and 2000, the samples at 1000 and
// 2000 pass while 999 and 2001 are held back. The stop's event therefore comes with the first
// sample after its time, whether that sample is held back (2001) or let through as the extra one
// (2100).
TEST(StreamControlTest, TimedStartAndStopPassOnlyTheSamplesBetweenThem) {
    // When one sample is later than both times, the earlier request is done first. Start 1000 and
    // stop 1200 met by a sample at 1500 give "started 1, stopped 2"; that sample passes and 1600
    // is held back. With stop 1000 and start 1200 the events swap, and 1600 passes because the
    // start was the later one.
    PlayAll({
        {"nothing asked: every sample flows, no event",
         {Passes(0), Passes(INT64_MIN), Passes(INT64_MAX - 1)}},
        {"start at 1000, stop at 2000: the start's and the stop's own samples pass",
         {StartAt(1000, 7), StopAt(2000, 8), HeldBack(0), HeldBack(999), Passes(1000, "started 7"), Passes(1500),
          Passes(2000), HeldBack(2001, "stopped 8"), HeldBack(5000)}},
        {"the stop asked first changes nothing",
         {StopAt(2000, 8), StartAt(1000, 7), HeldBack(999), Passes(1200, "started 7"), HeldBack(2400, "stopped 8")}},
        {"send extra: the first sample past the stop passes as well",
         {StartAt(1000, 7), StopAt(2000, 8, true), Passes(1500, "started 7"), Passes(2100, "stopped 8"),
          HeldBack(2200)}},
        {"stop before start: flows, a gap, flows again",
         {StopAt(1000, 3), StartAt(2000, 4), Passes(500), Passes(1000), HeldBack(1001, "stopped 3"), HeldBack(1999),
          Passes(2000, "started 4"), Passes(9000)}},
        {"start and stop at one time pass one sample",
         {StartAt(1000, 1), StopAt(1000, 2), HeldBack(999), Passes(1000, "started 1"), HeldBack(1001, "stopped 2")}},
        {"one sample after both times stands for the span between them",
         {StartAt(1000, 1), StopAt(1200, 2), HeldBack(900), Passes(1500, "started 1, stopped 2"), HeldBack(1600)}},
        {"one sample after a stop and a later start: the stream flows on",
         {StopAt(1000, 1), StartAt(1200, 2), Passes(900), Passes(1500, "stopped 1, started 2"), Passes(1600)}},
        {"times in the past come due at the next sample",
         {StopNow(), StartAt(-5000, 9), Passes(100, "started 9"), StopAt(INT64_MIN, 10), HeldBack(101, "stopped 10")}},
        {"a zero cookie sends no event, the request still works",
         {StartAt(1000, 0), StopAt(2000, 0), HeldBack(500), Passes(1000), HeldBack(2001)}},
        {"a later request replaces the pending one and its cookie",
         {StartAt(1000, 1), StartAt(3000, 2), HeldBack(2000), Passes(3000, "started 2"), StopAt(4000, 3),
          StopAt(5000, 4), Passes(4500), HeldBack(5001, "stopped 4")}},
        {"a stop just short of MAXLONGLONG never comes due in practice",
         {StopAt(kNever - 1, 5), Passes(INT64_C(0x7000000000000000))}},
    });
}

// A request for "now" changes the state at once and drops a pending request of its own kind, but
// leaves the other kind alone. After start 1000, stop 2000 and stop now, the sample at 500 is held
// back, the one at 1000 starts the stream, and 2500 passes because the stop at 2000 is gone.
TEST(StreamControlTest, RequestsForNowAndCancellationsActAtOnceWithoutEvents) {
    // Cancelling a start depends on the stop. With a stop pending at 2000 the stream flows from
    // then on, even if it was stopped before, until 2001 is held back. With no stop pending the
    // state stays as it was, so a stopped stream remains stopped at 9000. Cancelling a stop only
    // removes it.
    PlayAll({
        {"stop now holds back at once, start now lets flow at once",
         {StopNow(), HeldBack(100), HeldBack(200), StartNow(), Passes(300), StopNow(), HeldBack(400)}},
        {"start now drops a pending start, the pending stop stays",
         {StartAt(1000, 1), StopAt(2000, 2), StartNow(), Passes(500), Passes(1500), HeldBack(2500, "stopped 2")}},
        {"stop now drops a pending stop, a pending start stays",
         {StartAt(1000, 1), StopAt(2000, 2), StopNow(), HeldBack(500), Passes(1000, "started 1"), Passes(2500)}},
        {"cancelling the start with a stop pending: flows until the stop",
         {StopNow(), StopAt(2000, 2), StartAt(1000, 1), StartAt(kNever, 1), Passes(500), Passes(2000),
          HeldBack(2001, "stopped 2")}},
        {"cancelling the start with no stop pending: a stopped stream stays stopped",
         {StopNow(), StartAt(1000, 1), StartAt(kNever, 1), HeldBack(500), HeldBack(1500), HeldBack(9000)}},
        {"cancelling the start with no stop pending: a flowing stream flows on",
         {StartAt(kNever, 1), Passes(500)}},
        {"cancelling the stop: the stream flows on past its time",
         {StopAt(1000, 1), StopAt(kNever, 1), Passes(500), Passes(1500), Passes(9000)}},
        {"cancelling the stop with a start pending: held back until the start",
         {StopNow(), StartAt(1000, 1), StopAt(800, 2), StopAt(kNever, 0), HeldBack(900), Passes(1000, "started 1")}},
        {"cancelling what is not pending changes nothing",
         {StartAt(kNever, 1), StopAt(kNever, 2), Passes(100)}},
    });
}

// An empty time cannot be compared with a request, so the request stays pending and the sample
// meets the state from before it: held back ahead of a start, flowing ahead of a stop. Once a
// sample has a time, here 1500, the start that waited comes due with its event.
TEST(StreamControlTest, WithoutAClockTimedRequestsWaitAndRequestsForNowStillAct) {
    PlayAll({
        {"a pending start holds the stream back", {StartAt(1000, 1), HeldBackWithoutClock(), HeldBackWithoutClock()}},
        {"a pending stop lets it flow", {StopAt(0, 1), PassesWithoutClock(), PassesWithoutClock()}},
        {"stop now and start now", {StopNow(), HeldBackWithoutClock(), StartNow(), PassesWithoutClock()}},
        {"the requests come due once there is a clock",
         {StartAt(1000, 1), StopAt(2000, 2), HeldBackWithoutClock(), Passes(1500, "started 1"),
          HeldBack(2500, "stopped 2")}},
    });
}

TEST(StreamControlTest, InfoReportsThePendingRequestsAndWhetherASampleNowWouldBeHeldBack) {
    using SC = StreamControl;
    // The want values stand in the order start, stop, start cookie, stop cookie, flags. A request
    // that is not pending reads as zero time and zero cookie, so it is the defined flags that tell
    // it from a request for time 0.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::optional<int64_t> now;
        SC::Info want;
    };
    // The discarding flag answers for a sample taken at the given time, not for the last one
    // judged. With start 1000 and stop 2000 it is set at 500 and clear at 1500, yet both requests
    // are still listed at 1500 because no sample has carried them out. Send extra keeps it clear
    // at 2001, as that sample would still pass.
    const Case kCases[] = {
        {"nothing asked", {}, 0, {0, 0, 0, 0, 0}},
        {"start and stop pending, before the start",
         {StartAt(1000, 7), StopAt(2000, 8)},
         500,
         {1000, 2000, 7, 8, SC::kStartDefined | SC::kStopDefined | SC::kDiscarding}},
        {"between them, before a sample did the start",
         {StartAt(1000, 7), StopAt(2000, 8)},
         1500,
         {1000, 2000, 7, 8, SC::kStartDefined | SC::kStopDefined}},
        {"no clock: the state before the pending start",
         {StartAt(1000, 7)},
         std::nullopt,
         {1000, 0, 7, 0, SC::kStartDefined | SC::kDiscarding}},
        {"stop with send extra", {StopAt(2000, 8, true)}, 100, {0, 2000, 0, 8, SC::kStopDefined | SC::kStopSendExtra}},
        {"past the stop: discarding", {StopAt(2000, 8)}, 2001, {0, 2000, 0, 8, SC::kStopDefined | SC::kDiscarding}},
        {"past a stop that sends extra: the next sample still passes",
         {StopAt(2000, 8, true)},
         2001,
         {0, 2000, 0, 8, SC::kStopDefined | SC::kStopSendExtra}},
        {"after the stop came due", {StopAt(2000, 8), HeldBack(2001, "stopped 8")}, 2001, {0, 0, 0, 0, SC::kDiscarding}},
        {"after the start came due", {StartAt(1000, 7), Passes(1000, "started 7")}, 1000, {0, 0, 0, 0, 0}},
        {"stopped now", {StopNow()}, 0, {0, 0, 0, 0, SC::kDiscarding}},
        {"cancelled requests are gone", {StartAt(1000, 7), StopAt(2000, 8), StartAt(kNever, 1), StopAt(kNever, 2)},
         500, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        StreamControl control;
        Play(control, c.steps);
        const SC::Info info = control.GetInfo(c.now);
        // The fields are compared one by one so that a failure names the field that is wrong.
        EXPECT_EQ(info.start, c.want.start);
        EXPECT_EQ(info.stop, c.want.stop);
        EXPECT_EQ(info.startCookie, c.want.startCookie);
        EXPECT_EQ(info.stopCookie, c.want.stopCookie);
        EXPECT_EQ(info.flags, c.want.flags);
    }
}

// The queries at 1500 and 3000 lie past one and then both requests. If either query carried them
// out, the samples that follow would no longer report "started 7" and "stopped 8".
TEST(StreamControlTest, AskingForTheInfoDoesNotDoTheRequestsThatAreDue) {
    StreamControl control;
    Play(control, {StartAt(1000, 7), StopAt(2000, 8)});
    control.GetInfo(1500);
    control.GetInfo(3000);
    Play(control, {Passes(1500, "started 7"), HeldBack(2500, "stopped 8")});
}

// Requests from a host thread while the streaming thread judges samples: every event is
// one that was asked for, each at most once per request (ThreadSanitizer checks the rest).
TEST(StreamControlTest, RequestsWhileSamplesAreJudgedOnAnotherThread) {
    StreamControl control;
    std::atomic<bool> done{false};
    std::atomic<int> started{0}, stopped{0};
    std::thread streaming([&] {
        // Sample times begin at 0 and grow, so they are later than each request time used below
        // and a pending request falls due at the next sample.
        for (int64_t t = 0; !done; t += 10) {
            const StreamControl::Verdict v = control.Judge(t);
            for (int i = 0; i < v.eventCount; ++i) {
                EXPECT_EQ(v.events[i].cookie, v.events[i].kind == StreamControl::EventKind::Started ? 1u : 2u);
                // The conditional picks which of the two counters is incremented. They are atomic
                // because this thread writes them while the test owns them.
                ++(v.events[i].kind == StreamControl::EventKind::Started ? started : stopped);
            }
        }
    });
    constexpr int kRounds = 2000;
    for (int i = 0; i < kRounds; ++i) {
        // A different time each round, from INT64_MIN up to INT64_MIN + 1999, all far below the
        // first sample's 0.
        const int64_t past = INT64_MIN + i;
        control.StartAt(&past, 1);
        control.StopAt(&past, i % 2 == 0, 2);
        // The result does not matter here. The call is made so that reading the information also
        // runs against Judge on the other thread.
        control.GetInfo(0);
    }
    // Set only after the last request; the streaming loop then ends, and the join makes the
    // counters final before they are compared.
    done = true;
    streaming.join();
    // An upper bound rather than an equality: a request can be replaced by the next round's before
    // a sample meets it, and then its event is not sent.
    EXPECT_LE(started.load(), kRounds);
    EXPECT_LE(stopped.load(), kRounds);
}

}  // namespace
