// The C runtime keeps a copy of the environment of its own, read by getenv, apart from the system's.
// Both are set: the runtime's with the UTF-8 bytes as they are (getenv gives them back unchanged, as
// on POSIX systems), then the system's in UTF-16 (the runtime would have converted the bytes from the
// ANSI code page).
#include "foundation/platform/environment.hpp"

#include <cerrno>
#include <cstdlib>

#include <windows.h>

#include "foundation/platform/windows_text.hpp"

bool set_environment_variable(const std::string& name, const std::string& value) {
    if (name.empty() || name.find('=') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    // An empty value would remove the runtime's entry: the system's alone holds an empty value.
    if (!value.empty() && _putenv_s(name.c_str(), value.c_str()) != 0) return false;
    if (!SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str())) {
        set_errno_from_last_error();
        return false;
    }
    return true;
}

bool unset_environment_variable(const std::string& name) {
    if (name.empty() || name.find('=') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    _putenv_s(name.c_str(), "");  // an empty value removes the runtime's entry
    if (!SetEnvironmentVariableW(wide(name).c_str(), nullptr) && GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
        set_errno_from_last_error();
        return false;
    }
    return true;
}
