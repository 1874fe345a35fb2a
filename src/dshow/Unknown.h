#pragma once
// Reference-counted COM object base with aggregation support.
//
// Every kit object derives from CBaseObject, whose live count (together with the
// class factories' server locks) decides DllCanUnloadNow.
#include <windows.h>
#include <unknwn.h>

#ifndef NAME
#define NAME(text) TEXT(text)
#endif

class CBaseObject {
public:
    explicit CBaseObject(LPCTSTR name);
    virtual ~CBaseObject();
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    // Kit objects alive in this module.
    static LONG ObjectsActive();

protected:
    LPCTSTR m_pObjectName;  // static text for diagnostics; may be null
};

// The inner IUnknown of an aggregatable object. Its vtable has the shape of IUnknown, so
// a pointer to it can be handed out as the object's own IUnknown when not aggregated.
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject {
public:
    // outer: the controlling unknown when aggregated, else null. phr is not touched;
    // it is here so derived constructors keep the usual shape.
    CUnknown(LPCTSTR name, LPUNKNOWN outer, HRESULT* phr = nullptr);
    ~CUnknown() override;

    // Answers IUnknown with the inner unknown; derived classes add their interfaces
    // and fall back to this.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    // Deletes the object when the count reaches zero.
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    // The outer unknown when aggregated, else our own inner unknown.
    LPUNKNOWN GetOwner() const { return m_pUnknown; }

protected:
    volatile LONG m_cRef = 0;

private:
    LPUNKNOWN const m_pUnknown;
};

// Hands out pUnk on ppv with one added reference. ppv null: E_POINTER.
HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv);

// Put in the public part of a class derived from CUnknown and one or more interfaces:
// the interfaces' IUnknown methods act on the owner, so an aggregated object and the
// small interface objects of a filter all count on one object.
#define DECLARE_IUNKNOWN                                                             \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {                  \
        return GetOwner()->QueryInterface(riid, ppv);                                \
    }                                                                                \
    STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); }          \
    STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }
