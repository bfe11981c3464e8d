// Setting the program's own environment variables (the tests set them for a scope). Names and values
// are UTF-8; on Windows the value is seen alike by the C runtime (getenv) and by the system
// (GetEnvironmentVariableW, the programs started from here).
#pragma once

#include <string>

// Sets `name` to `value`; false (errno set) when the system refuses it.
bool set_environment_variable(const std::string& name, const std::string& value);
// Removes `name` from the environment; true when it is not set afterwards.
bool unset_environment_variable(const std::string& name);
