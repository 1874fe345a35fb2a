// camtool's failure messages quote the system's own words for an error code.
#include "camtool/ComSupport.h"

#include <gtest/gtest.h>

#include "SystemText.h"

using namespace camtool;

namespace {

TEST(FailureText, HresultsCarryTheSystemsMessageAndTheCode) {
    // HRESULT_FROM_WIN32 sets the failure bit and facility 7 over the Win32 code, so error 2
    // becomes the 0x80070002 expected below.
    const HRESULT notFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // Stops here if the system has no text for this code, because the comparison below would then
    // expect a message with an empty reason.
    ASSERT_FALSE(SystemText(notFound).empty());
    EXPECT_EQ(std::string(HrError("creating the filter", notFound).what()),
              "creating the filter failed: " + SystemText(notFound) + " (HRESULT 0x80070002)");
    EXPECT_EQ(std::string(HrError("running the graph", E_OUTOFMEMORY).what()),
              "running the graph failed: " + SystemText(E_OUTOFMEMORY) + " (HRESULT 0x8007000E)");
    // A code no message table knows keeps its number alone.
    EXPECT_EQ(std::string(HrError("asking", static_cast<HRESULT>(0xA0041FFF)).what()),
              "asking failed: HRESULT 0xA0041FFF");
}

TEST(FailureText, FileFailuresSayWhatWasDoneAndWhy) {
    EXPECT_EQ(FileFailure("cannot create C:\\nodir\\x.avi", ERROR_PATH_NOT_FOUND),
              "cannot create C:\\nodir\\x.avi: " + SystemText(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(FileFailure("writing x.avi failed", ERROR_DISK_FULL), "writing x.avi failed: " + SystemText(ERROR_DISK_FULL));
    // Code 0 means success in Win32, so the sentence must come back unchanged rather than with the
    // system's success text attached.
    EXPECT_EQ(FileFailure("writing x.avi failed", 0), "writing x.avi failed") << "no code, no made-up reason";
    // 0xDEAD is 57005. A file failure shows an unknown code in decimal, while HrError shows its
    // HRESULT in hex.
    EXPECT_EQ(FileFailure("cannot write y.bmp", 0xDEAD), "cannot write y.bmp (error 57005)");
}

} // namespace
