#include "filter/engine/CameraConfig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "filter/engine/DeliverableProfile.h"
#include "platform/Debug.h"
#include "platform/Folders.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The file layout, stated independently of the code: offset, size and the field.
struct Slot {
    // The spelling of the field as given to WIDE, shown in failures and matched against the
    // expected names in the shared file test.
    const char* name;
    size_t offset, size;
    // Exactly one of the two accessors is set; Get and Set choose by testing this one.
    std::function<uint32_t&(CameraConfig&)> wide;   // 4-byte fields
    std::function<uint16_t&(CameraConfig&)> narrow;  // m_Gain
};

// The cast views signed fields as unsigned, so one accessor type serves them all and negative
// values compare by their bits.
#define WIDE(field, offset) {#field, offset, 4, [](CameraConfig& c) -> uint32_t& { return reinterpret_cast<uint32_t&>(c.field); }, nullptr}

// The slots follow one another without gaps: 23 fields of four bytes and one of two make 94. The
// two-byte gain at 32 puts the next field at 34, so nothing after it is aligned to four. A new
// field needs a slot here, or the comparisons will not notice it.
const std::vector<Slot>& Layout() {
    static const std::vector<Slot> slots = {
        WIDE(m_Format.m_Resolution, 0), WIDE(m_Format.m_Reserved4, 4), WIDE(m_Format.m_Reserved5, 8),
        WIDE(m_Format.m_Reserved2, 12), WIDE(m_Format.m_Reserved3, 16), WIDE(m_Format.m_Reserved1, 20),
        WIDE(m_AutoExposure, 24),       WIDE(m_Target, 28),
        {"m_Gain", 32, 2, nullptr, [](CameraConfig& c) -> uint16_t& { return c.m_Gain; }},
        WIDE(m_Exposure, 34),   WIDE(m_BGain, 38),      WIDE(m_GGain, 42),  WIDE(m_RGain, 46),
        WIDE(m_Contrast, 50),   WIDE(m_Saturation, 54), WIDE(m_Reserved6, 58), WIDE(m_Gamma, 62),
        WIDE(m_BlackLevel, 66), WIDE(m_Speed, 70),      WIDE(m_HFlip, 74),  WIDE(m_VFlip, 78),
        WIDE(m_Mono, 82),       WIDE(m_Team, 86),       WIDE(m_Camera, 90),
    };
    return slots;
}
#undef WIDE

uint32_t Get(const Slot& s, CameraConfig& c) { return s.wide ? s.wide(c) : s.narrow(c); }
void Set(const Slot& s, CameraConfig& c, uint32_t v) {
    // A narrow field keeps the low 16 bits, so Distinct can hand it a full 32-bit value.
    if (s.wide) s.wide(c) = v; else s.narrow(c) = static_cast<uint16_t>(v);
}

// Every field a different value, negative ones included, no byte repeated within a field.
CameraConfig Distinct() {
    CameraConfig c;
    // Raised before each use: the first field gets 0x8CE1144A, and m_Gain, the ninth, the low half
    // of 0xE5CA8E62, which is 0x8E62. Every call gives the same record, so a test can call it
    // again for the expected values.
    uint32_t v = 0x81C3E507u;
    for (const Slot& s : Layout()) Set(s, c, v += 0x0B1D2F43u);
    return c;
}

void ExpectSameFields(CameraConfig& a, CameraConfig& b, const std::string& context) {
    for (const Slot& s : Layout()) EXPECT_EQ(Get(s, a), Get(s, b)) << s.name << " " << context;
}

// A file that cannot be opened gives no bytes, so callers check the size before they index the
// result.
Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
    // Truncates what was there, and the stream closes on return, so the bytes are in the file
    // before a test loads it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class CameraConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A name no other process picks: the plain and the sanitizer trees run this program
        // at the same time, and an unseeded rand() gives each of them the same number.
        m_Dir = fs::temp_directory_path() /
                ("CameraConfigTest-" + std::to_string(std::random_device{}()) + "-" + info->name());
        fs::create_directories(m_Dir);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_Dir, ignored);
    }
    std::string File(const char* name = "record.config") const { return (m_Dir / name).string(); }

    fs::path m_Dir;
};

// Lays out each value in the given number of bytes, lowest first: {100, 4} becomes 64 00 00 00 in
// hex, {40, 2} becomes 28 00.
Bytes Le(std::initializer_list<std::pair<uint32_t, int>> values) {
    Bytes bytes;
    for (auto [value, size] : values)
        for (int b = 0; b < size; ++b) bytes.push_back(static_cast<unsigned char>(value >> (8 * b)));
    return bytes;
}

TEST_F(CameraConfigFile, FreshRecordIsTheDocumentedNinetyFourBytes) {
    // The six m_Format fields are zero in a fresh record. The 18 values after them follow the
    // order of Layout(), from m_AutoExposure to m_Camera, and take 17 x 4 + 2 = 70 bytes.
    Bytes want(24, 0);
    const Bytes rest = Le({{1, 4}, {100, 4}, {40, 2}, {20, 4}, {88, 4}, {88, 4}, {100, 4}, {0, 4},
                           {128, 4}, {1, 4}, {64, 4}, {10, 4}, {1, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}});
    want.insert(want.end(), rest.begin(), rest.end());
    ASSERT_EQ(want.size(), 94u);
    CameraConfig fresh;
    ASSERT_EQ(fresh.SaveFile(File().c_str()), 1);
    EXPECT_EQ(ReadAll(File()), want);
}

TEST_F(CameraConfigFile, EachFieldSitsAtItsOffsetLittleEndian) {
    CameraConfig c = Distinct();
    ASSERT_EQ(c.SaveFile(File().c_str()), 1);
    const Bytes file = ReadAll(File());
    ASSERT_EQ(file.size(), 94u);
    for (const Slot& s : Layout()) {
        uint32_t value = 0;
        // Put together by shifts rather than a copy, so the check means little-endian whatever the
        // byte order of the machine.
        for (size_t b = 0; b < s.size; ++b) value |= uint32_t(file[s.offset + b]) << (8 * b);
        EXPECT_EQ(value, Get(s, c)) << s.name << " at " << s.offset;
    }
}

TEST_F(CameraConfigFile, RoundTripsEveryField) {
    CameraConfig saved = Distinct();
    // All bits set in a narrow and in a signed field, where a wrong width or sign extension would
    // show.
    saved.m_Gain = 0xFFFF;
    saved.m_Team = -1;
    ASSERT_EQ(saved.SaveFile(File().c_str()), 1);
    CameraConfig loaded;
    ASSERT_EQ(loaded.LoadFile(File().c_str()), 1);
    ExpectSameFields(loaded, saved, "after a round trip");
}

// The committed file that 32-bit and 64-bit builds both read and write: one machine's
// hosts of either bitness share the file in the temporary folder. Values stated here by
// field, independently of the file; a 16-bit gain with its top bit set, negative and
// extreme values, and every field after m_Gain off its natural alignment.
TEST_F(CameraConfigFile, SharedFileReadsAndWritesTheSameInEveryBitness) {
    struct Expected { const char* field; uint32_t value; };
    const Expected kFields[] = {
        {"m_Format.m_Resolution", 2},  {"m_Format.m_Reserved4", 0x7FFFFFFF}, {"m_Format.m_Reserved5", 0xFFFFFFFE},
        {"m_Format.m_Reserved2", 0x12345678}, {"m_Format.m_Reserved3", 0x80000000}, {"m_Format.m_Reserved1", 0x0A0B0C0D},
        {"m_AutoExposure", 0}, {"m_Target", 150}, {"m_Gain", 0xBEEF}, {"m_Exposure", 1234},
        {"m_BGain", 91}, {"m_GGain", 92}, {"m_RGain", 93}, {"m_Contrast", 0xFFFFFFF9}, {"m_Saturation", 200},
        {"m_Reserved6", 0x01020304}, {"m_Gamma", 110}, {"m_BlackLevel", 33}, {"m_Speed", 0},
        {"m_HFlip", 1}, {"m_VFlip", 1}, {"m_Mono", 1}, {"m_Team", 0xFFFFFFFF}, {"m_Camera", 5},
    };
    // The loops below index both tables together, so they must be equally long; the name check in
    // the loop catches a different order.
    ASSERT_EQ(std::size(kFields), Layout().size());
    const Bytes golden = ReadAll(SHARED_RECORD_FILE);
    ASSERT_EQ(golden.size(), CameraConfig::kFileSize) << SHARED_RECORD_FILE;

    CameraConfig loaded;
    ASSERT_EQ(loaded.LoadFile(SHARED_RECORD_FILE), 1);
    for (size_t i = 0; i < std::size(kFields); ++i) {
        ASSERT_STREQ(Layout()[i].name, kFields[i].field);
        EXPECT_EQ(Get(Layout()[i], loaded), kFields[i].value) << kFields[i].field;
    }
    ASSERT_EQ(loaded.SaveFile(File().c_str()), 1);
    EXPECT_EQ(ReadAll(File()), golden) << "the record read back";

    // Starts from values rather than from the file, so a load and a save that are wrong in the
    // same way cannot cancel out.
    CameraConfig made;
    for (size_t i = 0; i < std::size(kFields); ++i) Set(Layout()[i], made, kFields[i].value);
    ASSERT_EQ(made.SaveFile(File("made.config").c_str()), 1);
    EXPECT_EQ(ReadAll(File("made.config")), golden) << "a record set field by field";
}

// Every length from empty to well past 94 bytes: the fields the file covers are replaced,
// a field cut short only in its leading bytes, the rest kept; extra bytes are ignored.
TEST_F(CameraConfigFile, FilesOfEveryLengthReplaceWhatTheyCover) {
    Bytes content(200);
    // Seven is odd, so the 200 bytes are all different and one read from a wrong offset is
    // noticed.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<unsigned char>(0xA0 + i * 7);
    for (size_t length = 0; length <= content.size(); ++length) {
        WriteAll(File(), Bytes(content.begin(), content.begin() + length));
        CameraConfig loaded = Distinct();
        ASSERT_EQ(loaded.LoadFile(File().c_str()), 1) << length;
        CameraConfig want = Distinct();
        for (const Slot& s : Layout()) {
            uint32_t value = Get(s, want);
            // Works out the expected value byte by byte. At length 33 only the low byte of m_Gain
            // is covered: content[32] is 0x80, so 0x8E62 becomes 0x8E80.
            for (size_t b = 0; b < s.size && s.offset + b < length; ++b)
                value = (value & ~(0xFFu << (8 * b))) | uint32_t(content[s.offset + b]) << (8 * b);
            Set(s, want, value);
        }
        ExpectSameFields(loaded, want, "length " + std::to_string(length));
    }
}

TEST_F(CameraConfigFile, TenByteFile) {
    WriteAll(File(), {1, 0, 0, 0, 2, 0, 0, 0, 0x33, 0x44});
    CameraConfig c;
    c.m_Format.m_Reserved5 = 0x11223344;
    ASSERT_EQ(c.LoadFile(File().c_str()), 1);
    EXPECT_EQ(c.m_Format.m_Resolution, 1);
    EXPECT_EQ(c.m_Format.m_Reserved4, 2);
    // The file ends two bytes into this field: 0x33 and 0x44 replace the low half and 0x1122
    // stays.
    EXPECT_EQ(c.m_Format.m_Reserved5, 0x11224433);
    CameraConfig defaults;
    // Takes over the fields already checked, so the comparison covers the rest, which must still
    // be at their defaults.
    defaults.m_Format = c.m_Format;
    ExpectSameFields(c, defaults, "beyond the tenth byte");
}

TEST_F(CameraConfigFile, FailuresReturnZeroAndKeepTheRecord) {
    struct Case { const char* name; std::string path; };
    const Case cases[] = {
        {"missing file", File("missing.config")},
        {"missing folder", File("no such folder/record.config")},
        {"a folder", m_Dir.string()},
        {"name longer than the buffer", File() + std::string(CameraConfig::kMaxName, 'x')},
    };
    for (const Case& c : cases) {
        CameraConfig record;
        EXPECT_EQ(record.LoadFile(c.path.c_str()), 0) << c.name;
        CameraConfig defaults;
        // The record must come out of a failed load as it was constructed, not partly filled or
        // cleared.
        ExpectSameFields(record, defaults, c.name);
    }
    CameraConfig record;
    EXPECT_EQ(record.SaveFile(File("no such folder/record.config").c_str()), 0);
    EXPECT_EQ(record.SaveFile((File() + std::string(CameraConfig::kMaxName, 'x')).c_str()), 0);
}

#ifndef _WIN32
TEST_F(CameraConfigFile, SaveReportsAWriteThatFails) {
    CameraConfig record;
    // This device opens normally but refuses every write for lack of space. With buffered output,
    // so small a record may only fail when it is flushed or closed, so success must not be
    // reported before that.
    EXPECT_EQ(record.SaveFile("/dev/full"), 0);
}
#endif

TEST_F(CameraConfigFile, ExplicitPathIsUsedVerbatim) {
    const std::string path = File("Strata-V Camera.config.copy");
    CameraConfig c = Distinct();
    ASSERT_EQ(c.SaveFile(path.c_str()), 1);
    EXPECT_EQ(ReadAll(path).size(), 94u);
    // One entry in the folder shows that saving left no second file beside the one named.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir), fs::directory_iterator()), 1);
    CameraConfig loaded;
    ASSERT_EQ(loaded.LoadFile(path.c_str()), 1);
    ExpectSameFields(loaded, c, "explicit path");
}

// Points the temporary folder at our own for one test, so parallel tests never share the file.
class TemporaryFolderOverride {
public:
    explicit TemporaryFolderOverride(const std::string& folder) {
#ifdef _WIN32
        SetEnvironmentVariableA("TMP", (folder + "\\").c_str());
#else
        const char* old = std::getenv("TMPDIR");
        m_HadOld = old != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (old) m_Old = old;
        setenv("TMPDIR", folder.c_str(), 1);
#endif
    }
    ~TemporaryFolderOverride() {
#ifdef _WIN32
        SetEnvironmentVariableA("TMP", nullptr);
#else
        if (m_HadOld) setenv("TMPDIR", m_Old.c_str(), 1); else unsetenv("TMPDIR");
#endif
    }

private:
    // Tells a variable that was unset from one that was set but empty, so the destructor can bring
    // back either state.
    bool m_HadOld = false;
    std::string m_Old;
};

TEST_F(CameraConfigFile, NullPathMeansTheFileInTheTemporaryFolder) {
    TemporaryFolderOverride temp(m_Dir.string());
    // Stops the test before anything is saved if the redirection did not take, so a record in the
    // real temporary folder is not overwritten.
    ASSERT_EQ(fs::path(platform::LocalPath(platform::TempFolder())), fs::path(m_Dir.string() + "/").make_preferred());
    CameraConfig c = Distinct();
    ASSERT_EQ(c.SaveFile(nullptr), 1);
    EXPECT_EQ(ReadAll(m_Dir / "Strata-V Camera.config").size(), 94u);
    CameraConfig loaded;
    ASSERT_EQ(loaded.LoadFile(nullptr), 1);
    ExpectSameFields(loaded, c, "default file");
}

TEST_F(CameraConfigFile, TemporaryFolderTooLongForTheBuffer) {
    TemporaryFolderOverride temp(m_Dir.string() + std::string(CameraConfig::kMaxName, 'y'));
    // Some systems report no folder at all for a path this long, which would not exercise the
    // buffer limit.
    if (platform::TempFolder().empty()) GTEST_SKIP() << "no temporary folder that long here";
    CameraConfig c;
    EXPECT_EQ(c.SaveFile(nullptr), 0);
    EXPECT_EQ(c.LoadFile(nullptr), 0);
}

TEST_F(CameraConfigFile, TracesOnlyWithQualifiedMessages) {
    std::vector<std::string> seen;
    platform::SetDebugSink([&seen](const char* text) { seen.emplace_back(text); });
    CameraConfig c;
    for (const DeliverableProfile* profile : {&NX7FilterProfile(), &VantorelProfile()}) {
        SelectProfile(*profile);
        // Drops whatever selecting the profile may have traced, so only the save and the load are
        // compared.
        seen.clear();
        c.SaveFile(File().c_str());
        c.LoadFile(File().c_str());
        const std::vector<std::string> want = profile->qualifiedMessages
            ? std::vector<std::string>{"CameraConfig::SaveFile", "CameraConfig::LoadFile"}
            : std::vector<std::string>{};
        EXPECT_EQ(seen, want) << profile->name;
    }
    // The profile and the sink outlive this test, and the sink refers to the local list, so both
    // are put back. The loop uses EXPECT, not ASSERT, because an early return would skip this.
    SelectProfile(NX7FilterProfile());
    platform::SetDebugSink(nullptr);
}

TEST(CameraConfig, DefaultsAndCopies) {
    CameraConfig fresh;
    EXPECT_EQ(fresh.m_RGain, 100);
    EXPECT_EQ(fresh.m_Gain, 40);
    EXPECT_EQ(fresh.m_Team, 0);
    // None of these values equals a default, so a field the copy missed would differ.
    CameraConfig original = Distinct();
    CameraConfig copy(original);
    ExpectSameFields(copy, original, "copy construction");
    CameraConfig assigned;
    assigned = original;
    ExpectSameFields(assigned, original, "assignment");
}

}  // namespace
