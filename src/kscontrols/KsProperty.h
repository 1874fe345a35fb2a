#pragma once
// A Media Foundation camera's IKsControl::KsProperty for the two standard control sets,
// answered over the build's camera controls: the same values, ranges and refusals the
// DirectShow filter's IAMVideoProcAmp and IAMCameraControl give.
//
// PROPSETID_VIDCAP_VIDEOPROCAMP and PROPSETID_VIDCAP_CAMERACONTROL, with
// KSPROPERTY_VIDEOPROCAMP_S / KSPROPERTY_CAMERACONTROL_S as the data (the property
// buffer needs only its KSPROPERTY; a SET reads Value and Flags from the data):
//   KSPROPERTY_TYPE_GET           Value, Flags, and Capabilities (the flags SET accepts)
//   KSPROPERTY_TYPE_SET           Value and Flags; bytes returned 0
//   KSPROPERTY_TYPE_BASICSUPPORT  a ULONG of access flags, the KSPROPERTY_DESCRIPTION alone,
//                                 or the whole description: a stepped range
//                                 (KSPROPERTY_STEPPING_LONG) and the default value
//   KSPROPERTY_TYPE_SETSUPPORT    S_OK: the set is there
// Answers, as kernel streaming gives them through IKsControl:
//   no data room (length 0)      HRESULT_FROM_WIN32(ERROR_MORE_DATA), *bytesReturned the size
//   some, but too little         HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), likewise
//   another set                  HRESULT_FROM_WIN32(ERROR_SET_NOT_FOUND)
//   another id, or one the camera lacks  HRESULT_FROM_WIN32(ERROR_NOT_FOUND)
//   other or several request types, a short property buffer, a value out of range or
//   flags the property does not take   E_INVALIDARG, the camera untouched
//   a null property, bytesReturned, or data with a length   E_POINTER
// Nothing is read or written past propertyLength and dataLength.
#include <windows.h>
#include <ks.h>

#include "filter/engine/CameraControls.h"

namespace kscontrols {

HRESULT KsProperty(camera_controls::CameraControls& controls, const KSPROPERTY* property, ULONG propertyLength,
                   void* data, ULONG dataLength, ULONG* bytesReturned);

// Whether `set` is one of the two sets KsProperty answers.
bool AnswersSet(REFGUID set);

}  // namespace kscontrols
