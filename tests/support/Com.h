#pragma once
// COM for a thread, and the VARIANT a property bag fills.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

namespace support {

// COM for the calling thread while it lives; multithreaded unless told otherwise, so a
// graph can be driven from any thread.
class ComApartment {
public:
    explicit ComApartment(DWORD model = COINIT_MULTITHREADED) : m_Result(CoInitializeEx(nullptr, model)) {}
    ~ComApartment() {
        if (SUCCEEDED(m_Result)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool Ok() const { return SUCCEEDED(m_Result); }

private:
    HRESULT m_Result;
};

class Variant {
public:
    Variant() { VariantInit(&value); }
    ~Variant() { VariantClear(&value); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT value;
};

}  // namespace support
