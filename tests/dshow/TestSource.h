#pragma once
// A small source on the kit: two pins pushing 64 x 48 RGB24 frames whose first four
// bytes count the frames of that pin.
#include <atomic>

#include "dshow/Filter.h"
#include "dshow/SourceStream.h"

// {6A1C2F40-8E55-4B1D-9C1A-1F0D33A4B001}
constexpr GUID CLSID_TestSource = {0x6a1c2f40, 0x8e55, 0x4b1d, {0x9c, 0x1a, 0x1f, 0x0d, 0x33, 0xa4, 0xb0, 0x01}};

constexpr int kTestWidth = 64;
constexpr int kTestHeight = 48;
constexpr int kTestFrameBytes = kTestWidth * kTestHeight * 3;

// The one format every test pin offers.
CMediaType TestVideoType();

class TestSource;

class TestStream : public CSourceStream {
public:
    TestStream(HRESULT* phr, TestSource* filter, LPCWSTR name);

    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT FillBuffer(IMediaSample* pSample) override;
    HRESULT OnThreadCreate() override;
    HRESULT OnThreadDestroy() override;
    bool PassOn(IMediaSample* pSample) override;

private:
    TestSource* m_pSource;
    uint32_t m_Frame = 0;
};

class TestSource : public CSource {
public:
    // Born with no reference: the caller's first AddRef (a ComPtr) owns it.
    static TestSource* Create(LPUNKNOWN outer = nullptr);

    ~TestSource() override;

    TestStream* Stream(int i) { return static_cast<TestStream*>(GetPin(i)); }

    std::atomic<bool> failThreadCreate{false};
    std::atomic<bool> holdBackOddFrames{false};
    std::atomic<int> threadsCreated{0};
    std::atomic<int> threadsDestroyed{0};

private:
    explicit TestSource(LPUNKNOWN outer);
};
