#pragma once
// The test program's own environment, set the same way on both platforms.

namespace support {

// Sets `name` to `value`; a null value removes it.
void SetEnvironment(const char* name, const char* value);

}  // namespace support
