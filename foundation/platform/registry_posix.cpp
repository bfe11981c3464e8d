// The registry of registry.hpp on POSIX systems: the text files of the Wine prefix.
#include "foundation/platform/registry.hpp"

#include <string>

int Registry::read_string(RegistryHive hive, std::string_view subkey, std::string_view name, std::string& value) {
    const std::string prefix = wine_prefix();
    if (hive == RegistryHive::current_user) return read_wine_reg_value(prefix + "/user.reg", subkey, name, value);
    // HKEY_CLASSES_ROOT: the user's classes first, then the machine's.
    const std::string key = "Software\\Classes\\" + std::string(subkey);
    const int rc = read_wine_reg_value(prefix + "/user.reg", key, name, value);
    if (rc != kRegNotFound) return rc;
    return read_wine_reg_value(prefix + "/system.reg", key, name, value);
}
