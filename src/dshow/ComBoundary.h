#pragma once
// The edge between a COM method and its C++ body: no exception may reach a host, which
// has no way to catch one. Allocation failure answers E_OUTOFMEMORY, anything else
// E_UNEXPECTED.
#include <new>

#include <windows.h>

template <class Body>
HRESULT ComBoundary(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
