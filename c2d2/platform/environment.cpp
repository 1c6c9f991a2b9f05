// Defaults for the environment variables SDL reads, set the way each platform allows.
#include <cstdlib>

#include "core/c2d2_state.h"

void C2D2_SetDefaultEnvironment(const char* name, const char* value) {
    if (std::getenv(name) != nullptr) return;
#ifdef _WIN32
    // Windows has no setenv; _putenv_s also sets the process environment that SDL reads there.
    _putenv_s(name, value);
#else
    setenv(name, value, 0);
#endif
}
