#pragma once
// The backend tests' window on the adapter's acquisition state: its buffers, their lock,
// the threads' ended events and the release count, which no caller of the adapter sees.
#include <cstddef>
#include <vector>

#include "backend_quillon/CameraDevice.h"

class CameraDeviceProbe {
public:
    explicit CameraDeviceProbe(CameraDevice& device) : m_Device(device) {}

    // The adapter lives on from test to test: each starts out of the enlarged mode.
    void LeaveEnlargedMode() { m_Device.m_Enlarged = nullptr; }

    int RecvSize() const { return m_Device.m_RecvSize; }
    int Releases() const { return m_Device.m_Releases.load(); }
    platform::Event& GrabEnded() { return m_Device.m_GrabEnded; }
    platform::Event& ShowEnded() { return m_Device.m_ShowEnded; }
    const std::vector<unsigned char>& Resize() const { return m_Device.m_Resize; }

    // Read these under RawLock() while acquisition runs.
    platform::Lock& RawLock() { return m_Device.m_RawLock; }
    const std::vector<unsigned char>& RawGrab() const { return m_Device.m_RawGrab; }
    const std::vector<unsigned char>& RawReady() const { return m_Device.m_RawReady; }
    const std::vector<unsigned char>& RawShow() const { return m_Device.m_RawShow; }

    // Held while a test reads an output buffer of its own that the frame path writes, and
    // while it reads the decoded image, which ShowThread swaps with the newest under it.
    platform::Lock& OutputLock() { return m_Device.m_OutputLock; }
    const std::vector<unsigned char>& Image() const { return m_Device.m_Image; }

private:
    CameraDevice& m_Device;
};
