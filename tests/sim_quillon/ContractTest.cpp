// The library contract: the catalogue, where descriptions come from and when they are
// refused, names that name no camera, faults and the call log.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "QuillonSimSupport.h"
#include "support/Environment.h"

namespace {

using ContractTest = QuillonTest;

// Names only the model, so every other property of the camera comes from the catalogue.
std::string OneModel(const std::string& model) { return "[camera]\nmodel = " + model + "\n"; }

// Describes one camera per model and compares everything the catalogue promises: name, product
// number, size list, optional features and the size of a raw frame. The three flags at the end of
// a row say which optional calls are supported.
TEST_F(ContractTest, CatalogueModels) {
    struct Case {
        const char* model;
        const char* name;
        int product;
        int count;
        const char* firstLabel;
        int firstWidth, firstHeight;
        const char* lastLabel;
        bool blackLevel, monochrome, resume;
    };
    const Case cases[] = {
        {"PVM500", "PVM500.0A1B2C", 20500, 4, "2592X1944", 2592, 1944, "640X480", true, true, true},
        {"PVM120", "PVM120.1A0120", 30084, 2, "1280X960", 1280, 960, "640X480", false, true, true},
        {"PVM130", "PVM130.1A0130", 30085, 2, "1280X1024", 1280, 1024, "640X512", false, true, true},
        {"PVM131", "PVM131.1A0131", 30088, 2, "1280X1024", 1280, 1024, "640X512", false, true, true},
        {"PVM300", "PVM300.1A0300", 20300, 2, "2048X1536", 2048, 1536, "1024X768", true, true, true},
        {"PVM1000", "PVM1000.1A1000", 21000, 3, "3664X2748", 3664, 2748, "916X686", true, true, true},
        {"KELDA-N120", "KELDA-N120.2B0120", 10497, 2, "1280X960", 1280, 960, "640X480", false, true, true},
        {"KELDA-N130", "KELDA-N130.2B0130", 10498, 2, "1280X1024", 1280, 1024, "640X512", false, true, true},
        {"KELDA-N131", "KELDA-N131.2B0131", 10753, 2, "1280X1024", 1280, 1024, "640X512", false, true, true},
        {"KELDA-N300", "KELDA-N300.2B0300", 40300, 2, "2048X1536", 2048, 1536, "1024X768", true, true, true},
        {"KELDA-N500", "KELDA-N500.2B0500", 40500, 4, "2592X1944", 2592, 1944, "640X480", true, true, true},
        {"KELDA-N1000", "KELDA-N1000.2B1000", 41000, 3, "3664X2748", 3664, 2748, "916X686", true, true, true},
        {"VividarII.200", "VividarII.200.0B17", 50200, 2, "2048X1536", 2048, 1536, "1024X768", true, true, true},
        {"VividarII.500", "VividarII.500.0C22", 50500, 3, "2592X1944", 2592, 1944, "640X480", true, true, true},
        {"Lumiscan500", "Lumiscan500.0042", 60500, 2, "2592X1944", 2592, 1944, "1280X960", true, true, true},
        {"Corvo Mini", "Corvo Mini", 70100, 2, "640X480", 640, 480, "320X240", true, true, false},
        {"Fleetscan", "Fleetscan.7F01", 80100, 3, "1920X1080", 1920, 1080, "640X480", true, false, false},
        {"Monoline", "Monoline.5D01", 90100, 2, "1280X1024", 1280, 1024, "640X512", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Describe(OneModel(c.model).c_str());
        // These two checks stop the test, because every later call addresses the camera by this
        // name.
        ASSERT_EQ(1, DeviceCount());
        ASSERT_EQ(std::string(c.name), Name(0));
        const char* n = c.name;
        EXPECT_EQ(c.product, DeviceProduct(n));
        ASSERT_EQ(c.count, GetResolutionCount(n));
        EXPECT_STREQ(c.firstLabel, GetResItemName(0, n));
        EXPECT_STREQ(c.lastLabel, GetResItemName(c.count - 1, n));
        // The index just past the last entry answers null, so a caller can also walk the list
        // without asking for its count.
        EXPECT_EQ(nullptr, GetResItemName(c.count, n));
        EXPECT_EQ(c.firstWidth, GetResWidth(0, n));
        EXPECT_EQ(c.firstHeight, GetResHeight(0, n));
        EXPECT_EQ(0, GetResolution(n));
        // A raw frame is a header of 16 bytes plus one byte per pixel at the current size. For
        // PVM500 that is 16 + 2592 * 1944 = 5038864.
        EXPECT_EQ(16 + c.firstWidth * c.firstHeight, RecvMemSize(n));
        int lo = -9, hi = -9, third = -9;
        // The answer -4 means that the camera is there but lacks the feature. It differs from -1,
        // the answer for a name that no camera has.
        EXPECT_EQ(c.blackLevel ? 1 : -4, GetBlacklevelRange(&lo, &hi, &third, n));
        unsigned char mono = 9;
        EXPECT_EQ(c.monochrome ? 1 : -4, GetMonochrome(&mono, n));
        EXPECT_EQ(c.resume ? 1 : -4, ResumeDevice(n));
    }
}

TEST_F(ContractTest, SmallSensorModelsStartAtTheirProductDefaults) {
    // The settings page's defaults for these products lie inside their ranges.
    struct Case {
        const char* model;
        int product, target, gamma, contrast, saturation;
    };
    const Case cases[] = {
        {"PVM120", 30084, 9, 28, 8, 8},     {"PVM130", 30085, 9, 28, 8, 8},
        {"PVM131", 30088, 9, 28, 8, 8},     {"KELDA-N120", 10497, 9, 28, 8, 28},
        {"KELDA-N130", 10498, 9, 28, 8, 8}, {"KELDA-N131", 10753, 9, 28, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Describe(OneModel(c.model).c_str());
        // The string is kept in a variable because n points into it for the rest of the round.
        const std::string s = Name(0);
        const char* n = s.c_str();
        EXPECT_EQ(c.product, DeviceProduct(n));
        EXPECT_EQ(c.target, GetAETarget(n));
        EXPECT_EQ(c.gamma, GetGamma(n));
        EXPECT_EQ(c.contrast, GetContrast(n));
        EXPECT_EQ(c.saturation, GetSaturation(n));
        int lo = 0, hi = 0, third = 0;
        ASSERT_EQ(1, GetAETargetRange(&lo, &hi, &third, n));
        // The third number of a range is the default, so it must equal the value read from a
        // camera nobody has changed yet. The minimum may not lie above it.
        EXPECT_EQ(c.target, third);
        EXPECT_LE(lo, c.target);
    }
}

// A null text makes the reset look for a description itself: first the file named by the
// environment variable, then the built-in cameras. The steps go through these sources in turn and
// end with a file that does not exist.
TEST_F(ContractTest, DescriptionFromTextFileOrBuiltIn) {
    // Cleared first, so a value set outside the test run cannot decide the result.
    support::SetEnvironment("QUILLON_SIM_CONFIG", nullptr);
    Describe(nullptr);
    ASSERT_EQ(1, DeviceCount());
    EXPECT_EQ("PVM500.0A1B2C", Name(0));

    const char* path = "sim_quillon_description.txt";
    {
        // The block closes the stream, so the whole text is on disk before the reset reads it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "cameras = 2\n[camera]\nmodel = Corvo Mini\n[camera]\nmodel = Lumiscan500\nserial = 77\n";
    }
    support::SetEnvironment("QUILLON_SIM_CONFIG", path);
    Describe(nullptr);
    EXPECT_EQ(2, DeviceCount());
    EXPECT_EQ("Corvo Mini", Name(0));
    // The serial key replaces the part after the dot: Lumiscan500.0042 from the catalogue becomes
    // Lumiscan500.77. The first camera has no serial in its name.
    EXPECT_EQ("Lumiscan500.77", Name(1));

    // A text given to the reset wins over the file.
    Describe(OneModel("Fleetscan").c_str());
    EXPECT_EQ("Fleetscan.7F01", Name(0));

    support::SetEnvironment("QUILLON_SIM_CONFIG", "no such file.txt");
    // A file that is named but missing is an error. The reset neither falls back to the built-in
    // cameras nor keeps the ones from before, so the count drops to 0.
    EXPECT_EQ(0, QuillonSim_Reset(nullptr));
    EXPECT_EQ(0, DeviceCount());
    // The variable belongs to the whole process, so it is cleared again for the tests that follow.
    support::SetEnvironment("QUILLON_SIM_CONFIG", nullptr);
    std::remove(path);
}

// Starts from one model and replaces some of its properties, including its name. Features can be
// changed both ways: this model has a black level that is taken away and no monochrome mode, which
// is added.
TEST_F(ContractTest, KeysOverrideTheModel) {
    Describe("[camera]\nmodel = Fleetscan\nname = Custom.1\nproduct = 0x2901\nresolutions = 800x600, 400X300\n"
             "resolution = 1\nblack_level = none\nmonochrome = yes\n");
    const char* n = "Custom.1";
    EXPECT_EQ("Custom.1", Name(0));
    EXPECT_EQ(0x2901, DeviceProduct(n));
    EXPECT_EQ(2, GetResolutionCount(n));
    // The label keeps the spelling of the description, here with a small x, although the numbers
    // are read from it too.
    EXPECT_STREQ("800x600", GetResItemName(0, n));
    EXPECT_EQ(1, GetResolution(n));
    // The description starts at entry 1, so the raw frame is 16 + 400 * 300 = 120016 bytes and not
    // that of the 800x600 entry.
    EXPECT_EQ(16 + 400 * 300, RecvMemSize(n));
    EXPECT_EQ(-4, GetBlacklevelRange(nullptr, nullptr, nullptr, n));
    unsigned char mono = 9;
    EXPECT_EQ(1, GetMonochrome(&mono, n));
    EXPECT_EQ(-4, ResumeDevice(n)); // kept from the model
}

// Each text has a single mistake, named beside it, so a case that is accepted points at the
// missing check. In the range cases 10 lies above 5, and the start value 11 above the maximum 10.
// The clock case gives one rate for a range that runs from 0 to 3.
TEST_F(ContractTest, MalformedDescriptionsAreRefused) {
    struct Case {
        const char* why;
        const char* text;
    };
    const Case cases[] = {
        {"count differs", "cameras = 2\n[camera]\n"},
        {"unknown model", "[camera]\nmodel = PVM9999\n"},
        {"two models", "[camera]\nmodel = PVM500\nmodel = PVM300\n"},
        {"unknown key", "[camera]\ncolor = yes\n"},
        {"key before a section", "name = A\n[camera]\n"},
        {"unknown section", "[cam]\n"},
        {"no equals sign", "[camera]\nproduct 7\n"},
        {"bad label", "[camera]\nresolutions = 640x\n"},
        {"empty list", "[camera]\nresolutions = ,\n"},
        {"start outside the list", "[camera]\nresolutions = 640X480\nresolution = 1\n"},
        {"range upside down", "[camera]\ngamma = 10 5 7\n"},
        {"start outside the range", "[camera]\ncontrast = 0 10 5 11\n"},
        {"short exposure", "[camera]\nexposure = 1 2\n"},
        {"bad yes/no", "[camera]\ncolour = maybe\n"},
        {"bad number", "[camera]\nproduct = 12a\n"},
        {"clock rates too short", "[camera]\nclock_rates = 30\npixelclock = 0 3 1\n"},
        {"two of one name", "[camera]\nname = A\n[camera]\nname = A\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0, QuillonSim_Reset(c.text)) << c.why;
        // A refused text leaves no camera at all. The three from SetUp are gone after the first
        // case, so a caller that ignores the answer does not go on with old cameras.
        EXPECT_EQ(0, DeviceCount()) << c.why;
    }
    // An empty text is a valid description of no cameras. It differs from a null text, which
    // brings in the file or the built-in cameras.
    EXPECT_EQ(1, QuillonSim_Reset(""));
    EXPECT_EQ(0, DeviceCount());
    EXPECT_EQ(1, QuillonSim_Reset("# nothing attached\ncameras = 0\n"));
    EXPECT_EQ(0, DeviceCount());
    EXPECT_EQ(nullptr, DeviceName(0));
}

// Every per-camera export called with `name`, each answer as text.
std::vector<std::string> AnswersFor(const char* name) {
    // The calls are always made in the same order, so the lists for two names can be compared as a
    // whole. Numbers and texts both become strings, which puts every kind of answer into one list.
    std::vector<std::string> answers;
    auto add = [&](int v) { answers.push_back(std::to_string(v)); };
    // All outputs start at 111. A call that writes one for a missing camera changes it, and the
    // last entry of the list reports that.
    int a = 111, b = 111, c = 111;
    float fa = 111, fb = 111, fc = 111;
    unsigned char byte = 111;
    std::vector<unsigned char> raw(64, 0), image(64, 0);
    add(DeviceProduct(name));
    add(ResumeDevice(name));
    add(ResetDevice(name));
    add(GetResolutionCount(name));
    // Only whether there is a text counts here. The pointer itself says nothing that could be
    // compared.
    answers.push_back(GetResItemName(0, name) ? "text" : "null");
    add(GetResWidth(0, name));
    add(GetResHeight(0, name));
    add(GetResolution(name));
    add(SetResolution(0, name));
    add(SetPixelclock(1, name));
    add(GetPixelclock(name));
    add(SetRawDepth(8, name));
    add(RecvMemSize(name));
    add(DataHeadLen(name));
    add(GetRawData(raw.data(), static_cast<int>(raw.size()), name));
    add(DecodeRaw2Image(raw.data(), image.data(), name));
    add(SetExposure(10, name));
    // The answer is a float. Cut to an int, a -1 reads the same as in the other calls.
    add(static_cast<int>(GetExposure(name)));
    add(GetExposureRange(&fa, &fb, &fc, name));
    add(SetAutoExposure(1, name));
    add(GetAutoExposure(&byte, name));
    add(SetAETarget(100, name));
    add(GetAETarget(name));
    add(GetAETargetRange(&a, &b, &c, name));
    add(SetAnaloggain(1, name));
    add(GetAnaloggain(name));
    add(GetAnaloggainRange(&a, &b, &c, name));
    add(SetGamma(100, name));
    add(GetGamma(name));
    add(GetGammaRange(&a, &b, &c, name));
    add(SetContrast(100, name));
    add(GetContrast(name));
    add(GetContrastRange(&a, &b, &c, name));
    add(SetSaturation(100, name));
    add(GetSaturation(name));
    add(GetSaturationRange(&a, &b, &c, name));
    add(SetBlacklevel(1, name));
    add(GetBlacklevel(name));
    add(GetBlacklevelRange(&a, &b, &c, name));
    add(SetMonochrome(1, name));
    add(GetMonochrome(&byte, name));
    add(SetFlip(1, name));
    add(GetFlip(name));
    add(SetChannelGain(1, 2, 3, name));
    add(GetChannelGain(&a, &b, &c, name));
    add(GetChannelGainRange(&a, &b, &c, name));
    add(SetFlatfieldState(1, name));
    add(GetFlatfieldState(&byte, name));
    add(CalcFlatfield(raw.data(), 0, name));
    add(CalcWhiteBalance(nullptr, 0, name));
    add(GetWhiteBalanceState(&a, name));
    add(SaveConfiguration(0, name));
    // Nothing may have been written for a camera that is not there.
    const bool untouched = a == 111 && b == 111 && c == 111 && fa == 111 && fb == 111 && fc == 111 && byte == 111;
    // One verdict covers all calls, so it tells that something was written but not by which call.
    answers.push_back(untouched ? "untouched" : "written");
    return answers;
}

TEST_F(ContractTest, NamesOfNoCameraAnswerAsAMissingCamera) {
    const std::vector<std::string> missing = AnswersFor(nullptr);
    // 52 calls and the verdict about the outputs. A call added to the list above has to be counted
    // here too.
    ASSERT_EQ(53u, missing.size());
    // Stops before the last entry, which is the verdict and not an answer. Calls that return a
    // number must say -1, the one that returns a text must say null.
    for (size_t i = 0; i + 1 < missing.size(); ++i) {
        EXPECT_TRUE(missing[i] == "-1" || missing[i] == "null") << "answer " << i << ": " << missing[i];
    }
    EXPECT_EQ("untouched", missing.back());
    // Null, empty, unknown and differently written names must not be told apart: all of them get
    // the same list as a null name.
    EXPECT_EQ(missing, AnswersFor(""));
    EXPECT_EQ(missing, AnswersFor("NoCameral"));
    EXPECT_EQ(missing, AnswersFor("pvm500.s1")); // names compare exactly

    // The name is copied before the removal, so it can still be used when the camera is gone. From
    // then on it must answer exactly like a name that never existed.
    const std::string gone = Name(0);
    QuillonSim_RemoveCamera(0);
    EXPECT_EQ(missing, AnswersFor(gone.c_str()));
    // The cameras behind have moved up, so Name(0) is now another, present one. This also shows
    // that the list of answers can tell the two situations apart.
    EXPECT_NE(missing, AnswersFor(Name(0).c_str()));
}

// A caller may ask for only some of the outputs, or just whether a feature exists: null outputs
// still answer 1. Null picture buffers are different, since there is nothing to work on, and are
// refused with 2, or with 5 by the flat field.
TEST_F(ContractTest, NullOutPointersAreSkipped) {
    const std::string n = Name(0);
    EXPECT_EQ(1, GetExposureRange(nullptr, nullptr, nullptr, n.c_str()));
    EXPECT_EQ(1, GetAutoExposure(nullptr, n.c_str()));
    EXPECT_EQ(1, GetGammaRange(nullptr, nullptr, nullptr, n.c_str()));
    EXPECT_EQ(1, GetMonochrome(nullptr, n.c_str()));
    EXPECT_EQ(1, GetChannelGain(nullptr, nullptr, nullptr, n.c_str()));
    EXPECT_EQ(1, GetChannelGainRange(nullptr, nullptr, nullptr, n.c_str()));
    EXPECT_EQ(1, GetFlatfieldState(nullptr, n.c_str()));
    EXPECT_EQ(1, GetWhiteBalanceState(nullptr, n.c_str()));
    EXPECT_EQ(2, GetRawData(nullptr, 1 << 20, n.c_str()));
    EXPECT_EQ(2, DecodeRaw2Image(nullptr, nullptr, n.c_str()));
    EXPECT_EQ(2, ResizeImage(nullptr, nullptr, 10, 10));
    EXPECT_EQ(5, CalcFlatfield(nullptr, 0, n.c_str()));
}

TEST_F(ContractTest, RemovalTakesACameraOutOfTheList) {
    ASSERT_EQ(3, DeviceCount());
    // Kept as strings, because the indexes change: after camera 0 is removed, the one at index 1
    // answers at 0 and the one at 2 answers at 1.
    const std::string second = Name(1), third = Name(2);
    QuillonSim_RemoveCamera(0);
    EXPECT_EQ(2, DeviceCount());
    EXPECT_EQ(second, Name(0));
    EXPECT_EQ(third, Name(1));
    // The last index is now free and answers null, as does a negative one.
    EXPECT_EQ(nullptr, DeviceName(2));
    EXPECT_EQ(nullptr, DeviceName(-1));
    QuillonSim_RemoveCamera(7); // no such camera: nothing happens
    EXPECT_EQ(2, DeviceCount());
}

// A fault names a call, the answer to give, how many calls to let through first and how many to
// replace. It covers calls that return numbers, texts and floats, and the last step takes all
// faults away.
TEST_F(ContractTest, FaultsReplaceCallsAfterSkipForCount) {
    const std::string n = Name(0);
    const int gamma = GetGamma(n.c_str());
    QuillonSim_SetFault("GetGamma", 77, 2, 2);
    std::vector<int> answers;
    for (int i = 0; i < 5; ++i) answers.push_back(GetGamma(n.c_str()));
    // Two calls pass, the next two answer 77, and the fifth is real again because the fault is
    // used up.
    EXPECT_EQ((std::vector<int>{gamma, gamma, 77, 77, gamma}), answers);

    // A faulted call still reaches the log, and does nothing.
    QuillonSim_SetFault("SetGamma", 0, 0, -1);
    QuillonSim_ClearCallLog();
    // A count of -1 never runs out, so all three calls are replaced.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0, SetGamma(150, n.c_str()));
    EXPECT_EQ(3u, CallsTo("SetGamma").size());
    // The calls asked for 150 but gamma still has its old value, so a faulted call must not reach
    // the camera.
    EXPECT_EQ(gamma, GetGamma(n.c_str()));

    QuillonSim_SetFault("DeviceName", 1, 0, 1);
    // A call that returns a text has no number to give, so the fault's value 1 shows as null.
    EXPECT_EQ(nullptr, DeviceName(0));
    EXPECT_EQ(n, Name(0));
    QuillonSim_SetFault("GetExposure", -3, 0, 1);
    // The fault's whole number is handed out as a float.
    EXPECT_EQ(-3.0f, GetExposure(n.c_str()));

    std::vector<unsigned char> raw(static_cast<size_t>(RecvMemSize(n.c_str())));
    QuillonSim_SetFault("GetRawData", 3, 0, 1);
    EXPECT_EQ(3, GetRawData(raw.data(), static_cast<int>(raw.size()), n.c_str()));
    // A faulted fetch is not counted as a delivered frame. The next call is past the fault, and 0
    // is the answer of a fetch that works.
    EXPECT_EQ(0, QuillonSim_RawFramesDelivered());
    EXPECT_EQ(0, GetRawData(raw.data(), static_cast<int>(raw.size()), n.c_str()));

    // A null name removes every fault. The one on SetGamma has no end of its own, so the write
    // below works only after this.
    QuillonSim_SetFault(nullptr, 0, 0, 0);
    EXPECT_EQ(1, SetGamma(150, n.c_str()));
    EXPECT_EQ(150, GetGamma(n.c_str()));
}

// A line holds the name of the call and its plain arguments. The camera name and output pointers
// are left out, and a picture buffer appears as "raw" or "null", so the expected lines are the
// same on every run.
TEST_F(ContractTest, CallLogLines) {
    const std::string s = Name(0);
    const char* n = s.c_str();
    std::vector<unsigned char> raw(static_cast<size_t>(RecvMemSize(n)));
    // Cleared after the name and the buffer size have been asked for, so those calls do not stand
    // at the head of the list.
    QuillonSim_ClearCallLog();
    int a = 0, b = 0, c = 0;
    unsigned char byte = 0;
    InitDevice("C:\\Users\\me\\PlugIn Configue\\");
    InitDevice(nullptr);
    DeviceCount();
    DeviceName(3);
    GetResItemName(1, n);
    SetResolution(-2, n);
    // The float nearest to 49.7 is slightly larger, about 49.7000008. The log must print the short
    // form, or callers' values could not be recognised in it.
    SetExposure(49.7f, n);
    GetExposure(n);
    SetChannelGain(33, 32, 31, n);
    GetChannelGain(&a, &b, &c, n);
    GetGammaRange(&a, &b, &c, n);
    GetMonochrome(&byte, n);
    SetFlip(2, n);
    GetRawData(raw.data(), static_cast<int>(raw.size()), n);
    CalcWhiteBalance(nullptr, 0, n);
    CalcWhiteBalance(raw.data(), 0, n);
    CalcFlatfield(raw.data(), 0, n);
    // Calls that are refused are logged like any other. This one has no buffers, and the last one
    // below names no camera and offers only 10 bytes.
    ResizeImage(nullptr, nullptr, 3264, 1836);
    SaveConfiguration(0, n);
    GetRawData(raw.data(), 10, "NoCameral");
    const std::vector<std::string> want = {
        "InitDevice C:\\Users\\me\\PlugIn Configue\\",
        "InitDevice (null)",
        "DeviceCount",
        "DeviceName 3",
        "GetResItemName 1",
        "SetResolution -2",
        "SetExposure 49.7",
        "GetExposure",
        "SetChannelGain 33 32 31",
        "GetChannelGain",
        "GetGammaRange",
        "GetMonochrome",
        "SetFlip 2",
        "GetRawData " + std::to_string(raw.size()),
        "CalcWhiteBalance null 0",
        "CalcWhiteBalance raw 0",
        "CalcFlatfield raw 0",
        "ResizeImage 3264 1836",
        "SaveConfiguration 0",
        "GetRawData 10",
    };
    // Compares the whole list, so a missing line, an extra one or a wrong order fails as well.
    EXPECT_EQ(want, Log());

    // The copy is cut to the buffer and terminated; the answer is the whole length.
    const int length = QuillonSim_GetCallLog(nullptr, 0);
    char small[8];
    // Filled with x so that a missing terminator would show. Eight bytes hold seven characters of
    // "InitDevice" and the terminator.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(length, QuillonSim_GetCallLog(small, sizeof small));
    EXPECT_STREQ("InitDev", small);
}

// A long test run must not let the log grow without end: it keeps 100000 lines and drops the
// oldest.
TEST_F(ContractTest, CallLogKeepsTheNewestLinesOfALongStream) {
    const std::string s = Name(0);
    QuillonSim_ClearCallLog();
    // Ten calls more than the log can hold. Turns 0 to 9 fall out, so the first line left is turn
    // 10 with the value 10, and the last is turn 100009 with 100009 % 200 = 9.
    for (int i = 0; i < 100010; ++i) SetContrast(i % 200, s.c_str());
    const std::vector<std::string> log = Log();
    // Asserted, because front() and back() need a list that is not empty.
    ASSERT_EQ(100000u, log.size());
    EXPECT_EQ("SetContrast " + std::to_string(10 % 200), log.front());
    EXPECT_EQ("SetContrast " + std::to_string(100009 % 200), log.back());
}

} // namespace
