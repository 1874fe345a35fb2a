/*
 * Changes one variable of the running process through each platform's own C runtime call.
 */
#include "support/Environment.h"

#include <cstdlib>

namespace support {

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    // _putenv_s removes a variable given an empty value.
    _putenv_s(name, value ? value : "");
#else
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
#endif
}

}  // namespace support
