#include "filter/engine/IConfigure.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <cstring>

namespace {

TEST(IConfigure, IdentifierIsTheRegisteredOne) {
    IID parsed;
    ASSERT_EQ(IIDFromString(L"{64695BFF-7D57-47F2-84FB-4809742A32B8}", &parsed), S_OK);
    EXPECT_TRUE(IsEqualIID(parsed, IID_IConfigure));
    EXPECT_TRUE(IsEqualIID(__uuidof(IConfigure), IID_IConfigure));
}

// A caller compiled elsewhere reaches GetConfig and SetConfig through vtable slots 3 and 4.
class Recorder : public IConfigure {
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override { *ppv = nullptr; return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetConfig(CameraConfig* pConfig) override { pConfig->m_Camera = 7; return S_OK; }
    STDMETHODIMP SetConfig(CameraConfig* pConfig) override { return pConfig->m_Camera == 7 ? S_FALSE : E_FAIL; }
};

TEST(IConfigure, MethodsFollowIUnknownInOrder) {
    Recorder recorder;
    using Method = HRESULT(STDMETHODCALLTYPE*)(IConfigure*, CameraConfig*);
    // The vtable pointer and its slots are read as bytes: reading them through a cast
    // pointer is an aliasing violation that lets the optimiser drop the object's vtable store.
    IConfigure* object = &recorder;
    const void* table = nullptr;
    std::memcpy(&table, object, sizeof table);
    Method vtable[5];
    std::memcpy(vtable, table, sizeof vtable);
    CameraConfig record;
    EXPECT_EQ(vtable[3](object, &record), S_OK);
    EXPECT_EQ(record.m_Camera, 7);
    EXPECT_EQ(vtable[4](object, &record), S_FALSE);
}

}  // namespace
