#pragma once
// The standard controls over a simulated camera, written once for every backend: ranges
// from what the camera reports, values and flags through the adapter, requests refused
// before they reach the camera (whose setters would clamp them), teams, and host threads
// while the engine streams. Each backend's test program includes this from one source
// file, describes its simulated world and instantiates the cases for it.
//
// A world offers:
//   using Device;    // the backend's camera adapter
//   using Controls;  // its standard controls, made over a Device or over the adapter's instance
//   using Engine;    // its camera engine
//   using Setting;   // how the simulator names a camera setting
//   static double Read(Setting setting);                  // the setting's value in the simulator
//   static void Reset(const char* description);           // a fresh simulator
//   static void Open(Device&, const char* description);   // Reset, the device on its camera,
//                                                         // an empty call log
//   static void Close(Device&);                           // after a case that opened it
//   static int Writes();                                  // setter calls logged since
//   static void ClearCalls();
//   static const char* const kCamera;                     // a camera with its ranges
//   static std::vector<RangeCase<Setting>> RangeCases();  // every property of kCamera
//   static void BeforeManualValues(Device&);              // so that every property takes a manual value
//   static double RangeTolerance(double want);            // of a written value; 0: the same double
//   static const Setting kAutoExposure, kExposure, kContrast;
//   static const long kAutoExposureValue, kManualExposureValue;  // on kCamera's exposure scale
//   static const double kExposureTolerance;               // 0: the same double
//   static void DialogSetsExposure(Device&, float ms);    // as the dialog does, checking its answer
//   static std::vector<LackingCase> LackingCases();
//   static const Property kTeamProperty; static const int kTeam;
//   static long SavedInTeam(Device&, Controls&, int team); // the team's value of kTeamProperty
//   static const char* const kStreamingCamera;            // one resolution, for an unpaced stream
//   static void SetUnpaced(int unpaced);
//   static const Property kReadProperty;                  // what the hosts read while they set
//   static void WhileHostsCall();                         // what else goes on meanwhile
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "filter/engine/CameraControls.h"

namespace support {

namespace controls_cases {

using camera_controls::kAuto;
using camera_controls::kManual;
using camera_controls::Property;
using camera_controls::Range;
using camera_controls::Result;

// How a manual value reaches the camera setting the simulator reads back.
enum class Written {
    None,          // the property has a range only (no manual value to read back)
    AsIs,          // the value itself
    Milliseconds,  // a log2-seconds exposure, in milliseconds
};

template <class Setting>
struct RangeCase {
    Property property;
    Range want;
    Setting setting;
    Written written;
};

struct LackingCase {
    const char* description;
    Property property;
    long value;  // the manual value asked for
};

// Within `tolerance`; 0 asks for the same double (to four units in the last place).
inline void ExpectWritten(double want, double got, double tolerance) {
    if (tolerance == 0) {
        EXPECT_DOUBLE_EQ(want, got);
    } else {
        EXPECT_NEAR(want, got, tolerance);
    }
}

}  // namespace controls_cases

template <class World>
class DeviceControlsTest : public ::testing::Test {
protected:
    void Open(const char* description) { World::Open(m_Device, description); }
    void TearDown() override { World::Close(m_Device); }

    typename World::Device m_Device;
    typename World::Controls m_Controls{m_Device};
};

TYPED_TEST_SUITE_P(DeviceControlsTest);

TYPED_TEST_P(DeviceControlsTest, RangesValuesAndFlagsOfEveryProperty) {
    using namespace controls_cases;
    this->Open(TypeParam::kCamera);
    for (const auto& c : TypeParam::RangeCases()) {
        SCOPED_TRACE(int(c.property));
        Range range;
        ASSERT_EQ(Result::Ok, this->m_Controls.GetRange(c.property, range));
        EXPECT_EQ(c.want.minimum, range.minimum);
        EXPECT_EQ(c.want.maximum, range.maximum);
        EXPECT_EQ(c.want.step, range.step);
        EXPECT_EQ(c.want.defaultValue, range.defaultValue);
        EXPECT_EQ(c.want.flags, range.flags);
        if (c.written == Written::None) continue;

        TypeParam::BeforeManualValues(this->m_Device);
        for (long value : {range.minimum, range.maximum}) {
            EXPECT_EQ(Result::Ok, this->m_Controls.Set(c.property, value, kManual));
            const double want =
                c.written == Written::Milliseconds ? camera_controls::MillisecondsOf(value) : double(value);
            ExpectWritten(want, TypeParam::Read(c.setting), TypeParam::RangeTolerance(want));
            long read = 0, flags = 0;
            EXPECT_EQ(Result::Ok, this->m_Controls.Get(c.property, read, flags));
            EXPECT_EQ(value, read);
            EXPECT_EQ(kManual, flags);
        }

        const double before = TypeParam::Read(c.setting);
        TypeParam::ClearCalls();
        EXPECT_EQ(Result::InvalidArgument, this->m_Controls.Set(c.property, range.minimum - 1, kManual));
        EXPECT_EQ(Result::InvalidArgument, this->m_Controls.Set(c.property, range.maximum + 1, kManual));
        EXPECT_EQ(Result::InvalidArgument, this->m_Controls.Set(c.property, range.minimum, 0));
        EXPECT_EQ(Result::InvalidArgument, this->m_Controls.Set(c.property, range.minimum, kAuto | kManual));
        if (!(range.flags & kAuto)) {
            EXPECT_EQ(Result::InvalidArgument, this->m_Controls.Set(c.property, range.minimum, kAuto));
        }
        EXPECT_EQ(0, TypeParam::Writes());
        EXPECT_EQ(before, TypeParam::Read(c.setting));
    }
}

TYPED_TEST_P(DeviceControlsTest, ExposureAutoFlagIsAutoExposure) {
    using namespace controls_cases;
    this->Open(TypeParam::kCamera);
    ASSERT_EQ(Result::Ok, this->m_Controls.Set(Property::Exposure, TypeParam::kAutoExposureValue, kAuto));
    EXPECT_EQ(1, TypeParam::Read(TypeParam::kAutoExposure));
    long value = 0, flags = 0;
    ASSERT_EQ(Result::Ok, this->m_Controls.Get(Property::Exposure, value, flags));
    EXPECT_EQ(kAuto, flags);

    // A manual value ends auto exposure and reaches the camera in milliseconds.
    const long manual = TypeParam::kManualExposureValue;
    ASSERT_EQ(Result::Ok, this->m_Controls.Set(Property::Exposure, manual, kManual));
    EXPECT_EQ(0, TypeParam::Read(TypeParam::kAutoExposure));
    ExpectWritten(camera_controls::MillisecondsOf(manual), TypeParam::Read(TypeParam::kExposure),
                  TypeParam::kExposureTolerance);
    ASSERT_EQ(Result::Ok, this->m_Controls.Get(Property::Exposure, value, flags));
    EXPECT_EQ(manual, value);
    EXPECT_EQ(kManual, flags);

    // A value the dialog set between whole steps (2^-4 s and 2^-3 s) reads as the nearest one.
    TypeParam::DialogSetsExposure(this->m_Device, 90.0f);
    ASSERT_EQ(Result::Ok, this->m_Controls.Get(Property::Exposure, value, flags));
    EXPECT_EQ(-3, value);
}

// Whatever the camera or its library lacks is refused, and nothing is written.
TYPED_TEST_P(DeviceControlsTest, WhatTheCameraOrLibraryLacksIsUnsupported) {
    using namespace controls_cases;
    for (const LackingCase& c : TypeParam::LackingCases()) {
        SCOPED_TRACE(int(c.property));
        this->Open(c.description);
        Range range;
        long value = 0, flags = 0;
        EXPECT_EQ(Result::Unsupported, this->m_Controls.GetRange(c.property, range));
        EXPECT_EQ(Result::Unsupported, this->m_Controls.Get(c.property, value, flags));
        EXPECT_EQ(Result::Unsupported, this->m_Controls.Set(c.property, c.value, kManual));
        EXPECT_EQ(0, TypeParam::Writes());
        TypeParam::Close(this->m_Device);
    }
}

TYPED_TEST_P(DeviceControlsTest, AValueSetHereIsWhatATeamSaves) {
    using namespace controls_cases;
    this->Open(TypeParam::kCamera);
    ASSERT_EQ(Result::Ok, this->m_Controls.Set(TypeParam::kTeamProperty, 42, kManual));
    ASSERT_EQ(1, this->m_Device.SaveTeam(TypeParam::kTeam));
    EXPECT_EQ(42, TypeParam::SavedInTeam(this->m_Device, this->m_Controls, TypeParam::kTeam));
}

REGISTER_TYPED_TEST_SUITE_P(DeviceControlsTest, RangesValuesAndFlagsOfEveryProperty, ExposureAutoFlagIsAutoExposure,
                            WhatTheCameraOrLibraryLacksIsUnsupported, AValueSetHereIsWhatATeamSaves);

template <class World>
class DeviceControlsStreamingTest : public ::testing::Test {};

TYPED_TEST_SUITE_P(DeviceControlsStreamingTest);

// Hosts call from threads of their own while the pins stream: every request lands, and
// frames keep coming.
TYPED_TEST_P(DeviceControlsStreamingTest, HostThreadsSetWhileTheEngineStreams) {
    using namespace controls_cases;
    TypeParam::Reset(TypeParam::kStreamingCamera);
    TypeParam::SetUnpaced(1);
    typename TypeParam::Engine camera;
    ASSERT_EQ(1, camera.Init(0));
    ASSERT_EQ(1, camera.Play());
    typename TypeParam::Controls controls;
    std::atomic<int> failures{0};
    auto host = [&](long contrast) {
        for (int i = 0; i < 200; ++i) {
            if (controls.Set(Property::Contrast, contrast, kManual) != Result::Ok) ++failures;
            if (controls.Set(Property::Exposure, -8 - (i % 2), kManual) != Result::Ok) ++failures;
            long value = 0, flags = 0;
            if (controls.Get(TypeParam::kReadProperty, value, flags) != Result::Ok || flags != kManual) ++failures;
        }
    };
    std::vector<std::thread> hosts;
    hosts.emplace_back(host, 40);
    hosts.emplace_back(host, 60);
    TypeParam::WhileHostsCall();
    for (std::thread& t : hosts) t.join();
    EXPECT_EQ(0, failures.load());
    const double contrast = TypeParam::Read(TypeParam::kContrast);
    EXPECT_TRUE(contrast == 40 || contrast == 60) << contrast;
    const std::atomic<bool> cancelled{false};
    const uint64_t seen = camera.WaitNewerFrame(0, 2000, cancelled);
    EXPECT_GT(camera.WaitNewerFrame(seen, 2000, cancelled), seen);
    EXPECT_EQ(1, camera.Stop());
    TypeParam::SetUnpaced(0);
}

REGISTER_TYPED_TEST_SUITE_P(DeviceControlsStreamingTest, HostThreadsSetWhileTheEngineStreams);

}  // namespace support
