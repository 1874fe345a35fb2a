#pragma once
// Owning COM pointer: AddRef on copy, Release on reset or destruction.
#include <cstddef>
#include <utility>

#include <unknwn.h>


template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Shares the caller's reference: AddRefs. Use Attach to take one over instead.
    ComPtr(T* p) : m_p(p) { AddRefIf(); }
    ComPtr(const ComPtr& other) : m_p(other.m_p) { AddRefIf(); }
    ComPtr(ComPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other) {
        if (other.m_p != m_p) {
            T* old = m_p;
            m_p = other.m_p;
            AddRefIf();
            if (old) old->Release();
        }
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            Reset();
            m_p = other.m_p;
            other.m_p = nullptr;
        }
        return *this;
    }
    ComPtr& operator=(T* p) { return *this = ComPtr(p); }
    ComPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    void Reset() {
        T* old = m_p;
        m_p = nullptr;
        // Cleared before Release so a re-entrant call sees an empty pointer.
        if (old) old->Release();
    }
    // Takes over a reference the caller already owns.
    void Attach(T* p) {
        Reset();
        m_p = p;
    }
    // Hands the reference to the caller.
    T* Detach() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    // For out parameters: releases what is held first.
    T** ReleaseAndGetAddressOf() {
        Reset();
        return &m_p;
    }
    void** ReleaseAndGetVoidAddress() { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }
    // Writes an AddRef'd copy to an out parameter (which may be null: E_POINTER).
    HRESULT CopyTo(T** out) const {
        if (!out) return E_POINTER;
        *out = m_p;
        if (m_p) m_p->AddRef();
        return S_OK;
    }
    template <class U>
    HRESULT As(ComPtr<U>* out) const {
        if (!m_p) return E_POINTER;
        return m_p->QueryInterface(__uuidof(U), out->ReleaseAndGetVoidAddress());
    }

private:
    void AddRefIf() {
        if (m_p) m_p->AddRef();
    }
    T* m_p = nullptr;
};

