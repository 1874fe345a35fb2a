// The engine and adapter the shared filter code reaches in the legacy build.
#include <memory>

#include "backend_quillon/CCamera.h"
#include "backend_quillon/CameraDevice.h"

std::unique_ptr<CameraEngine> MakeCameraEngine() { return std::make_unique<CCamera>(); }

CameraDeviceAccess& CurrentCameraDevice() { return CameraDevice::Instance(); }
