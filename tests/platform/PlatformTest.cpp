// The platform layer, run natively and under Wine: both implementations must agree.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "StringTables.h"
#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/Event.h"
#include "platform/Folders.h"
#include "platform/Lock.h"
#include "platform/ModuleValues.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "platform/Thread.h"

namespace {

// Plain joining is enough because TempFolder() ends with a separator, which the Folders test below
// asserts.
std::string TempFile(const char* name) { return platform::TempFolder() + name; }

// Writes in binary mode so that "\r\n" and odd bytes reach the file exactly as given. An older
// file of that name is emptied first, and the stream closes on return, so the next profile read
// sees the whole content.
void WriteRaw(const std::string& path, const std::string& bytes) {
    std::ofstream out(platform::LocalPath(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The size is passed on to ProfileGetString, so a small one shows how a long value is cut. A
// result of "dflt" means the key was not found.
std::string ReadString(const char* section, const char* key, const std::string& file, std::size_t size = 256) {
    std::vector<char> buffer(size);
    platform::ProfileGetString(section, key, "dflt", buffer.data(), buffer.size(), file);
    return buffer.data();
}

}  // namespace

TEST(Event, ManualResetStaysSignalledAutoResetWakesOnce) {
    platform::Event manual(platform::Event::ManualReset);
    EXPECT_FALSE(manual.Wait(0));
    manual.Set();
    // Waiting twice shows that a successful wait does not consume a manual-reset event; only
    // Reset() ends the signal.
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(10));

    // The second argument creates the event already signalled, so the first wait succeeds without
    // Set() and uses the signal up.
    platform::Event automatic(platform::Event::AutoReset, true);
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0));
}

TEST(Thread, JoinWaitsForTheBodyAndLockSerialises) {
    platform::Lock lock;
    // A plain int on purpose: only the lock keeps the two threads from losing increments. With
    // 10000 rounds each, a lost one shows as a total below 20000.
    int counter = 0;
    {
        platform::Thread a([&] {
            for (int i = 0; i < 10000; ++i) {
                platform::AutoLock hold(lock);
                platform::AutoLock again(lock);  // re-entrant
                ++counter;
            }
        });
        platform::Thread b([&] {
            for (int i = 0; i < 10000; ++i) {
                platform::AutoLock hold(lock);
                ++counter;
            }
        });
    }
    // Reading without the lock relies on both Thread destructors, run at the closing brace above,
    // waiting for their bodies to finish.
    EXPECT_EQ(counter, 20000);
}

TEST(Thread, EventWakesAWaitingThread) {
    platform::Event go(platform::Event::ManualReset);
    // Atomic because the test reads it while the waiter may still be running.
    std::atomic<bool> woke{false};
    platform::Thread waiter([&] {
        go.Wait();
        woke = true;
    });
    // Gives the waiter time to reach Wait(). A slow start cannot make the next check fail, since
    // woke stays false until Set().
    platform::SleepMs(20);
    EXPECT_FALSE(woke);
    go.Set();
    waiter.Join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(waiter.Joinable());
}

TEST(Clock, TickCountAdvancesWithSleep) {
    uint32_t before = platform::TickCount();
    platform::SleepMs(50);
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x22 it gives
    // 0x32, that is 50.
    uint32_t elapsed = platform::TickCount() - before;
    EXPECT_GE(elapsed, 20u);  // the Windows tick is coarse (10-16 ms)
}

TEST(Folders, TempFolderEndsWithSeparatorAndFoldersCanBeCreatedTwice) {
    std::string temp = platform::TempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_TRUE(temp.back() == '/' || temp.back() == '\\');
    std::string folder = temp + "platform_test_folder\\";
    EXPECT_TRUE(platform::CreateFolder(folder));
    EXPECT_TRUE(platform::CreateFolder(folder));  // existing is fine
    EXPECT_FALSE(platform::AppDataFolder().empty());
}

#ifndef _WIN32
// TMPDIR names the temporary folder; without it (or empty) it is /tmp.
TEST(Folders, TempFolderIsTmpdirElseTmp) {
    const char* outer = std::getenv("TMPDIR");
    const std::string saved = outer ? outer : "";
    const struct {
        const char* tmpdir;  // nullptr: not set
        const char* expected;
    } cases[] = {
        {"/scratch/run-7", "/scratch/run-7/"},
        {"/scratch/run-7/", "/scratch/run-7/"},
        {"", "/tmp/"},
        {nullptr, "/tmp/"},
    };
    for (const auto& c : cases) {
        if (c.tmpdir)
            setenv("TMPDIR", c.tmpdir, 1);
        else
            unsetenv("TMPDIR");
        EXPECT_EQ(c.expected, platform::TempFolder()) << (c.tmpdir ? c.tmpdir : "(not set)");
    }
    if (outer)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}
#endif

TEST(Debug, SinkSeesEveryText) {
    std::vector<std::string> seen;
    // The sink holds a reference to seen, so it has to be removed before that vector goes out of
    // scope.
    platform::SetDebugSink([&](const char* text) { seen.push_back(text); });
    platform::DebugOutput("CCamera::Init");
    platform::DebugOutputF("\nImageSize [%d,%d]\n", 1920, 1080);
    platform::SetDebugSink(nullptr);
    platform::DebugOutput("not seen");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "CCamera::Init");
    EXPECT_EQ(seen[1], "\nImageSize [1920,1080]\n");
}

TEST(StringTable, DeliverableTextsAndBoundedLoads) {
    UseNX7FilterStrings();
    char text[64];
    // The result counts characters without the terminator: 23 for text 3.
    EXPECT_EQ(platform::LoadText(3, text, sizeof text), 23);
    EXPECT_STREQ(text, "Vantorel Camera (Praxo)");
    EXPECT_EQ(platform::LoadText(5, text, sizeof text), 17);
    EXPECT_STREQ(text, "\\PlugIn Configue\\");
    // Room for six characters and the terminator, so "Camera Set" ends after "Camera".
    char small[7];
    platform::LoadText(1, small, sizeof small);  // "Camera Set" cut to fit
    EXPECT_STREQ(small, "Camera");
    wchar_t wide[100];
    // The wide overload takes its size in characters, not bytes, hence 100 and not sizeof wide.
    platform::LoadText(3, wide, 100);
    EXPECT_EQ(std::wstring(wide), L"Vantorel Camera (Praxo)");
    // Makes sure the buffer is not empty beforehand, so the empty string must come from the failed
    // load itself.
    text[0] = 'x';
    EXPECT_EQ(platform::LoadText(99, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

TEST(ModuleValues, SwitchFriendlyNameAndSettingsPath) {
    UseNX7FilterStrings();
    platform::LoadModuleValues();
    EXPECT_EQ(platform::InteractiveSwitch(), 1);
    EXPECT_EQ(std::wstring(platform::FriendlyName()), L"Vantorel Camera (Praxo)");
    std::string app = platform::AppDataFolder();
    // Both separators belong to text 5, "\PlugIn Configue\", so folder and file name are joined
    // with nothing in between.
    EXPECT_EQ(platform::SettingsFolder(), app + "\\PlugIn Configue\\");
    EXPECT_EQ(platform::SettingsFilePath(), app + "\\PlugIn Configue\\DshowConfig.ini");
}

TEST(Profile, MissingFileSectionOrKeyGiveTheDefault) {
    std::string file = TempFile("platform_missing.ini");
    // Clears what an earlier run may have left; the result is ignored because a missing file is
    // just what is wanted.
    std::remove(platform::LocalPath(file).c_str());
    EXPECT_EQ(platform::ProfileGetInt("p", "SetRes", 1, file), 1);
    EXPECT_EQ(ReadString("p", "SetRes", file), "dflt");
    // SetRes stands only under [other], so finding it for "p" would mean that the search runs
    // across section borders.
    WriteRaw(file, "[other]\r\nSetRes=0\r\n[p]\r\nindex=2\r\n");
    EXPECT_EQ(platform::ProfileGetInt("p", "SetRes", 1, file), 1);
    EXPECT_EQ(platform::ProfileGetInt("nosection", "index", -1, file), -1);
    EXPECT_EQ(platform::ProfileGetInt("P", "INDEX", -1, file), 2);  // names ignore case
}

TEST(Profile, IntegerReadsParseLeadingDigits) {
    struct Case {
        const char* stored;
        int expected;
    };
    // The key is present in every case, so the default 99 must never appear: "abc" reads as 0.
    // Leading spaces, a minus sign and a 0x prefix are accepted, and reading stops at the first
    // character that does not fit, so "3 4" gives 3.
    const Case cases[] = {
        {"5", 5}, {"0", 0}, {"12abc", 12}, {"abc", 0}, {"-1", -1}, {"  7", 7}, {"3 4", 3}, {"0x10", 16},
    };
    std::string file = TempFile("platform_ints.ini");
    for (const Case& c : cases) {
        WriteRaw(file, std::string("[p]\r\nSetRes=") + c.stored + "\r\n");
        EXPECT_EQ(platform::ProfileGetInt("p", "SetRes", 99, file), c.expected) << c.stored;
    }
}

TEST(Profile, WritesCreateTheFileAndReplaceKeysInPlace) {
    std::string file = TempFile("platform_write.ini");
    std::remove(platform::LocalPath(file).c_str());
    ASSERT_TRUE(platform::ProfileWriteString("p", "SetRes", "0", file));
    EXPECT_EQ(platform::ProfileGetInt("p", "SetRes", 1, file), 0);
    ASSERT_TRUE(platform::ProfileWriteString("CAM_p", "index", "2", file));
    // Different case must still hit the existing section and line, replacing the value instead of
    // adding a second one.
    ASSERT_TRUE(platform::ProfileWriteString("P", "setres", "1", file));
    ASSERT_TRUE(platform::ProfileWriteString("p", "other", "x y", file));
    EXPECT_EQ(platform::ProfileGetInt("p", "SetRes", 0, file), 1);
    EXPECT_EQ(platform::ProfileGetInt("CAM_p", "index", -1, file), 2);
    EXPECT_EQ(ReadString("p", "other", file), "x y");

    // One "SetRes" line only, still in the first section.
    std::ifstream in(platform::LocalPath(file), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Lower-casing makes the search independent of which spelling the rewrite kept. The unsigned
    // char cast is needed because tolower is undefined for negative values.
    for (char& c : all) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t first = all.find("setres="), second = all.find("setres=", first + 1);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(second, std::string::npos);
    // [CAM_p] was added after [p], so a line standing before it is still in the first section.
    EXPECT_LT(first, all.find("[cam_p]"));
}

TEST(Profile, BadLinesNeverBreakReads) {
    std::string file = TempFile("platform_bad.ini");
    std::string huge(200000, 'v');
    std::string garbage;
    // Uses 1 in place of 0, so there is no NUL in the data. The bytes include line breaks, '[' and
    // '=', so the garbage spreads over several lines.
    for (int i = 0; i < 256; ++i) garbage += static_cast<char>(i == 0 ? 1 : i);
    WriteRaw(file, "no section line\r\n=novalue\r\n[p]\r\nbig=" + huge + "\r\n" + garbage + "\r\n[q]\r\nindex=3");
    EXPECT_EQ(ReadString("p", "big", file, 16), std::string(15, 'v'));
    // The value exists but has no leading digits, so it reads as 0, not as the default 5.
    EXPECT_EQ(platform::ProfileGetInt("p", "big", 5, file), 0);
    EXPECT_EQ(platform::ProfileGetInt("q", "index", -1, file), 3);  // last line without newline
    EXPECT_EQ(platform::ProfileGetInt("p", "missing", -1, file), -1);
    // One byte holds only the terminator: the stored "3" is dropped and the returned length is 0.
    char tiny[1];
    EXPECT_EQ(platform::ProfileGetString("q", "index", "", tiny, 1, file), 0u);
    EXPECT_EQ(tiny[0], '\0');
}
