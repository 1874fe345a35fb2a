#pragma once
// The offered types as Media Foundation media types, and a host's type matched back to
// the list.
#include <windows.h>
#include <mfidl.h>

#include <vector>

#include "mediasource/OfferedTypes.h"

namespace mediasource {

const GUID& SubtypeOf(convert::PixelFormat format);
// A new media type stating everything a host may ask of the stream's samples.
HRESULT MakeMediaType(const OfferedType& offered, IMFMediaType** type);
// The offered entry the host's type asks for: video of an offered subtype and size;
// any stride, interlace mode or nominal range it states must be the offered one.
// -1 when it asks for something else.
int MatchOffered(const std::vector<OfferedType>& types, IMFMediaType* type);

}  // namespace mediasource
