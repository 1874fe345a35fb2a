#pragma once
// Media Foundation names this toolchain's headers lack: the device-stream attributes a
// Frame Server client reads, IMFMediaStream2, and the user-mode IKsControl (ks.h declares
// it for drivers only). Values as the system's headers give them.
#include <windows.h>
#include <mfidl.h>
#include <ks.h>

namespace mediasource {

// {2939E7B8-A62E-4579-B674-D4073DFABBBA}: GUID, the stream's pin category.
constexpr GUID kDeviceStreamCategory = {0x2939E7B8, 0xA62E, 0x4579, {0xB6, 0x74, 0xD4, 0x07, 0x3D, 0xFA, 0xBB, 0xBA}};
// {11BD5120-D124-446B-88E6-17060257FFF9}: UINT32, the stream's identifier.
constexpr GUID kDeviceStreamId = {0x11BD5120, 0xD124, 0x446B, {0x88, 0xE6, 0x17, 0x06, 0x02, 0x57, 0xFF, 0xF9}};
// {1CB378E9-B279-41D4-AF97-34A243E68320}: UINT32, the stream may be shared by the Frame Server.
constexpr GUID kDeviceStreamFrameServerShared = {0x1CB378E9, 0xB279, 0x41D4, {0xAF, 0x97, 0x34, 0xA2, 0x43, 0xE6, 0x83, 0x20}};
// {17145FD1-1B2B-423C-8001-2B6833ED3588}: UINT32, MFFrameSourceTypes bits.
constexpr GUID kDeviceStreamFrameSourceTypes = {0x17145FD1, 0x1B2B, 0x423C, {0x80, 0x01, 0x2B, 0x68, 0x33, 0xED, 0x35, 0x88}};
constexpr UINT32 kFrameSourceTypeColor = 0x0001;
// {FB6C4281-0353-11D1-905F-0000C0CC16BA}: the video capture pin.
constexpr GUID kPinNameVideoCapture = {0xFB6C4281, 0x0353, 0x11D1, {0x90, 0x5F, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};

}  // namespace mediasource

#ifndef __IMFMediaStream2_INTERFACE_DEFINED__
#define __IMFMediaStream2_INTERFACE_DEFINED__
// {C5BC37D6-75C7-46A1-A132-81B5F723C20F}
MIDL_INTERFACE("c5bc37d6-75c7-46a1-a132-81b5f723c20f")
IMFMediaStream2 : public IMFMediaStream {
public:
    virtual HRESULT STDMETHODCALLTYPE SetStreamState(MF_STREAM_STATE value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStreamState(MF_STREAM_STATE* value) = 0;
};
__CRT_UUID_DECL(IMFMediaStream2, 0xc5bc37d6, 0x75c7, 0x46a1, 0xa1, 0x32, 0x81, 0xb5, 0xf7, 0x23, 0xc2, 0x0f)
#endif

#ifndef _IKsControl_
#define _IKsControl_
// {28F54685-06FD-11D2-B27A-00A0C9223196}
MIDL_INTERFACE("28f54685-06fd-11d2-b27a-00a0c9223196")
IKsControl : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE KsProperty(PKSPROPERTY property, ULONG propertyLength, LPVOID data,
                                                 ULONG dataLength, ULONG* returned) = 0;
    virtual HRESULT STDMETHODCALLTYPE KsMethod(PKSMETHOD method, ULONG methodLength, LPVOID data, ULONG dataLength,
                                               ULONG* returned) = 0;
    virtual HRESULT STDMETHODCALLTYPE KsEvent(PKSEVENT event, ULONG eventLength, LPVOID data, ULONG dataLength,
                                              ULONG* returned) = 0;
};
__CRT_UUID_DECL(IKsControl, 0x28f54685, 0x06fd, 0x11d2, 0xb2, 0x7a, 0x00, 0xa0, 0xc9, 0x22, 0x31, 0x96)
#endif
