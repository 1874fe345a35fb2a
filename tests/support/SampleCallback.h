#pragma once
// The COM side of a sample-grabber callback that lives on the test's stack and outlives
// the graph it is given to, so its reference count is a constant. Subclasses write
// SampleCB.
#include <windows.h>
#include <dshow.h>
#include <qedit.h>

namespace support {

class SampleCallback : public ISampleGrabberCB {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
            *ppv = static_cast<ISampleGrabberCB*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return S_OK; }
};

}  // namespace support
