// The "Setting" dialog's camera: named by the latest pin still alive, never called once its
// naming is gone, also while namings come and go on other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "filter/engine/CameraConfig.h"
#include "filter/engine/CameraEngine.h"
#include "filter/dialogs/SharedCamera.h"
#include "platform/Clock.h"

namespace {

// Counts SetConfig; every other operation is never called here.
class CountingCamera : public CameraEngine {
public:
    std::atomic<int> setConfigs{0};
    std::atomic<bool> gone{false};
    std::atomic<int> callsAfterGone{0};

    int Init(int) override { return 1; }
    int UnInit() override { return 1; }
    int Play() override { return 1; }
    int Stop() override { return 1; }
    int GetConfig(CameraConfig*) override { return 1; }
    // Takes a while, as saving the record and moving the camera do, and notes whether the
    // camera was given up during the call.
    int SetConfig(CameraConfig*) override {
        ++setConfigs;
        if (slow) platform::SleepMs(3);
        if (gone) ++callsAfterGone;
        return 1;
    }
    bool slow = false;
    int FrameBytes() override { return 0; }
    int GetImageInfo(BITMAPINFOHEADER*) override { return 1; }
    int GetImageInfos(BITMAPINFOHEADER*, int* count) override {
        *count = 0;
        return 1;
    }
    uint64_t WaitNewerFrame(uint64_t last, uint32_t, const std::atomic<bool>&) override { return last; }
    void WakeWaiters() override {}
    uint64_t CopyFrame(unsigned char*, int) override { return 0; }
    bool LoadSetRes() override { return false; }
    bool KeptSetRes() override { return false; }
};

TEST(SharedCameraTest, TheLatestLivingNamingIsTheSharedCamera) {
    struct Case {
        const char* name;
        std::vector<int> named;  // cameras named in this order (index into three cameras)
        std::vector<int> ended;  // namings ended, by position in `named`
        int wantCamera;          // -1: none named, SetConfig calls nothing
    };
    const Case kCases[] = {
        {"the last one named", {0, 1}, {}, 1},
        {"the last one went: the one before", {0, 1}, {1}, 0},
        {"the first one went", {0, 1}, {0}, 1},
        {"both pins of a filter, one went", {0, 0, 1, 1}, {3}, 1},
        {"a camera named again later, its later naming went", {0, 1, 0}, {2}, 1},
        {"a camera named again later, its earlier naming went", {0, 1, 0}, {0}, 0},
        {"all gone", {0, 1}, {0, 1}, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CountingCamera cameras[3];
        const std::size_t before = SharedCamera::NamedCount();
        std::vector<SharedCamera::Naming> namings;
        for (int i : c.named) namings.push_back(SharedCamera::Name(&cameras[i]));
        for (int i : c.ended) namings[static_cast<size_t>(i)] = SharedCamera::Naming();
        EXPECT_EQ(SharedCamera::NamedCount(), before + c.named.size() - c.ended.size());
        CameraConfig record;
        EXPECT_EQ(SharedCamera::SetConfig(&record), c.wantCamera >= 0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(cameras[i].setConfigs.load(), i == c.wantCamera ? 1 : 0) << i;
    }
    EXPECT_FALSE(SharedCamera::SetConfig(nullptr));
}

TEST(SharedCameraTest, NoCallReachesACameraWhoseNamingWentOnAnotherThread) {
    CountingCamera survivor;
    SharedCamera::Naming kept = SharedCamera::Name(&survivor);
    std::atomic<bool> stop{false};
    std::atomic<int> gone{0};
    std::atomic<int> reached{0};
    std::thread churn([&] {
        for (int i = 0; i < 100; ++i) {
            auto passing = std::make_unique<CountingCamera>();
            passing->slow = true;
            {
                SharedCamera::Naming naming = SharedCamera::Name(passing.get());
                platform::SleepMs(5);
            }
            passing->gone = true;
            // Long enough for a call that was still running to finish and be noted.
            platform::SleepMs(5);
            gone += passing->callsAfterGone;
            reached += passing->setConfigs;
        }
        stop = true;
    });
    CameraConfig record;
    int calls = 0;
    while (!stop) {
        EXPECT_TRUE(SharedCamera::SetConfig(&record));
        ++calls;
        platform::SleepMs(1);
    }
    churn.join();
    EXPECT_EQ(gone.load(), 0) << "calls still running when their camera was given up";
    EXPECT_GT(reached.load(), 0) << "no call reached a passing camera: the test proves nothing";
    EXPECT_GT(calls, 0);
}

}  // namespace
