/*
 * Checks who owns the format block and the pUnk reference while media types are copied, moved,
 * resized and freed, and when a partial type matches a full one. The tests share no state and
 * mostly start from TestVideoType(). Separate blocks are recognised by their pbFormat addresses,
 * and references by the counter in CountedUnknown, which lives on the stack and is not deleted at
 * zero.
 */
#include <cstring>

#include <gtest/gtest.h>
#include <dshow.h>

#include "TestSource.h"
#include "dshow/MediaType.h"

namespace {

// An IUnknown that only counts, to see the media type's pUnk references.
class CountedUnknown : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    ULONG refs = 1;
};

// Does no check of its own, so the type must carry a format block of at least VIDEOINFOHEADER
// size.
const VIDEOINFOHEADER* Vih(const AM_MEDIA_TYPE& mt) { return reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat); }

TEST(MediaType, CopiesOwnTheirFormatBlock) {
    CMediaType original = TestVideoType();
    CMediaType copy(original);
    CMediaType assigned;
    assigned.AllocFormatBuffer(7);  // replaced, not leaked into the copy
    assigned = original;
    for (const CMediaType* c : {&copy, &assigned}) {
        EXPECT_TRUE(*c == original);
        EXPECT_NE(original.pbFormat, c->pbFormat);
        EXPECT_EQ(sizeof(VIDEOINFOHEADER), c->cbFormat);
    }
    // Writes through the copy's block alone. A shared block would change the original's width too.
    reinterpret_cast<VIDEOINFOHEADER*>(copy.pbFormat)->bmiHeader.biWidth = 1;
    EXPECT_EQ(kTestWidth, Vih(original)->bmiHeader.biWidth);
    EXPECT_FALSE(copy == original);

    assigned = assigned;  // self-assignment keeps the block
    EXPECT_TRUE(assigned == original);
}

TEST(MediaType, MoveLeavesTheSourceEmpty) {
    CMediaType source = TestVideoType();
    BYTE* block = source.pbFormat;
    CMediaType moved(std::move(source));
    // The very same block changes hands. The source must end up null with length 0, or both
    // destructors would free it.
    EXPECT_EQ(block, moved.pbFormat);
    EXPECT_EQ(nullptr, source.pbFormat);
    EXPECT_EQ(0u, source.cbFormat);
}

TEST(MediaType, HandedOutCopiesAreFreedOnce) {
    CountedUnknown unk;
    {
        CMediaType mt = TestVideoType();
        mt.pUnk = &unk;
        // mt releases pUnk when it is destroyed, so the pointer stored by hand needs its own
        // reference. The count is now 2, and the copy below makes it 3.
        unk.AddRef();
        CMediaType copy = mt;
        EXPECT_EQ(3u, unk.refs);

        AM_MEDIA_TYPE* out = CreateMediaType(&mt);
        ASSERT_NE(nullptr, out);
        EXPECT_NE(mt.pbFormat, out->pbFormat);
        EXPECT_EQ(4u, unk.refs);
        DeleteMediaType(out);
        EXPECT_EQ(3u, unk.refs);

        AM_MEDIA_TYPE plain = {};
        ASSERT_EQ(S_OK, CopyMediaType(&plain, &mt));
        // Frees the contents and not the structure, which is on the stack. The cleared pointers
        // are what make the second call harmless.
        FreeMediaType(plain);
        EXPECT_EQ(nullptr, plain.pbFormat);
        EXPECT_EQ(nullptr, plain.pUnk);
        FreeMediaType(plain);  // a second free of a freed type does nothing
        DeleteMediaType(nullptr);
    }
    // The two types inside the block gave back one reference each, from 3 to 1.
    EXPECT_EQ(1u, unk.refs);
}

TEST(MediaType, FormatBufferResizingKeepsLeadingBytes) {
    CMediaType mt;
    BYTE* block = mt.AllocFormatBuffer(4);
    ASSERT_NE(nullptr, block);
    std::memcpy(block, "\x01\x02\x03\x04", 4);
    BYTE* grown = mt.ReallocFormatBuffer(8);
    ASSERT_NE(nullptr, grown);
    // The four old bytes stay in front and the added four must be zero.
    const BYTE expectGrown[8] = {1, 2, 3, 4, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expectGrown, mt.Format(), 8));
    // Shrinking from 8 to 2 keeps the first two bytes, 1 and 2.
    mt.ReallocFormatBuffer(2);
    EXPECT_EQ(2u, mt.FormatLength());
    EXPECT_EQ(2, mt.Format()[1]);

    // Setting a type's format from its own block must not read freed memory.
    ASSERT_TRUE(mt.SetFormat(mt.Format(), mt.FormatLength()));
    EXPECT_EQ(1, mt.Format()[0]);
    EXPECT_EQ(2, mt.Format()[1]);

    mt.InitMediaType();
    EXPECT_EQ(nullptr, mt.Format());
    EXPECT_FALSE(mt.IsValid());
}

TEST(MediaType, PartialMatching) {
    const CMediaType full = TestVideoType();
    struct Case {
        const char* name;
        GUID major, sub, format;
        bool matches;
    };
    // GUID_NULL in a pattern stands for anything. The last row names a format type but has no
    // format block, and that alone is expected to stop the match.
    const Case cases[] = {
        {"all wildcards", GUID_NULL, GUID_NULL, GUID_NULL, true},
        {"major only", MEDIATYPE_Video, GUID_NULL, GUID_NULL, true},
        {"major and subtype", MEDIATYPE_Video, MEDIASUBTYPE_RGB24, GUID_NULL, true},
        {"other subtype", MEDIATYPE_Video, MEDIASUBTYPE_RGB32, GUID_NULL, false},
        {"other major", MEDIATYPE_Audio, GUID_NULL, GUID_NULL, false},
        {"format type without block", MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, false},
    };
    for (const Case& c : cases) {
        CMediaType pattern;
        pattern.majortype = c.major;
        pattern.subtype = c.sub;
        pattern.formattype = c.format;
        EXPECT_EQ(c.matches, pattern.MatchesPartial(&full)) << c.name;
    }
    // A fully specified type is held against itself, so its format block takes part in the match
    // too.
    EXPECT_TRUE(full.MatchesPartial(&full));
    EXPECT_FALSE(full.IsPartiallySpecified());
}

}  // namespace
