// Reading string values of the Windows registry as Wine keeps it: the text files user.reg
// (HKEY_CURRENT_USER) and system.reg (HKEY_LOCAL_MACHINE) of the Wine prefix ($WINEPREFIX, by default
// ~/.wine). A pilot who runs the simulator under Wine is found as on Windows. Read only.
//
// Key and value names are compared without regard to case; doubled or trailing backslashes in a key
// path do not matter. Values come back as UTF-8. Expandable values (str(2) and hex(2) entries) have
// their %NAME% variables expanded as Wine would for the user: USERPROFILE, USERNAME, APPDATA,
// LOCALAPPDATA, SystemRoot, ... first, then the prefix's [Environment] key, then our own environment;
// an unknown variable stays as written.
// The system's registry is a Registry value (it holds nothing: every read reads the files, or asks Windows);
// tests hand MemoryRegistry to the reader that takes one, or point WINEPREFIX at a prefix of their own.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>

enum class RegistryHive { current_user, classes_root };

// Windows error codes given back by read_string.
inline constexpr int kRegNotFound = 2;      // key or value missing (or no registry file)
inline constexpr int kRegInvalidData = 13;  // the value is not a text
inline constexpr int kRegMoreData = 234;    // the value does not fit the caller's room

class Registry {
public:
    virtual ~Registry() = default;
    // 0 and the value when the text value `name` of key `subkey` was read; otherwise one of the codes
    // above and `value` untouched. An empty name reads the key's default value.
    virtual int read_string(RegistryHive hive, std::string_view subkey, std::string_view name, std::string& value);
};

// The Wine prefix in use: $WINEPREFIX when set, otherwise ~/.wine.
std::string wine_prefix();

// Reads one value from a registry file of Wine's text format; `expand` turns on the %NAME% expansion
// of expandable values. Same results as Registry::read_string.
int read_wine_reg_value(const std::string& file, std::string_view key_path, std::string_view name,
                        std::string& value, bool expand = true);

// Test double: values set by hand, names compared without regard to case.
class MemoryRegistry : public Registry {
public:
    void set(RegistryHive hive, std::string_view subkey, std::string_view name, std::string_view value);
    int read_string(RegistryHive hive, std::string_view subkey, std::string_view name, std::string& value) override;
private:
    std::map<std::tuple<int, std::string, std::string>, std::string> values_;
};
