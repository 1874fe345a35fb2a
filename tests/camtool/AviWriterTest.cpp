/*
 * Writes small AVI files with AviWriter and reads them back as bytes, checking sizes, offsets and
 * index entries against the frames that went in. Pattern makes the frames, and the RiffReader
 * helpers split the finished file into chunks. CheckStructure covers files that stay within one
 * RIFF and carry an idx1; FramesThroughStreamIndex follows the super index of files that may grow
 * past it. The limits given to Open decide when WriteFrame refuses a frame, and after a refusal
 * Close must still leave a complete file. A file is read only after Close.
 */
#include "camtool/AviWriter.h"

#include "camtool/RiffReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <numeric>

using camtool::AviFormat;
using camtool::AviLimits;
using camtool::AviWriter;
using namespace camtool_test;

namespace {

#ifdef _WIN32
constexpr uint32_t kPathNotFound = 3;         // ERROR_PATH_NOT_FOUND
#else
constexpr uint32_t kPathNotFound = ENOENT;
#endif

std::string TempFile(const char* name) { return ::testing::TempDir() + name; }

// A frame whose bytes say which frame they belong to, so misplaced chunks show.
Bytes Pattern(size_t size, uint8_t seed) {
    Bytes b(size);
    // The bytes count up from the seed and wrap from 255 to 0, so frames with different seeds
    // differ from their first byte on.
    std::iota(b.begin(), b.end(), seed);
    return b;
}

// At 24 bits a row of 8 pixels takes 24 bytes, already a multiple of four, so a full frame is 6 *
// 24 = 144 bytes, the size most tests write.
AviFormat Format8x6() {
    AviFormat f;
    f.width = 8;
    f.height = 6;
    f.microSecPerFrame = 40000;
    return f;
}

// The three parts in file order. They stay default-made when CheckStructure finds another number
// of top-level chunks.
struct Layout {
    Chunk hdrl, movi, idx1;
};

// Checks what every well-formed file has in common and returns its three top-level parts.
Layout CheckStructure(const Bytes& file, const std::vector<Bytes>& frames) {
    Layout l;
    EXPECT_EQ(FourCC(file, 0), "RIFF");
    // A RIFF size leaves out its own id and size field, which take 8 bytes.
    EXPECT_EQ(U32(file, 4), file.size() - 8);
    EXPECT_EQ(FourCC(file, 8), "AVI ");
    // The top-level chunks begin after the RIFF id, the size and the form type, 4 bytes each.
    const std::vector<Chunk> top = Chunks(file, 12, file.size());
    EXPECT_EQ(top.size(), 3u);
    // ASSERT macros need a function returning void, so the count is tested by hand here before top
    // is indexed.
    if (top.size() != 3)
        return l;
    EXPECT_EQ(top.back().end(), file.size()) << "top-level chunks must tile the file";
    l = {top[0], top[1], top[2]};
    // A LIST chunk's data starts with its four-character type, so id and type are joined and
    // compared at once.
    EXPECT_EQ(l.hdrl.id + FourCC(file, l.hdrl.dataAt()), "LISThdrl");
    EXPECT_EQ(l.movi.id + FourCC(file, l.movi.dataAt()), "LISTmovi");
    EXPECT_EQ(l.idx1.id, "idx1");

    // The 4 steps over the list type "movi", which is not a chunk.
    const std::vector<Chunk> data = Chunks(file, l.movi.dataAt() + 4, l.movi.end());
    EXPECT_EQ(data.size(), frames.size());
    EXPECT_EQ(l.idx1.size, 16 * frames.size());
    // idx1 offsets count from the "movi" type, not from the start of the file. The first frame's
    // entry therefore holds 4, and after a 144-byte frame the second holds 4 + 8 + 144 = 156.
    const size_t moviFourcc = l.movi.dataAt();
    // Bounded by both counts, so a file with too few or too many chunks is reported above without
    // reading past either list.
    for (size_t i = 0; i < data.size() && i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(data[i].id, "00db");
        EXPECT_EQ(data[i].size, frames[i].size());
        EXPECT_EQ(data[i].at % 2, 0u) << "chunks start on even offsets";
        EXPECT_TRUE(std::equal(frames[i].begin(), frames[i].end(), file.begin() + data[i].dataAt()));
        // The pad byte is not part of the chunk's size: a 5-byte frame is stored with size 5 but
        // takes 8 + 5 + 1 = 14 bytes, which keeps the next chunk on an even offset.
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
    // 8 steps over the avih chunk's id and size, 16 over the four fields before the frame total.
    EXPECT_EQ(U32(file, avih + 8 + 16), frames.size()) << "avih total frames";
    return l;
}

struct StructureCase {
    const char* name;
    std::vector<size_t> frameSizes;
};

class AviStructure : public ::testing::TestWithParam<StructureCase> {};

std::vector<Bytes> WriteFrames(const std::string& path, const std::vector<size_t>& sizes, const AviLimits& limits) {
    std::vector<Bytes> frames;
    AviWriter avi;
    EXPECT_TRUE(avi.Open(path, Format8x6(), limits));
    for (size_t size : sizes) {
        // The seed uses the count before the push, so the frames start at 0, 50, 100 and 150.
        frames.push_back(Pattern(size, static_cast<uint8_t>(frames.size() * 50)));
        EXPECT_TRUE(avi.WriteFrame(frames.back().data(), size));
    }
    EXPECT_TRUE(avi.Close());
    return frames;
}

TEST_P(AviStructure, ChunksSizesAndIndexAgree) {
    const std::string path = TempFile("camtool_structure.avi");
    const std::vector<Bytes> frames = WriteFrames(path, GetParam().frameSizes, {});
    const Bytes file = ReadAll(path);
    CheckStructure(file, frames);

    // The room kept for growing past one RIFF must leave no trace in a file that did not.
    const std::string plainPath = TempFile("camtool_structure_plain.avi");
    // Same bytes per RIFF but only one RIFF allowed, so this writer never has to grow. The two
    // files must match byte for byte.
    WriteFrames(plainPath, GetParam().frameSizes, {AviLimits{}.riffBytes, 1});
    EXPECT_EQ(file, ReadAll(plainPath));
}

// The odd case takes 14, 152, 12 and 10 bytes in movi, padding included. With no frames, movi
// holds only its type and idx1 has size 0.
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
    // Points at the avih data: 4 bytes of list type, then 8 of chunk header. The chunk's size
    // field is thus at avih - 4.
    const size_t avih = l.hdrl.dataAt() + 4 + 8;
    EXPECT_EQ(U32(file, avih - 4), 56u);
    EXPECT_EQ(U32(file, avih), 50000u) << "microseconds per frame";
    EXPECT_EQ(U32(file, avih + 12) & 0x10, 0x10u) << "AVIF_HASINDEX";
    EXPECT_EQ(U32(file, avih + 24), 1u) << "streams";
    EXPECT_EQ(U32(file, avih + 28), 144u) << "suggested buffer size";
    EXPECT_EQ(U32(file, avih + 32), 8u);
    EXPECT_EQ(U32(file, avih + 36), 6u);

    const std::vector<Chunk> hdrl = Chunks(file, l.hdrl.dataAt() + 4, l.hdrl.end());
    // Only avih and the stream list: a file that stayed within one RIFF has no third, "odml" part.
    ASSERT_EQ(hdrl.size(), 2u);
    ASSERT_EQ(hdrl[1].id + FourCC(file, hdrl[1].dataAt()), "LISTstrl");
    const std::vector<Chunk> strl = Chunks(file, hdrl[1].dataAt() + 4, hdrl[1].end());
    ASSERT_EQ(strl.size(), 2u);
    ASSERT_EQ(strl[0].id, "strh");
    ASSERT_EQ(strl[0].size, 56u);
    const size_t strh = strl[0].dataAt();
    EXPECT_EQ(FourCC(file, strh), "vids");
    // Scale and rate give the frame rate as a fraction: 1000000 / 50000 is 20 frames per second,
    // matching the 50000 microseconds in avih.
    EXPECT_EQ(U32(file, strh + 20), 50000u) << "scale";
    EXPECT_EQ(U32(file, strh + 24), 1000000u) << "rate";
    EXPECT_EQ(U32(file, strh + 32), 3u) << "length in frames";
    // rcFrame is four 16-bit values at offset 48, which is why the last two are read with U16 at
    // 52 and 54.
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

TEST(AviWriter, OneRiffRefusesFramesPastItsSizeAndStaysValid) {
    const std::string path = TempFile("camtool_ceiling.avi");
    const Bytes frame = Pattern(144, 7);
    // Headers (224) + two chunks (2 * 152) + idx1 for two (8 + 32): room for exactly two frames.
    AviWriter avi;
    // The limit comes to 568 bytes. A third frame would add 152 bytes in movi and 16 in idx1, so
    // it must be refused before anything of it is written.
    ASSERT_TRUE(avi.Open(path, Format8x6(), {224 + 2 * 152 + 40, 1}));
    EXPECT_TRUE(avi.WriteFrame(frame.data(), frame.size()));
    EXPECT_TRUE(avi.WriteFrame(frame.data(), frame.size()));
    EXPECT_FALSE(avi.WriteFrame(frame.data(), frame.size()));
    ASSERT_TRUE(avi.Close());
    const Bytes file = ReadAll(path);
    EXPECT_EQ(file.size(), 224u + 2 * 152 + 40);
    CheckStructure(file, {frame, frame});
}

struct MultiRiffCase {
    const char* name;
    std::vector<size_t> frameSizes;
    AviLimits limits;
    std::vector<uint32_t> wantPerRiff;   // frames each RIFF holds; frames beyond their sum are refused
    bool wantSizeLimit = false;          // refused for limits.fileBytes rather than for the RIFFs
};

class AviMultiRiff : public ::testing::TestWithParam<MultiRiffCase> {};

// The super index entry of one RIFF, followed to its 'ix00' and from there to the frames.
std::vector<Bytes> FramesThroughStreamIndex(const Bytes& file, size_t superEntry, const Chunk& riff,
                                            uint32_t wantFrames) {
    std::vector<Bytes> frames;
    // A super index entry takes 16 bytes: a 64-bit file offset, the index chunk's size at 8 and
    // its duration at 12.
    const size_t ixAt = static_cast<size_t>(U64(file, superEntry));
    EXPECT_EQ(U32(file, superEntry + 12), wantFrames) << "duration";
    const std::vector<Chunk> riffParts = Chunks(file, riff.dataAt() + 4, riff.end());
    const auto movi = std::find_if(riffParts.begin(), riffParts.end(), [&](const Chunk& c) {
        return c.id == "LIST" && FourCC(file, c.dataAt()) == "movi";
    });
    // The function returns a value, so a failure is added by hand and the frames found so far are
    // returned instead of using an ASSERT.
    if (movi == riffParts.end()) {
        ADD_FAILURE() << "no movi list";
        return frames;
    }
    const std::vector<Chunk> moviParts = Chunks(file, movi->dataAt() + 4, movi->end());
    if (moviParts.empty() || moviParts.back().at != ixAt || moviParts.back().id != "ix00") {
        ADD_FAILURE() << "the super index must point at the 'ix00' closing this RIFF's movi list";
        return frames;
    }
    const Chunk& ix = moviParts.back();
    // The super index counts the 8-byte chunk header in the size, while the chunk's own size field
    // leaves it out.
    EXPECT_EQ(U32(file, superEntry + 8), ix.size + 8) << "index chunk size";
    EXPECT_EQ(U16(file, ix.dataAt()), 2u) << "longs per entry";
    EXPECT_EQ(file.at(ix.dataAt() + 3), 1u) << "index of chunks";
    EXPECT_EQ(U32(file, ix.dataAt() + 4), wantFrames) << "entries in use";
    EXPECT_EQ(FourCC(file, ix.dataAt() + 8), "00db");
    EXPECT_EQ(ix.size, 24 + 8 * wantFrames);
    // Entries hold 32-bit offsets from this 64-bit base, which is how an index can reach frames
    // anywhere in a large file.
    const uint64_t base = U64(file, ix.dataAt() + 12);
    // The last part of movi is the 'ix00' itself, hence the - 1.
    for (uint32_t i = 0; i < wantFrames && i < moviParts.size() - 1; ++i) {
        const size_t entry = ix.dataAt() + 24 + 8 * i;
        const size_t data = static_cast<size_t>(base + U32(file, entry));
        const uint32_t size = U32(file, entry + 4);
        // In this index the top bit of the size marks a frame that is not a key frame, so it must
        // be clear before the rest is used as a length.
        EXPECT_EQ(size & 0x80000000u, 0u) << "key frame";
        // These entries point at the frame's data, unlike idx1 entries, which point at the chunk
        // header 8 bytes earlier.
        EXPECT_EQ(data, moviParts[i].dataAt()) << "entry " << i << " points at its chunk's data";
        EXPECT_EQ(FourCC(file, data - 8), "00db");
        frames.emplace_back(file.begin() + data, file.begin() + data + size);
    }
    return frames;
}

TEST_P(AviMultiRiff, IndexesReachEveryFrame) {
    const MultiRiffCase& c = GetParam();
    const std::string path = TempFile("camtool_multiriff.avi");
    std::vector<Bytes> accepted;
    {
        // The block ends the writer's life before the file is read back.
        AviWriter avi;
        ASSERT_TRUE(avi.Open(path, Format8x6(), c.limits));
        // Frames beyond this sum must be refused. For RefusesWhenTheSuperIndexIsFull it is 2 + 2 +
        // 2 = 6, so the last two of eight frames fail.
        const uint32_t capacity = std::accumulate(c.wantPerRiff.begin(), c.wantPerRiff.end(), 0u);
        for (size_t size : c.frameSizes) {
            const Bytes frame = Pattern(size, static_cast<uint8_t>(accepted.size() * 30 + 1));
            const bool wantAccepted = accepted.size() < capacity;
            ASSERT_EQ(avi.WriteFrame(frame.data(), frame.size()), wantAccepted) << "frame " << accepted.size();
            if (wantAccepted)
                accepted.push_back(frame);
        }
        // Tells the two reasons for a refusal apart: a full super index leaves this false, the
        // limit on the whole file sets it.
        EXPECT_EQ(avi.SizeLimitReached(), c.wantSizeLimit);
        ASSERT_TRUE(avi.Close());
    }
    const Bytes file = ReadAll(path);
    if (c.limits.fileBytes) {
        EXPECT_LE(file.size(), c.limits.fileBytes);
    }
    // Read from offset 0, since a grown file is a row of RIFF chunks one after another.
    const std::vector<Chunk> riffs = Chunks(file, 0, file.size());
    ASSERT_EQ(riffs.size(), c.wantPerRiff.size());
    ASSERT_EQ(riffs.back().end(), file.size()) << "RIFFs tile the file";
    for (size_t r = 0; r < riffs.size(); ++r) {
        // Only the first RIFF has the form type "AVI "; the later ones are "AVIX", which older
        // readers pass over.
        EXPECT_EQ(riffs[r].id + FourCC(file, riffs[r].dataAt()), r ? "RIFFAVIX" : "RIFFAVI ") << "RIFF " << r;
        EXPECT_LE(riffs[r].end() - riffs[r].at, c.limits.riffBytes) << "RIFF " << r;
    }

    // The first RIFF on its own is what a 1.0 reader sees: its frames and an idx1 for them.
    const std::vector<Chunk> first = Chunks(file, 12, riffs[0].end());
    ASSERT_EQ(first.size(), 3u);
    const Chunk& hdrl = first[0];
    ASSERT_EQ(first[2].id, "idx1");
    EXPECT_EQ(first[2].size, 16 * c.wantPerRiff[0]);
    const size_t moviFourcc = first[1].dataAt();
    for (uint32_t i = 0; i < c.wantPerRiff[0]; ++i) {
        const size_t entry = first[2].dataAt() + 16 * i;
        // idx1 covers the first RIFF alone, so its entry i belongs to accepted[i] with no offset
        // for other RIFFs.
        EXPECT_EQ(U32(file, entry + 12), accepted[i].size());
        EXPECT_TRUE(std::equal(accepted[i].begin(), accepted[i].end(),
                               file.begin() + moviFourcc + U32(file, entry + 8) + 8)) << "idx1 entry " << i;
    }
    EXPECT_EQ(U32(file, hdrl.dataAt() + 4 + 8 + 16), c.wantPerRiff[0]) << "avih counts the first RIFF";

    const std::vector<Chunk> hdrlParts = Chunks(file, hdrl.dataAt() + 4, hdrl.end());
    ASSERT_EQ(hdrlParts.size(), 3u);
    ASSERT_EQ(hdrlParts[2].id + FourCC(file, hdrlParts[2].dataAt()), "LISTodml");
    EXPECT_EQ(FourCC(file, hdrlParts[2].dataAt() + 4), "dmlh");
    // 4 bytes of list type and 8 of the dmlh header come before the total. For TwoPerRiff the
    // total is 7, while avih says 2.
    EXPECT_EQ(U32(file, hdrlParts[2].dataAt() + 12), accepted.size()) << "total frames";
    const std::vector<Chunk> strl = Chunks(file, hdrlParts[1].dataAt() + 4, hdrlParts[1].end());
    ASSERT_EQ(strl.size(), 3u);
    EXPECT_EQ(U32(file, strl[0].dataAt() + 32), accepted.size()) << "strh length counts every RIFF";
    const Chunk& indx = strl[2];
    ASSERT_EQ(indx.id, "indx");
    // The index sits in the headers, ahead of the frames, so its room is fixed by the limit and
    // not by the RIFFs used: 24 + 16 * 4 = 88 bytes with four allowed, even when three are in use.
    EXPECT_EQ(indx.size, 24 + 16 * c.limits.maxRiffs) << "room for every RIFF the limits allow";
    EXPECT_EQ(U16(file, indx.dataAt()), 4u) << "longs per entry";
    EXPECT_EQ(file.at(indx.dataAt() + 3), 0u) << "index of indexes";
    ASSERT_EQ(U32(file, indx.dataAt() + 4), riffs.size()) << "entries in use";
    EXPECT_EQ(FourCC(file, indx.dataAt() + 8), "00db");

    std::vector<Bytes> read;
    for (size_t r = 0; r < riffs.size(); ++r) {
        SCOPED_TRACE("RIFF " + std::to_string(r));
        for (Bytes& f : FramesThroughStreamIndex(file, indx.dataAt() + 24 + 16 * r, riffs[r], c.wantPerRiff[r]))
            read.push_back(std::move(f));
    }
    // Comparing the joined lists also checks the order of frames across RIFF borders and that none
    // is lost or doubled.
    EXPECT_EQ(read, accepted);
}

// Headers with room for four RIFFs take 588 bytes; a 2000-byte frame takes 2008 in movi and
// 24 in the first RIFF's two indexes, 8 in a later one's. At 5000 bytes a RIFF holds two.
INSTANTIATE_TEST_SUITE_P(
    Cases, AviMultiRiff,
    ::testing::Values(
        MultiRiffCase{"TwoPerRiff", std::vector<size_t>(7, 2000), {5000, 4}, {2, 2, 2, 1}},
        MultiRiffCase{"OddFramesPadded", std::vector<size_t>(5, 1999), {5000, 4}, {2, 2, 1}},
        MultiRiffCase{"RefusesWhenTheSuperIndexIsFull", std::vector<size_t>(8, 2000), {5000, 3}, {2, 2, 2}},
        MultiRiffCase{"LastRiffExactlyFull", std::vector<size_t>(4, 2000), {5000, 2}, {2, 2}},
        // The first two RIFFs take 8780 bytes, a third with one frame 2072 more, with two 4088:
        // 12000 bytes take five frames.
        MultiRiffCase{"StopsBeforeTheFileSize", std::vector<size_t>(7, 2000), {5000, 4, 12000}, {2, 2, 1}, true},
        MultiRiffCase{"FileSizeExactlyReached", std::vector<size_t>(7, 2000), {5000, 4, 10852}, {2, 2, 1}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A limit on the whole file ends the recording there with a complete file, whichever layout
// the writer keeps room for. In the one that may grow past a RIFF, the room for the multi-RIFF
// headers (4.4 KB with 256 RIFFs) is counted until the file closes without needing it.
TEST(AviWriter, StopsBeforeTheFileSizeAndStaysValid) {
    struct Case { const char* name; uint32_t maxRiffs; uint64_t fileBytes; size_t wantFrames; };
    const Case cases[] = {
        // Headers (224) + three chunks (3 * 152) + idx1 for three (8 + 48).
        {"OneRiff", 1, 224 + 3 * 152 + 56, 3},
        {"OneRiffOneByteShort", 1, 224 + 3 * 152 + 56 - 1, 2},
        // Headers with room for 256 RIFFs (4620) + 87 chunks with the entries of both
        // indexes (87 * 176) + the two index headers (40) fit; the closed file is 14848 bytes.
        {"MayGrow", 256, 20000, 87},
    };
    const Bytes frame = Pattern(144, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempFile("camtool_file_limit.avi");
        AviWriter avi;
        ASSERT_TRUE(avi.Open(path, Format8x6(), {AviLimits{}.riffBytes, c.maxRiffs, c.fileBytes}));
        size_t accepted = 0;
        // The bound of 1000 ends the loop even if the writer never refuses a frame.
        while (accepted < 1000 && avi.WriteFrame(frame.data(), frame.size()))
            ++accepted;
        // The RIFF size keeps its default here, so the refusal must come from fileBytes. For
        // MayGrow 87 frames count as 4620 + 15312 + 40 = 19972 bytes, and another 176 would pass
        // 20000.
        EXPECT_TRUE(avi.SizeLimitReached());
        EXPECT_EQ(accepted, c.wantFrames);
        EXPECT_EQ(avi.FrameCount(), c.wantFrames);
        EXPECT_FALSE(avi.WriteFrame(frame.data(), frame.size())) << "stays stopped";
        ASSERT_TRUE(avi.Close());
        const Bytes file = ReadAll(path);
        EXPECT_LE(file.size(), c.fileBytes);
        // MayGrow never needed a second RIFF, so its closed file must have the same plain layout
        // as the one-RIFF cases.
        CheckStructure(file, std::vector<Bytes>(accepted, frame));
    }
}

// Without an open file, whether before Open or after a failed one, WriteFrame returns false. Close
// does too, so a caller cannot take a recording that never began for a finished one.
TEST(AviWriter, FailsCleanlyWithoutAFile) {
    AviWriter avi;
    const Bytes frame = Pattern(4, 0);
    EXPECT_FALSE(avi.WriteFrame(frame.data(), frame.size()));
    EXPECT_FALSE(avi.Open(TempFile("no-such-folder/x.avi"), Format8x6()));
    EXPECT_EQ(avi.SystemError(), kPathNotFound) << "the system's reason, for the message";
    EXPECT_FALSE(avi.WriteFrame(frame.data(), frame.size()));
    EXPECT_FALSE(avi.Close());
}

} // namespace
