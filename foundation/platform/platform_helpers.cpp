// The platform queries of platform_helpers.hpp that every system shares; those that ask the system
// itself are in platform_helpers_posix.cpp and platform_helpers_windows.cpp.
#include "foundation/platform/platform_helpers.hpp"

#include <cstdlib>

#include "foundation/text.hpp"
#include "foundation/platform/registry.hpp"

// Fetches registry text and environment variables into the caller's strings. The short registry
// read makes a Registry for the one call and hands it to the longer one, which picks the hive,
// limits the size and traces to the console. The outputs depend on the status, so callers check it
// first.
int RdUsrReg(std::string_view subkey, std::string_view name, std::string& outval, int& len) {
    Registry system_registry;
    return RdUsrReg(system_registry, subkey, name, outval, len);
}

int RdUsrReg(Registry& reg, std::string_view subkey, std::string_view name, std::string& outval, int& len) {
    console_free("Subkey,name : " + std::string(subkey) + " " + std::string(name));
    // The sign of len chooses the hive and a successful read then makes len positive, so a caller
    // must set it negative again before another read from the classes root.
    const RegistryHive hive = len >= 0 ? RegistryHive::current_user : RegistryHive::classes_root;
    std::string value;
    int status = reg.read_string(hive, subkey, name, value);
    if (status == 0 && value.size() > 254) status = kRegMoreData;  // callers take values of at most 254 bytes
    console_free(std::string(hive == RegistryHive::current_user ? "USER" : "ROOT") + " Query Status, Length : " +
          std::to_string(status) + " " + std::to_string(status == 0 ? value.size() + 1 : 0));
    if (status != 0) {
        outval.clear();
        return status;
    }
    console_free("value : " + value);
    outval = value;
    len = int(value.size()) + 1;
    return 0;
}

int MyGetEnv(std::string_view name, std::string& value, int len) {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return 0;
    const int n = int(std::char_traits<char>::length(v));
    // "abc" needs len 4: with 3 the result is 4, so a result of len or more means it did not fit.
    if (n + 1 > len) return n + 1;
    value = v;
    return n;
}
