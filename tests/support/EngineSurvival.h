#pragma once
// One stream over a camera engine while the library underneath misbehaves, written once
// for both backends: build the engine, list its formats, start, take frames, let the
// caller disturb the library mid-stream and mend it again, round-trip the record, stop
// and destroy. Everything an engine does with the bytes it is handed runs here, so a
// read or write out of bounds shows under the address sanitizer, and a hang ends the
// test program instead of stalling it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "filter/engine/CameraConfig.h"
#include "filter/engine/CameraEngine.h"
#include "platform/Event.h"

namespace support {

// Runs `body` on a thread of its own; one that has not finished after `seconds` is a hang:
// the program says which and aborts, since the hung thread cannot be taken back.
inline void WithinBound(const std::string& what, int seconds, const std::function<void()>& body) {
    std::packaged_task<void()> task(body);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        std::fprintf(stderr, "hang: %s did not finish within %d s\n", what.c_str(), seconds);
        std::fflush(stderr);
        std::abort();
    }
    runner.join();
    done.get();
}

struct StreamOutcome {
    int init = 0;                // what Init answered
    int formats = 0;             // headers GetImageInfos wrote
    int frameBytes = 0;          // FrameBytes
    uint64_t beforeTrouble = 0;  // newest frame when the trouble began
    uint64_t atEnd = 0;          // newest frame when the stream was stopped
    // Whether a frame newer than any before the trouble came in after it was mended.
    bool Resumed() const { return atEnd > beforeTrouble; }
};

struct StreamTrouble {
    std::function<void()> begin;  // after the first frame (or the first wait for one)
    std::function<void()> mend;   // some waits later
    int waitsBetween = 8;
    uint32_t waitMs = 100;        // bound of each wait
    uint32_t resumeMs = 3000;     // how long a mended stream may take to deliver again
};

// The engine is made by `make`, on the bounded thread, and destroyed there too.
inline StreamOutcome RunStream(const std::function<std::unique_ptr<CameraEngine>()>& make, const StreamTrouble& trouble) {
    StreamOutcome out;
    const std::atomic<bool> never{false};
    std::unique_ptr<CameraEngine> engine = make();
    BITMAPINFOHEADER headers[10] = {};
    int count = 10;
    engine->GetImageInfos(headers, &count);
    out.formats = count;
    EXPECT_GE(count, 0);
    EXPECT_LE(count, 10);
    out.init = engine->Init(0);
    BITMAPINFOHEADER current = {};
    engine->GetImageInfo(&current);
    out.frameBytes = engine->FrameBytes();
    // The engine copies into exactly what it says a frame takes, never more.
    std::vector<unsigned char> frame(static_cast<std::size_t>(out.frameBytes > 0 ? out.frameBytes : 0));
    auto take = [&](uint64_t last, uint32_t ms) {
        uint64_t newest = engine->WaitNewerFrame(last, ms, never);
        engine->CopyFrame(frame.data(), static_cast<int>(frame.size()));
        return newest;
    };
    engine->Play();
    uint64_t newest = take(0, 1000);
    out.beforeTrouble = newest;
    if (trouble.begin) trouble.begin();
    for (int i = 0; i < trouble.waitsBetween; ++i) newest = take(newest, trouble.waitMs);
    out.beforeTrouble = std::max(out.beforeTrouble, newest);
    if (trouble.mend) trouble.mend();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(trouble.resumeMs);
    while (newest <= out.beforeTrouble && std::chrono::steady_clock::now() < until) newest = take(newest, trouble.waitMs);
    out.atEnd = newest;
    CameraConfig config;
    engine->GetConfig(&config);
    engine->SetConfig(&config);
    engine->Stop();
    // Stopped, a pin's wait for a frame ends at once (unbounded here: one that does not
    // is a hang), and its copy follows.
    take(out.atEnd, platform::kInfinite);
    engine->UnInit();
    engine.reset();
    return out;
}

}  // namespace support
