#include "camtool/BmpWriter.h"

#include "camtool/RiffReader.h"

#include <gtest/gtest.h>

#include <cerrno>

using camtool::BmpImage;
using camtool::EncodeBmp;
using namespace camtool_test;

namespace {

#ifdef _WIN32
constexpr uint32_t kPathNotFound = 3;         // ERROR_PATH_NOT_FOUND
#else
constexpr uint32_t kPathNotFound = ENOENT;
#endif

struct RowCase {
    const char* name;
    uint32_t width, height;
    size_t sourceStride;     // the caller's rows may carry their own padding
    uint32_t wantStride;     // rows in the file start on 4-byte boundaries
};

class BmpRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(BmpRows, HeaderAndPaddedBottomUpRows) {
    const RowCase& c = GetParam();
    Bytes source(c.sourceStride * c.height, 0xEE);   // 0xEE marks source padding that must not leak
    // The values differ between rows and stay below the marker: at most 15 bytes per row gives 0
    // to 14 for row 0 and 16 to 30 for row 1, and the highest value used is 46.
    for (uint32_t y = 0; y < c.height; ++y)
        for (uint32_t x = 0; x < c.width * 3; ++x)
            source[y * c.sourceStride + x] = static_cast<uint8_t>(y * 16 + x);

    const Bytes bmp = EncodeBmp(BmpImage{c.width, c.height, source.data(), c.sourceStride});
    const uint32_t pixels = c.wantStride * c.height;
    // A 14-byte file header plus a 40-byte info header make 54; Width5 adds 16 * 3 = 48 for a
    // 102-byte file. This must be an ASSERT because the indexing below relies on the size.
    ASSERT_EQ(bmp.size(), 54u + pixels);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(U32(bmp, 2), bmp.size());
    EXPECT_EQ(U32(bmp, 10), 54u) << "pixel data offset";
    EXPECT_EQ(U32(bmp, 14), 40u);
    EXPECT_EQ(I32(bmp, 18), static_cast<int32_t>(c.width));
    EXPECT_EQ(I32(bmp, 22), static_cast<int32_t>(c.height)) << "positive height: bottom-up";
    EXPECT_EQ(U16(bmp, 26), 1u);
    EXPECT_EQ(U16(bmp, 28), 24u);
    EXPECT_EQ(U32(bmp, 30), 0u) << "BI_RGB";
    EXPECT_EQ(U32(bmp, 34), pixels);

    for (uint32_t y = 0; y < c.height; ++y) {
        SCOPED_TRACE("row " + std::to_string(y));
        // Source row y is expected at file row y, so the encoder does not flip: the caller passes
        // the bottom row first.
        const size_t row = 54 + size_t(y) * c.wantStride;
        for (uint32_t x = 0; x < c.width * 3; ++x)
            ASSERT_EQ(bmp[row + x], source[y * c.sourceStride + x]) << "byte " << x;
        // Width2 has 6 pixel bytes in an 8-byte row, so bytes 6 and 7 must be zero.
        for (uint32_t x = c.width * 3; x < c.wantStride; ++x)
            ASSERT_EQ(bmp[row + x], 0) << "padding byte " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpRows,
                         ::testing::Values(RowCase{"Width4NoPadding", 4, 2, 12, 12},
                                           RowCase{"Width1", 1, 1, 3, 4},
                                           RowCase{"Width2", 2, 3, 6, 8},
                                           RowCase{"Width5", 5, 3, 15, 16},
                                           RowCase{"Width5FromDibRows", 5, 3, 16, 16},
                                           RowCase{"Width3WideSource", 3, 2, 20, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpWriter, RejectsInconsistentImages) {
    const Bytes pixels(64, 1);
    struct Case { const char* name; BmpImage image; };
    // The last case needs 3 * 3 = 9 bytes per row, one more than its stride of 8.
    const Case cases[] = {
        {"no rows", {2, 2, nullptr, 6}},
        {"zero width", {0, 2, pixels.data(), 6}},
        {"zero height", {2, 0, pixels.data(), 6}},
        {"stride shorter than a row", {3, 2, pixels.data(), 8}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(EncodeBmp(c.image).empty()) << c.name;
}

TEST(BmpWriter, WritesTheEncodedBytes) {
    const Bytes pixels(5 * 3 * 2, 9);
    const BmpImage image{5, 2, pixels.data(), 15};
    const std::string path = ::testing::TempDir() + "camtool_frame.bmp";
    ASSERT_TRUE(camtool::WriteBmp(path, image));
    EXPECT_EQ(ReadAll(path), EncodeBmp(image));
    uint32_t error = 1234;
    ASSERT_TRUE(camtool::WriteBmp(path, image, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(camtool::WriteBmp(::testing::TempDir() + "no-such-folder/x.bmp", image, &error));
    EXPECT_EQ(error, kPathNotFound) << "the system's reason, for the message";
}

} // namespace
