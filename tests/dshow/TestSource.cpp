#include "TestSource.h"

#include <cstring>

#include "platform/Clock.h"

CMediaType TestVideoType() {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_RGB24);
    mt.SetFormatType(&FORMAT_VideoInfo);
    mt.SetTemporalCompression(FALSE);
    mt.SetSampleSize(kTestFrameBytes);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    // In units of 100 ns, so about 30 frames a second; FillBuffer keeps its own, faster pace.
    vih->AvgTimePerFrame = 333333;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = kTestWidth;
    vih->bmiHeader.biHeight = kTestHeight;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = 24;
    vih->bmiHeader.biCompression = BI_RGB;
    // A row is 64 x 3 = 192 bytes, already a multiple of four, so no padding is added: 192 x 48 =
    // 9216.
    vih->bmiHeader.biSizeImage = kTestFrameBytes;
    return mt;
}

TestStream::TestStream(HRESULT* phr, TestSource* filter, LPCWSTR name)
    : CSourceStream(NAME("test stream"), phr, filter, name), m_pSource(filter) {}

HRESULT TestStream::GetMediaType(int position, CMediaType* pmt) {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *pmt = TestVideoType();
    return S_OK;
}

HRESULT TestStream::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    pProp->cBuffers = 3;
    pProp->cbBuffer = kTestFrameBytes;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    // The allocator may grant another size than asked; a larger one will do.
    return actual.cbBuffer < kTestFrameBytes ? E_FAIL : S_OK;
}

HRESULT TestStream::FillBuffer(IMediaSample* pSample) {
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    long size = pSample->GetSize();
    if (size < kTestFrameBytes) return E_FAIL;
    std::memset(data, 0x40, kTestFrameBytes);
    ++m_Frame;
    // Must follow the fill, which would overwrite it. The first frame of a run carries 1.
    std::memcpy(data, &m_Frame, sizeof(m_Frame));
    pSample->SetActualDataLength(kTestFrameBytes);
    pSample->SetTime(nullptr, nullptr);
    pSample->SetSyncPoint(TRUE);
    // A live camera's pace, roughly; keeps the loop from spinning a core.
    platform::SleepMs(2);
    return S_OK;
}

bool TestStream::PassOn(IMediaSample*) { return !(m_pSource->holdBackOddFrames && m_Frame % 2 == 1); }

HRESULT TestStream::OnThreadCreate() {
    // Refused before counting, so threadsCreated holds successful starts only.
    if (m_pSource->failThreadCreate) return E_FAIL;
    ++m_pSource->threadsCreated;
    m_Frame = 0;
    return S_OK;
}

HRESULT TestStream::OnThreadDestroy() {
    ++m_pSource->threadsDestroyed;
    return S_OK;
}

TestSource* TestSource::Create(LPUNKNOWN outer) {
    // Its reference count is its owner from here on.
    return new TestSource(outer);
}

TestSource::TestSource(LPUNKNOWN outer) : CSource(NAME("test source"), outer, CLSID_TestSource) {
    HRESULT hr = S_OK;
    // Each pin registers itself with us; CSource deletes them.
    new TestStream(&hr, this, L"~Capture");
    new TestStream(&hr, this, L"Preview");
}

TestSource::~TestSource() = default;
