// IKsControl property requests of the two standard control sets over a simulated camera,
// beside the filter's IAMVideoProcAmp and IAMCameraControl over the same camera: the
// same ranges, values, flags and refusals, refusals that leave the camera untouched,
// what the camera lacks, other ids, sets and request types, size queries, and buffers
// that end where memory ends.
#include <gtest/gtest.h>

// strmif.h before ksmedia.h, which otherwise declares types of its own that strmif.h
// declares again.
#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>
#include <ks.h>
#include <ksmedia.h>
#include <wtypes.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KsWorld.h"
#include "dshow/Unknown.h"
#include "filter/com/StandardControls.h"
#include "kscontrols/KsProperty.h"

namespace {

using camera_controls::Property;

// One auto and manual bit serves for both sets and both faces: the tests compare it with the flags
// of the standard interfaces as well as with those of the KS requests, so the bits have to mean
// the same everywhere.
constexpr ULONG A = KSPROPERTY_VIDEOPROCAMP_FLAGS_AUTO;
constexpr ULONG M = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL;
constexpr ULONG kGet = KSPROPERTY_TYPE_GET;
constexpr ULONG kSet = KSPROPERTY_TYPE_SET;
constexpr ULONG kBasic = KSPROPERTY_TYPE_BASICSUPPORT;
// The same structure carries the camera control set too, whose value structure has the same
// layout: the request first, then value, flags and capabilities.
constexpr ULONG kValueSize = sizeof(KSPROPERTY_VIDEOPROCAMP_S);
// The description and its two member lists: the stepped range, then the default value.
constexpr ULONG kBasicSupportSize = sizeof(KSPROPERTY_DESCRIPTION) + sizeof(KSPROPERTY_MEMBERSHEADER) +
                                    sizeof(KSPROPERTY_STEPPING_LONG) + sizeof(KSPROPERTY_MEMBERSHEADER) + sizeof(LONG);

// The refusals tell the caller what was wrong: a set nobody answers, an id the set or the camera
// lacks, a query for the size alone, and a buffer that is there but too short. The tests hold each
// of them apart from E_INVALIDARG and E_POINTER.
const HRESULT kSetNotFound = HRESULT_FROM_WIN32(ERROR_SET_NOT_FOUND);
const HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
const HRESULT kMoreData = HRESULT_FROM_WIN32(ERROR_MORE_DATA);
const HRESULT kTooSmall = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);

// One row ties together the three names a control goes by: set and id for the two faces, and the
// property under which the simulated camera's own value is looked up. The name serves only the
// failure messages.
struct PropertyCase {
    const char* name;
    bool cameraControl;
    ULONG id;
    Property property;
};

// Exposure first: its manual value ends auto exposure, which would keep the gain.
const PropertyCase kProperties[] = {
    {"exposure", true, KSPROPERTY_CAMERACONTROL_EXPOSURE, Property::Exposure},
    {"brightness", false, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, Property::Brightness},
    {"contrast", false, KSPROPERTY_VIDEOPROCAMP_CONTRAST, Property::Contrast},
    {"gamma", false, KSPROPERTY_VIDEOPROCAMP_GAMMA, Property::Gamma},
    {"saturation", false, KSPROPERTY_VIDEOPROCAMP_SATURATION, Property::Saturation},
    {"sharpness", false, KSPROPERTY_VIDEOPROCAMP_SHARPNESS, Property::Sharpness},
    {"gain", false, KSPROPERTY_VIDEOPROCAMP_GAIN, Property::Gain},
    {"white balance", false, KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE, Property::WhiteBalance},
};

// A property without a row would come back as the first row, exposure, without any failure, so a
// property a test asks for needs its entry in the table.
const PropertyCase& CaseOf(Property property) {
    for (const PropertyCase& c : kProperties)
        if (c.property == property) return c;
    return kProperties[0];
}

// The set follows from the row's flag alone, so a changed copy of a row, such as the probe for
// unknown ids, still finds its set.
const GUID& SetOf(const PropertyCase& c) {
    return c.cameraControl ? PROPSETID_VIDCAP_CAMERACONTROL : PROPSETID_VIDCAP_VIDEOPROCAMP;
}

// What the camera holds for a value of the sets: exposure in milliseconds.
double CameraValueOf(const PropertyCase& c, long value) {
    // The sets count exposure in powers of two of a second: -3 means 1000 * 2^-3 = 125 ms, and 0 a
    // whole second. The other properties go to the camera with the number unchanged.
    return c.cameraControl ? 1000.0 * std::ldexp(1.0, int(value)) : double(value);
}

// `size` bytes that end where an inaccessible page begins, filled with 0xCD: a read or
// a write past the end faults.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size) : m_Size(size) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const size_t page = info.dwPageSize;
        // The size rounded up to whole pages, plus one page for the guard: with 4096-byte pages 40
        // bytes take 2 pages, 4096 bytes also 2 and 4097 bytes 3. A size of 0 leaves only the
        // guard page, so Data() is then not null but can't be touched at all.
        const size_t pages = (size + page - 1) / page + 1;
        m_Base = static_cast<unsigned char*>(VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (!m_Base) return;
        DWORD old = 0;
        VirtualProtect(m_Base + (pages - 1) * page, page, PAGE_NOACCESS, &old);
        // The data is pushed against the guard page and not put at the start of the block, so the
        // first byte past the end already faults. Slack from the rounding lies in front of the
        // data, where an access goes unnoticed.
        m_Data = m_Base + (pages - 1) * page - size;
        std::memset(m_Data, 0xCD, size);
    }
    // The size has to be 0 with MEM_RELEASE, which gives back the whole reservation, guard page
    // included.
    ~GuardedBuffer() {
        if (m_Base) VirtualFree(m_Base, 0, MEM_RELEASE);
    }
    // A copy would release the same pages a second time.
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    unsigned char* Data() const { return m_Data; }
    // Whether bytes [from, m_Size) are still as the buffer was made.
    bool UntouchedFrom(size_t from) const {
        // With `from` at or past the size nothing is looked at and the answer is true, as for a
        // GET into a buffer of exactly the value's size.
        for (size_t i = from; i < m_Size; ++i)
            if (m_Data[i] != 0xCD) return false;
        return true;
    }

private:
    size_t m_Size;
    unsigned char* m_Base = nullptr;
    unsigned char* m_Data = nullptr;
};

// It starts at zero, so that a refused GetRange leaves defined numbers behind.
struct StandardRange {
    long minimum = 0, maximum = 0, step = 0, defaultValue = 0, flags = 0;
};

// The full answer to a basic support request in the order of its bytes: 40 for the description, 16
// for a header, 16 for the range, 16 for a header and 4 for the default make 92. The compiler may
// pad the end of the structure, so copies take kBasicSupportSize and not sizeof.
struct BasicSupport {
    KSPROPERTY_DESCRIPTION description;
    KSPROPERTY_MEMBERSHEADER rangeHeader;
    KSPROPERTY_STEPPING_LONG range;
    KSPROPERTY_MEMBERSHEADER defaultHeader;
    LONG defaultValue;
};

// Both faces over the process's camera, as the filter and the media source hold them.
class Faces {
public:
    // The general form: the request is a bare KSPROPERTY of its own, and data, length and byte
    // count go through as given. The tests for null data and odd lengths need this freedom.
    HRESULT Ks(const GUID& set, ULONG id, ULONG flags, void* data, ULONG length, ULONG* bytes) {
        KSPROPERTY property = {};
        property.Set = set;
        property.Id = id;
        property.Flags = flags;
        return kscontrols::KsProperty(*m_Controls, &property, sizeof property, data, length, bytes);
    }
    // As hosts send it: one KSPROPERTY_VIDEOPROCAMP_S as both the request and its data.
    HRESULT KsValue(const GUID& set, ULONG id, ULONG flags, KSPROPERTY_VIDEOPROCAMP_S& s, ULONG* bytes) {
        s.Property.Set = set;
        s.Property.Id = id;
        s.Property.Flags = flags;
        // Request and data overlap here, so an answer that wrote over the data's leading
        // KSPROPERTY would change the request it is answering.
        return kscontrols::KsProperty(*m_Controls, &s.Property, sizeof s, &s, sizeof s, bytes);
    }
    HRESULT KsGet(const PropertyCase& c, LONG& value, ULONG& flags, ULONG& capabilities) {
        KSPROPERTY_VIDEOPROCAMP_S s = {};
        // The count starts at a number that is neither the size of an answer nor zero, so both
        // checks below show that the call itself wrote it.
        ULONG bytes = 1;
        const HRESULT hr = KsValue(SetOf(c), c.id, kGet, s, &bytes);
        if (hr == S_OK) {
            EXPECT_EQ(kValueSize, bytes);
            value = s.Value;
            flags = s.Flags;
            capabilities = s.Capabilities;
        } else {
            // A refusal has to reset the count to zero. The caller's value, flags and capabilities
            // then stay as they were.
            EXPECT_EQ(0u, bytes);
        }
        return hr;
    }
    // A SET hands nothing back, so its byte count has to be zero whether it is taken or refused;
    // every test that sets through here checks that on the way.
    HRESULT KsSet(const PropertyCase& c, LONG value, ULONG flags) {
        KSPROPERTY_VIDEOPROCAMP_S s = {};
        s.Value = value;
        s.Flags = flags;
        ULONG bytes = 1;
        const HRESULT hr = KsValue(SetOf(c), c.id, kSet, s, &bytes);
        EXPECT_EQ(0u, bytes);
        return hr;
    }
    HRESULT KsBasicSupport(const PropertyCase& c, BasicSupport& answer) {
        // The buffer is exactly as long as the full answer and ends at the guard page, so an
        // answer a byte too long faults at once. It goes to the caller's structure only on
        // success.
        GuardedBuffer buffer(kBasicSupportSize);
        ULONG bytes = 0;
        const HRESULT hr = Ks(SetOf(c), c.id, kBasic, buffer.Data(), kBasicSupportSize, &bytes);
        if (hr == S_OK) {
            EXPECT_EQ(kBasicSupportSize, bytes);
            std::memcpy(&answer, buffer.Data(), kBasicSupportSize);
        }
        return hr;
    }

    // The standard interfaces are the yardstick for the KS face. Each row is sent to the interface
    // its set belongs to, under the same id, as the numbering of the two is shared.
    HRESULT StandardGetRange(const PropertyCase& c, StandardRange& r) {
        return c.cameraControl
                   ? m_Standard.CameraControl()->GetRange(c.id, &r.minimum, &r.maximum, &r.step, &r.defaultValue, &r.flags)
                   : m_Standard.VideoProcAmp()->GetRange(c.id, &r.minimum, &r.maximum, &r.step, &r.defaultValue, &r.flags);
    }
    HRESULT StandardGet(const PropertyCase& c, long& value, long& flags) {
        return c.cameraControl ? m_Standard.CameraControl()->Get(c.id, &value, &flags)
                               : m_Standard.VideoProcAmp()->Get(c.id, &value, &flags);
    }
    HRESULT StandardSet(const PropertyCase& c, long value, long flags) {
        return c.cameraControl ? m_Standard.CameraControl()->Set(c.id, value, flags)
                               : m_Standard.VideoProcAmp()->Set(c.id, value, flags);
    }

private:
    // The order of these members matters: the standard controls take the owner's address, so the
    // owner is built before them and destroyed after them. The KS face has its controls to itself,
    // and both meet only in the camera, which is why each test picks the camera before it makes a
    // Faces.
    CUnknown m_Owner{NAME("standard controls' owner"), nullptr};
    StandardControls m_Standard{&m_Owner};
    std::unique_ptr<camera_controls::CameraControls> m_Controls = MakeCameraControls();
};

TEST(KsProperty, EveryPropertyAnswersAsTheStandardInterfacesDo) {
    ks_world::UseCamera(false);
    Faces faces;
    for (const PropertyCase& c : kProperties) {
        SCOPED_TRACE(c.name);
        StandardRange standard;
        BasicSupport basic = {};
        const HRESULT standardHr = faces.StandardGetRange(c, standard);
        // A control the camera lacks still gets its check: the KS face has to refuse all three
        // requests in its own words, and the SET among them must not reach the camera.
        if (standardHr == E_PROP_ID_UNSUPPORTED) {
            LONG value = 0;
            ULONG flags = 0, capabilities = 0;
            ks_world::ClearCallLog();
            EXPECT_EQ(kNotFound, faces.KsBasicSupport(c, basic));
            EXPECT_EQ(kNotFound, faces.KsGet(c, value, flags, capabilities));
            EXPECT_EQ(kNotFound, faces.KsSet(c, 0, M));
            EXPECT_EQ(0, ks_world::CameraWrites());
            continue;
        }
        // From here on the control exists, and a failed call ends the test, since the comparisons
        // below would only read numbers nobody filled in.
        ASSERT_EQ(S_OK, standardHr);
        ASSERT_EQ(S_OK, faces.KsBasicSupport(c, basic));
        EXPECT_EQ(ULONG(KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET), basic.description.AccessFlags);
        EXPECT_EQ(kBasicSupportSize, basic.description.DescriptionSize);
        EXPECT_TRUE(IsEqualGUID(KSPROPTYPESETID_General, basic.description.PropTypeSet.Set));
        EXPECT_EQ(ULONG(VT_I4), basic.description.PropTypeSet.Id);
        // Two lists follow the description, the range and then the default. Their headers have to
        // state the size and count of what follows, for a caller walks from one list to the next
        // by these numbers.
        EXPECT_EQ(2u, basic.description.MembersListCount);
        EXPECT_EQ(ULONG(KSPROPERTY_MEMBER_STEPPEDRANGES), basic.rangeHeader.MembersFlags);
        EXPECT_EQ(sizeof(KSPROPERTY_STEPPING_LONG), basic.rangeHeader.MembersSize);
        EXPECT_EQ(1u, basic.rangeHeader.MembersCount);
        EXPECT_EQ(ULONG(KSPROPERTY_MEMBER_VALUES), basic.defaultHeader.MembersFlags);
        EXPECT_EQ(sizeof(LONG), basic.defaultHeader.MembersSize);
        EXPECT_EQ(1u, basic.defaultHeader.MembersCount);
        EXPECT_EQ(ULONG(KSPROPERTY_MEMBER_FLAG_DEFAULT), basic.defaultHeader.Flags);
        // Range, step and default are compared with what the standard interface says and not with
        // fixed numbers, so the test holds for whatever range the camera has.
        EXPECT_EQ(standard.minimum, basic.range.Bounds.SignedMinimum);
        EXPECT_EQ(standard.maximum, basic.range.Bounds.SignedMaximum);
        EXPECT_EQ(ULONG(standard.step), basic.range.SteppingDelta);
        EXPECT_EQ(standard.defaultValue, basic.defaultValue);

        LONG value = 0;
        ULONG flags = 0, capabilities = 0;
        long standardValue = 0, standardFlags = 0;
        ASSERT_EQ(S_OK, faces.KsGet(c, value, flags, capabilities));
        ASSERT_EQ(S_OK, faces.StandardGet(c, standardValue, standardFlags));
        EXPECT_EQ(standardValue, value);
        EXPECT_EQ(ULONG(standardFlags), flags);
        // The capabilities of a GET are the flags of the standard range, what the control can do;
        // the flags beside them say how it is set now.
        EXPECT_EQ(ULONG(standard.flags), capabilities);

        // Both ends of the range go in through the KS face and are read back three ways: from the
        // camera, the standard interface and the KS face. Two different values show that the
        // second SET also arrived; the control is left at its minimum, in manual mode.
        for (long set : {standard.maximum, standard.minimum}) {
            EXPECT_EQ(S_OK, faces.KsSet(c, set, M));
            if (ks_world::HasCameraValue(c.property)) {
                const double want = CameraValueOf(c, set);
                // The margin is relative, as exposure runs over many powers of two: 125 ms may be
                // off by 0.0125 ms. The small constant keeps a margin where the wanted value is 0.
                EXPECT_NEAR(want, ks_world::CameraValue(c.property), 1e-4 * std::fabs(want) + 1e-9);
            }
            ASSERT_EQ(S_OK, faces.StandardGet(c, standardValue, standardFlags));
            EXPECT_EQ(set, standardValue);
            EXPECT_EQ(long(M), standardFlags);
            ASSERT_EQ(S_OK, faces.KsGet(c, value, flags, capabilities));
            EXPECT_EQ(set, value);
            EXPECT_EQ(M, flags);
        }

        // Refused by both faces before the camera hears of it.
        struct Refused {
            long value;
            ULONG flags;
        };
        // Each entry has one thing wrong with it: a value one past either end, no mode at all,
        // both modes at once, an unknown bit alone, and an unknown high bit beside a proper manual
        // flag, which must not simply be masked away.
        std::vector<Refused> refused = {{standard.maximum + 1, M}, {standard.minimum - 1, M}, {standard.minimum, 0},
                                        {standard.minimum, A | M}, {standard.minimum, 4},     {standard.minimum, 0x80000002u}};
        // Auto is wrong only for a control whose range does not offer it; for the others it is a
        // proper request, tried in the second loop.
        if (!(standard.flags & A)) refused.push_back({standard.minimum, A});
        const double before = ks_world::HasCameraValue(c.property) ? ks_world::CameraValue(c.property) : 0;
        // The control already holds its minimum, so a refused entry that wrote the minimum all the
        // same would leave the value as it was. Only the count of writes gives it away, and it has
        // to start from zero here.
        ks_world::ClearCallLog();
        for (const Refused& r : refused) {
            SCOPED_TRACE(testing::Message() << "value " << r.value << " flags " << r.flags);
            EXPECT_EQ(E_INVALIDARG, faces.KsSet(c, r.value, r.flags));
            EXPECT_EQ(E_INVALIDARG, faces.StandardSet(c, r.value, long(r.flags)));
        }
        EXPECT_EQ(0, ks_world::CameraWrites());
        if (ks_world::HasCameraValue(c.property)) {
            // Compared exactly and without a margin, since nothing may have been written in
            // between.
            EXPECT_EQ(before, ks_world::CameraValue(c.property));
        }
    }
    // The auto flags last: auto exposure owns the gain while it runs.
    bool anyAuto = false;
    // This second pass has to wait until every manual value has been tried. Exposure comes first
    // in the table, so auto exposure is running while the later rows are switched to auto.
    for (const PropertyCase& c : kProperties) {
        SCOPED_TRACE(c.name);
        StandardRange standard;
        if (faces.StandardGetRange(c, standard) != S_OK || !(standard.flags & A)) continue;
        anyAuto = true;
        LONG value = 0;
        ULONG flags = 0, capabilities = 0;
        // The same 0 goes with the auto flag for each control, whatever its range; the manual
        // values above, in contrast, are held to the range.
        EXPECT_EQ(S_OK, faces.KsSet(c, 0, A));
        ASSERT_EQ(S_OK, faces.KsGet(c, value, flags, capabilities));
        EXPECT_EQ(A, flags);
        long standardValue = 0, standardFlags = 0;
        ASSERT_EQ(S_OK, faces.StandardGet(c, standardValue, standardFlags));
        EXPECT_EQ(long(A), standardFlags);
    }
    // Without this the loop could skip every row and still pass.
    EXPECT_TRUE(anyAuto);
    // Nothing after the exposure row may have ended auto exposure, so it is still on at the end,
    // asked of the camera itself.
    EXPECT_TRUE(ks_world::AutoExposureOn());
}

TEST(KsProperty, WhatTheCameraLacksIsNotFound) {
    // The other camera, one that lacks some of the controls; the loop takes its list from the
    // simulation.
    ks_world::UseCamera(true);
    Faces faces;
    for (Property property : ks_world::Lacking()) {
        const PropertyCase& c = CaseOf(property);
        SCOPED_TRACE(c.name);
        StandardRange standard;
        EXPECT_EQ(E_PROP_ID_UNSUPPORTED, faces.StandardGetRange(c, standard));
        ks_world::ClearCallLog();
        BasicSupport basic = {};
        LONG value = 0;
        ULONG flags = 0, capabilities = 0;
        EXPECT_EQ(kNotFound, faces.KsBasicSupport(c, basic));
        EXPECT_EQ(kNotFound, faces.KsGet(c, value, flags, capabilities));
        EXPECT_EQ(kNotFound, faces.KsSet(c, 0, M));
        EXPECT_EQ(kNotFound, faces.KsSet(c, 0, A));
        // A size query has no size to tell.
        ULONG bytes = 7;
        // Without data and with a length of 0 a control that exists would answer kMoreData and the
        // size it needs. Here kNotFound has to win, so whether the control exists is settled
        // before the length is looked at.
        for (ULONG type : {kGet, kSet, kBasic}) {
            bytes = 7;
            EXPECT_EQ(kNotFound, faces.Ks(SetOf(c), c.id, type, nullptr, 0, &bytes)) << type;
            EXPECT_EQ(0u, bytes);
        }
        EXPECT_EQ(0, ks_world::CameraWrites());
    }
}

TEST(KsProperty, OtherIdsSetsAndRequestTypes) {
    ks_world::UseCamera(false);
    Faces faces;
    KSPROPERTY_VIDEOPROCAMP_S s = {};
    ULONG bytes = 0;

    struct IdCase {
        bool cameraControl;
        ULONG id;
    };
    // Ids of the sets that have no row in the table, then numbers far outside them. Those with the
    // top bit set turn negative as a long; 0x80000004 is the exposure id with that bit added, and
    // would pass for exposure if the bit were dropped.
    const IdCase unknownIds[] = {
        {false, KSPROPERTY_VIDEOPROCAMP_HUE},
        {false, KSPROPERTY_VIDEOPROCAMP_COLORENABLE},
        {false, KSPROPERTY_VIDEOPROCAMP_BACKLIGHT_COMPENSATION},
        {false, KSPROPERTY_VIDEOPROCAMP_DIGITAL_MULTIPLIER},
        {false, KSPROPERTY_VIDEOPROCAMP_POWERLINE_FREQUENCY},
        {false, 0x7fffffffu},
        {false, 0x80000000u},
        {false, 0xffffffffu},
        {true, KSPROPERTY_CAMERACONTROL_PAN},
        {true, KSPROPERTY_CAMERACONTROL_ZOOM},
        {true, KSPROPERTY_CAMERACONTROL_IRIS},
        {true, KSPROPERTY_CAMERACONTROL_FOCUS},
        {true, KSPROPERTY_CAMERACONTROL_EXPOSURE_RELATIVE},
        {true, 0x80000004u},
    };
    // Only the set flag and the id of this copy are changed and used; its name and property still
    // say exposure and mean nothing here.
    PropertyCase probe = kProperties[0];
    ks_world::ClearCallLog();
    for (const IdCase& id : unknownIds) {
        SCOPED_TRACE(testing::Message() << (id.cameraControl ? "camera control " : "proc amp ") << id.id);
        probe.cameraControl = id.cameraControl;
        probe.id = id.id;
        const GUID& set = SetOf(probe);
        for (ULONG type : {kGet, kSet, kBasic}) {
            s = {};
            s.Flags = M;
            bytes = 5;
            // The request is complete in every other way, with manual flag and full size, so the
            // id alone can be the reason for the refusal.
            EXPECT_EQ(kNotFound, faces.KsValue(set, id.id, type, s, &bytes)) << type;
            EXPECT_EQ(0u, bytes);
        }
        StandardRange standard;
        EXPECT_EQ(E_PROP_ID_UNSUPPORTED, faces.StandardGetRange(probe, standard));
    }

    GUID nearlyProcAmp = PROPSETID_VIDCAP_VIDEOPROCAMP;
    // One bit in the last byte is turned over, so a comparison that stops short of the full GUID
    // would take this set for the real one.
    nearlyProcAmp.Data4[7] ^= 1;
    const GUID unknownSets[] = {GUID_NULL, PROPSETID_VIDCAP_VIDEOCONTROL, KSPROPSETID_General, nearlyProcAmp};
    for (const GUID& set : unknownSets) {
        // The set is judged first: even type 0, which a known set refuses with E_INVALIDARG, gets
        // kSetNotFound here, and so does the question whether the set is there.
        for (ULONG type : {kGet, kSet, kBasic, ULONG(KSPROPERTY_TYPE_SETSUPPORT), 0ul}) {
            s = {};
            s.Flags = M;
            bytes = 5;
            EXPECT_EQ(kSetNotFound, faces.KsValue(set, KSPROPERTY_VIDEOPROCAMP_CONTRAST, type, s, &bytes)) << type;
            EXPECT_EQ(0u, bytes);
        }
        EXPECT_FALSE(kscontrols::AnswersSet(set));
    }

    // Whether a set is there.
    for (const GUID& set : {PROPSETID_VIDCAP_VIDEOPROCAMP, PROPSETID_VIDCAP_CAMERACONTROL}) {
        bytes = 5;
        // Id 0 with no data at all is enough, as the question is about the set and not a control.
        // In the camera control set id 0 is pan, which is refused as an id above, and the answer
        // is still S_OK.
        EXPECT_EQ(S_OK, faces.Ks(set, 0, KSPROPERTY_TYPE_SETSUPPORT, nullptr, 0, &bytes));
        EXPECT_EQ(0u, bytes);
        EXPECT_TRUE(kscontrols::AnswersSet(set));
    }

    // One request type at a time, and none this source does not answer; a contrast the
    // camera would take, so that only the type refuses it.
    const ULONG badTypes[] = {0,
                              kGet | kSet,
                              kGet | kBasic,
                              kGet | KSPROPERTY_TYPE_TOPOLOGY,
                              kSet | KSPROPERTY_TYPE_TOPOLOGY,
                              KSPROPERTY_TYPE_DEFAULTVALUES,
                              KSPROPERTY_TYPE_RELATIONS,
                              KSPROPERTY_TYPE_SERIALIZESET,
                              KSPROPERTY_TYPE_UNSERIALIZESET,
                              kSet | 0x80000000u};
    const PropertyCase& contrast = CaseOf(Property::Contrast);
    const double before = ks_world::CameraValue(Property::Contrast);
    ks_world::ClearCallLog();
    for (ULONG type : badTypes) {
        s = {};
        // One above the present value, so that a request wrongly taken as a SET would show in the
        // camera as well as in the count of writes.
        s.Value = LONG(before) + 1;
        s.Flags = M;
        bytes = 5;
        EXPECT_EQ(E_INVALIDARG, faces.KsValue(SetOf(contrast), contrast.id, type, s, &bytes)) << type;
        EXPECT_EQ(0u, bytes);
    }
    EXPECT_EQ(0, ks_world::CameraWrites());
    EXPECT_EQ(before, ks_world::CameraValue(Property::Contrast));
}

TEST(KsProperty, SizeQueriesAndShortBuffers) {
    ks_world::UseCamera(false);
    Faces faces;
    const PropertyCase& contrast = CaseOf(Property::Contrast);
    StandardRange standard;
    ASSERT_EQ(S_OK, faces.StandardGetRange(contrast, standard));
    // It differs from the maximum the camera is put at before each SET, so the value afterwards
    // tells a SET that was taken from one that was refused.
    const LONG newValue = standard.minimum + 1;

    struct SizeCase {
        ULONG type;
        ULONG length;
        bool nullData;
        HRESULT want;
        ULONG wantBytes;
    };
    // A length of 0 asks for the size, with or without a pointer; a length that is too short is an
    // error but still tells the size. GET and SET need the whole value. Basic support answers in
    // three steps: from 4 bytes the access flags, from 40 the description, from 92 everything, so
    // 39 bytes get 4 and 91 bytes get 40.
    const SizeCase cases[] = {
        {kGet, 0, true, kMoreData, kValueSize},
        {kGet, 0, false, kMoreData, kValueSize},
        {kGet, 1, false, kTooSmall, kValueSize},
        {kGet, kValueSize - 1, false, kTooSmall, kValueSize},
        {kGet, kValueSize, false, S_OK, kValueSize},
        {kGet, kValueSize + 3, false, S_OK, kValueSize},
        {kSet, 0, true, kMoreData, kValueSize},
        {kSet, kValueSize - 1, false, kTooSmall, kValueSize},
        {kSet, kValueSize, false, S_OK, 0},
        {kBasic, 0, true, kMoreData, kBasicSupportSize},
        {kBasic, 3, false, kTooSmall, kBasicSupportSize},
        {kBasic, sizeof(ULONG), false, S_OK, sizeof(ULONG)},
        {kBasic, sizeof(KSPROPERTY_DESCRIPTION) - 1, false, S_OK, sizeof(ULONG)},
        {kBasic, sizeof(KSPROPERTY_DESCRIPTION), false, S_OK, sizeof(KSPROPERTY_DESCRIPTION)},
        {kBasic, kBasicSupportSize - 1, false, S_OK, sizeof(KSPROPERTY_DESCRIPTION)},
        {kBasic, kBasicSupportSize, false, S_OK, kBasicSupportSize},
        {kBasic, kBasicSupportSize + 100, false, S_OK, kBasicSupportSize},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " length " << c.length << (c.nullData ? " null" : ""));
        GuardedBuffer buffer(c.length);
        // A SET's value, as far as the buffer reaches.
        KSPROPERTY_VIDEOPROCAMP_S value = {};
        value.Value = newValue;
        value.Flags = M;
        if (c.type == kSet) {
            // A short buffer gets only the front part of the value, and one of length 0 nothing,
            // since its first byte is already in the guard page.
            std::memcpy(buffer.Data(), &value, std::min<size_t>(c.length, sizeof value));
            // The maximum goes in first, and the log is cleared only after it; otherwise this
            // preparing SET would count as a write of the request under test.
            ASSERT_EQ(S_OK, faces.KsSet(contrast, standard.maximum, M));
            ks_world::ClearCallLog();
        }
        ULONG bytes = 12345;
        EXPECT_EQ(c.want, faces.Ks(SetOf(contrast), contrast.id, c.type, c.nullData ? nullptr : buffer.Data(), c.length,
                                   &bytes));
        EXPECT_EQ(c.wantBytes, bytes);
        if (c.type == kSet) {
            // This holds in both directions: a SET that is taken has to write, and one that is
            // refused must not.
            EXPECT_EQ(c.want == S_OK, ks_world::CameraWrites() > 0);
            EXPECT_EQ(c.want == S_OK ? newValue : standard.maximum, ks_world::CameraValue(Property::Contrast));
        } else if (c.want == S_OK) {
            // What was answered, and nothing past it.
            EXPECT_TRUE(buffer.UntouchedFrom(c.type == kGet ? kValueSize : bytes));
            if (c.type == kGet) {
                // The data's KSPROPERTY is the caller's: often the request itself.
                for (size_t i = 0; i < sizeof(KSPROPERTY); ++i) EXPECT_EQ(0xCD, buffer.Data()[i]) << i;
            } else {
                // The access flags are there in each basic support answer that succeeds, since the
                // shortest is just these 4 bytes; the description may be looked at only when the
                // count says it was written.
                ULONG access = 0;
                std::memcpy(&access, buffer.Data(), sizeof access);
                EXPECT_EQ(ULONG(KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET), access);
                if (bytes >= sizeof(KSPROPERTY_DESCRIPTION)) {
                    KSPROPERTY_DESCRIPTION description;
                    std::memcpy(&description, buffer.Data(), sizeof description);
                    // The size names the full answer of 92 bytes even when only the description's
                    // 40 fitted, so a caller can ask again with enough room.
                    EXPECT_EQ(kBasicSupportSize, description.DescriptionSize);
                    EXPECT_EQ(2u, description.MembersListCount);
                }
            }
        } else if (!c.nullData) {
            // A refused request leaves a buffer that is too short entirely alone and does not fill
            // it part of the way.
            EXPECT_TRUE(buffer.UntouchedFrom(0));
        }
    }
}

TEST(KsProperty, HostileArguments) {
    ks_world::UseCamera(false);
    Faces faces;
    const PropertyCase& contrast = CaseOf(Property::Contrast);
    const double before = ks_world::CameraValue(Property::Contrast);
    KSPROPERTY_VIDEOPROCAMP_S s = {};
    s.Property.Set = PROPSETID_VIDCAP_VIDEOPROCAMP;
    s.Property.Id = contrast.id;
    s.Property.Flags = kSet;
    // A complete SET the camera would take: each call below spoils one argument of it, so a check
    // that is missing would end in a write.
    s.Value = LONG(before) + 1;
    s.Flags = M;
    // These calls go to KsProperty directly, since the helpers of Faces fix the request's length
    // and pointer themselves.
    std::unique_ptr<camera_controls::CameraControls> controls = MakeCameraControls();
    ks_world::ClearCallLog();

    ULONG bytes = 12345;
    EXPECT_EQ(E_POINTER, kscontrols::KsProperty(*controls, nullptr, sizeof s, &s, sizeof s, &bytes));
    EXPECT_EQ(0u, bytes);
    // With no place for the count there is nothing to reset, so only the result can be checked.
    EXPECT_EQ(E_POINTER, kscontrols::KsProperty(*controls, &s.Property, sizeof s, &s, sizeof s, nullptr));
    // The lengths end one byte short of a full request. A call that read the set, id or flags
    // before it checked the length would fault at the guard page.
    for (ULONG length : {0ul, 1ul, ULONG(sizeof(KSPROPERTY) - 1)}) {
        // The request's first bytes end where memory ends.
        GuardedBuffer property(length);
        std::memcpy(property.Data(), &s, length);
        bytes = 12345;
        EXPECT_EQ(E_INVALIDARG,
                  kscontrols::KsProperty(*controls, reinterpret_cast<const KSPROPERTY*>(property.Data()), length, &s,
                                         sizeof s, &bytes))
            << length;
        EXPECT_EQ(0u, bytes);
    }
    bytes = 12345;
    // A null pointer is a size query only together with length 0; with a length that promises data
    // it is an error.
    EXPECT_EQ(E_POINTER, kscontrols::KsProperty(*controls, &s.Property, sizeof s, nullptr, sizeof s, &bytes));
    EXPECT_EQ(0u, bytes);
    // One count over all the refused calls above, as the log was cleared before the first of them.
    EXPECT_EQ(0, ks_world::CameraWrites());
    EXPECT_EQ(before, ks_world::CameraValue(Property::Contrast));

    // A bare KSPROPERTY, unaligned, at the very end of memory, and the value in data of
    // its own that ends there too: it is read from the data.
    GuardedBuffer property(sizeof(KSPROPERTY) + 1);
    std::memcpy(property.Data() + 1, &s.Property, sizeof(KSPROPERTY));
    GuardedBuffer data(kValueSize);
    std::memcpy(data.Data(), &s, kValueSize);
    bytes = 12345;
    // The request's length covers the bare KSPROPERTY only and the guard page lies right behind
    // it, so a value looked for behind the request would fault.
    EXPECT_EQ(S_OK, kscontrols::KsProperty(*controls, reinterpret_cast<const KSPROPERTY*>(property.Data() + 1),
                                           sizeof(KSPROPERTY), data.Data(), kValueSize, &bytes));
    EXPECT_EQ(0u, bytes);
    EXPECT_EQ(before + 1, ks_world::CameraValue(Property::Contrast));

    // And a GET the same way, into unaligned data.
    KSPROPERTY get = s.Property;
    get.Flags = kGet;
    // The same place now holds the GET in place of the SET; the camera still has the value just
    // written, which this request has to bring back.
    std::memcpy(property.Data() + 1, &get, sizeof get);
    GuardedBuffer unaligned(kValueSize + 1);
    bytes = 0;
    EXPECT_EQ(S_OK, kscontrols::KsProperty(*controls, reinterpret_cast<const KSPROPERTY*>(property.Data() + 1),
                                           sizeof(KSPROPERTY), unaligned.Data() + 1, kValueSize, &bytes));
    EXPECT_EQ(kValueSize, bytes);
    LONG value = 0;
    // The value is copied out from its offset in the structure, as the answer lies in a plain byte
    // buffer.
    std::memcpy(&value, unaligned.Data() + 1 + offsetof(KSPROPERTY_VIDEOPROCAMP_S, Value), sizeof value);
    EXPECT_EQ(LONG(before) + 1, value);
}

}  // namespace
