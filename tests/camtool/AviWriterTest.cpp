#include "camtool/AviWriter.h"

#include "camtool/RiffReader.h"

#include <gtest/gtest.h>

#include <numeric>

using camtool::AviFormat;
using camtool::AviWriter;
using namespace camtool_test;

namespace {

std::string TempFile(const char* name) { return ::testing::TempDir() + name; }

// A frame whose bytes say which frame they belong to, so misplaced chunks show.
Bytes Pattern(size_t size, uint8_t seed) {
    Bytes b(size);
    std::iota(b.begin(), b.end(), seed);
    return b;
}

AviFormat Format8x6() {
    AviFormat f;
    f.width = 8;
    f.height = 6;
    f.microSecPerFrame = 40000;
    return f;
}

struct Layout {
    Chunk hdrl, movi, idx1;
};

// Checks what every well-formed file has in common and returns its three top-level parts.
Layout CheckStructure(const Bytes& file, const std::vector<Bytes>& frames) {
    Layout l;
    EXPECT_EQ(FourCC(file, 0), "RIFF");
    EXPECT_EQ(U32(file, 4), file.size() - 8);
    EXPECT_EQ(FourCC(file, 8), "AVI ");
    const std::vector<Chunk> top = Chunks(file, 12, file.size());
    EXPECT_EQ(top.size(), 3u);
    if (top.size() != 3)
        return l;
    EXPECT_EQ(top.back().end(), file.size()) << "top-level chunks must tile the file";
    l = {top[0], top[1], top[2]};
    EXPECT_EQ(l.hdrl.id + FourCC(file, l.hdrl.dataAt()), "LISThdrl");
    EXPECT_EQ(l.movi.id + FourCC(file, l.movi.dataAt()), "LISTmovi");
    EXPECT_EQ(l.idx1.id, "idx1");

    const std::vector<Chunk> data = Chunks(file, l.movi.dataAt() + 4, l.movi.end());
    EXPECT_EQ(data.size(), frames.size());
    EXPECT_EQ(l.idx1.size, 16 * frames.size());
    const size_t moviFourcc = l.movi.dataAt();
    for (size_t i = 0; i < data.size() && i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(data[i].id, "00db");
        EXPECT_EQ(data[i].size, frames[i].size());
        EXPECT_EQ(data[i].at % 2, 0u) << "chunks start on even offsets";
        EXPECT_TRUE(std::equal(frames[i].begin(), frames[i].end(), file.begin() + data[i].dataAt()));
        if (frames[i].size() & 1) {
            EXPECT_EQ(file.at(data[i].dataAt() + frames[i].size()), 0) << "pad byte";
        }

        const size_t entry = l.idx1.dataAt() + 16 * i;
        EXPECT_EQ(FourCC(file, entry), "00db");
        EXPECT_EQ(U32(file, entry + 4) & 0x10, 0x10u) << "key frame flag";
        EXPECT_EQ(moviFourcc + U32(file, entry + 8), data[i].at) << "index offset";
        EXPECT_EQ(U32(file, entry + 12), frames[i].size());
    }
    const size_t avih = l.hdrl.dataAt() + 4;
    EXPECT_EQ(FourCC(file, avih), "avih");
    EXPECT_EQ(U32(file, avih + 8 + 16), frames.size()) << "avih total frames";
    return l;
}

struct StructureCase {
    const char* name;
    std::vector<size_t> frameSizes;
};

class AviStructure : public ::testing::TestWithParam<StructureCase> {};

TEST_P(AviStructure, ChunksSizesAndIndexAgree) {
    const std::string path = TempFile("camtool_structure.avi");
    std::vector<Bytes> frames;
    {
        AviWriter avi;
        ASSERT_TRUE(avi.Open(path, Format8x6()));
        for (size_t size : GetParam().frameSizes) {
            frames.push_back(Pattern(size, static_cast<uint8_t>(frames.size() * 50)));
            ASSERT_TRUE(avi.WriteFrame(frames.back().data(), size));
        }
        ASSERT_TRUE(avi.Close());
    }
    CheckStructure(ReadAll(path), frames);
}

INSTANTIATE_TEST_SUITE_P(Cases, AviStructure,
                         ::testing::Values(StructureCase{"ThreeFrames8x6", {144, 144, 144}},
                                           StructureCase{"OddChunksPadded", {5, 144, 3, 1}},
                                           StructureCase{"NoFrames", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AviWriter, StreamHeadersDescribeTheVideo) {
    const std::string path = TempFile("camtool_headers.avi");
    AviWriter avi;
    ASSERT_TRUE(avi.Open(path, Format8x6()));
    const Bytes frame = Pattern(144, 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(avi.WriteFrame(frame.data(), frame.size()));
    avi.SetMicroSecPerFrame(50000);   // the rate measured at the end wins over the opening guess
    ASSERT_TRUE(avi.Close());

    const Bytes file = ReadAll(path);
    const Layout l = CheckStructure(file, {frame, frame, frame});
    const size_t avih = l.hdrl.dataAt() + 4 + 8;
    EXPECT_EQ(U32(file, avih - 4), 56u);
    EXPECT_EQ(U32(file, avih), 50000u) << "microseconds per frame";
    EXPECT_EQ(U32(file, avih + 12) & 0x10, 0x10u) << "AVIF_HASINDEX";
    EXPECT_EQ(U32(file, avih + 24), 1u) << "streams";
    EXPECT_EQ(U32(file, avih + 28), 144u) << "suggested buffer size";
    EXPECT_EQ(U32(file, avih + 32), 8u);
    EXPECT_EQ(U32(file, avih + 36), 6u);

    const std::vector<Chunk> hdrl = Chunks(file, l.hdrl.dataAt() + 4, l.hdrl.end());
    ASSERT_EQ(hdrl.size(), 2u);
    ASSERT_EQ(hdrl[1].id + FourCC(file, hdrl[1].dataAt()), "LISTstrl");
    const std::vector<Chunk> strl = Chunks(file, hdrl[1].dataAt() + 4, hdrl[1].end());
    ASSERT_EQ(strl.size(), 2u);
    ASSERT_EQ(strl[0].id, "strh");
    ASSERT_EQ(strl[0].size, 56u);
    const size_t strh = strl[0].dataAt();
    EXPECT_EQ(FourCC(file, strh), "vids");
    EXPECT_EQ(U32(file, strh + 20), 50000u) << "scale";
    EXPECT_EQ(U32(file, strh + 24), 1000000u) << "rate";
    EXPECT_EQ(U32(file, strh + 32), 3u) << "length in frames";
    EXPECT_EQ(U16(file, strh + 52), 8u) << "rcFrame right";
    EXPECT_EQ(U16(file, strh + 54), 6u) << "rcFrame bottom";

    ASSERT_EQ(strl[1].id, "strf");
    ASSERT_EQ(strl[1].size, 40u);
    const size_t bih = strl[1].dataAt();
    EXPECT_EQ(U32(file, bih), 40u);
    EXPECT_EQ(I32(file, bih + 4), 8);
    EXPECT_EQ(I32(file, bih + 8), 6) << "positive: bottom-up rows";
    EXPECT_EQ(U16(file, bih + 12), 1u);
    EXPECT_EQ(U16(file, bih + 14), 24u);
    EXPECT_EQ(U32(file, bih + 16), 0u) << "BI_RGB";
    EXPECT_EQ(U32(file, bih + 20), 144u);
}

TEST(AviWriter, RefusesFramesPastTheSizeCeilingAndStaysValid) {
    const std::string path = TempFile("camtool_ceiling.avi");
    const Bytes frame = Pattern(144, 7);
    // Headers (224) + two chunks (2 * 152) + idx1 for two (8 + 32): room for exactly two frames.
    AviWriter avi;
    ASSERT_TRUE(avi.Open(path, Format8x6(), 224 + 2 * 152 + 40));
    EXPECT_TRUE(avi.WriteFrame(frame.data(), frame.size()));
    EXPECT_TRUE(avi.WriteFrame(frame.data(), frame.size()));
    EXPECT_FALSE(avi.WriteFrame(frame.data(), frame.size()));
    ASSERT_TRUE(avi.Close());
    const Bytes file = ReadAll(path);
    EXPECT_EQ(file.size(), 224u + 2 * 152 + 40);
    CheckStructure(file, {frame, frame});
}

TEST(AviWriter, FailsCleanlyWithoutAFile) {
    AviWriter avi;
    const Bytes frame = Pattern(4, 0);
    EXPECT_FALSE(avi.WriteFrame(frame.data(), frame.size()));
    EXPECT_FALSE(avi.Open(TempFile("no-such-folder/x.avi"), Format8x6()));
    EXPECT_FALSE(avi.WriteFrame(frame.data(), frame.size()));
    EXPECT_FALSE(avi.Close());
}

} // namespace
