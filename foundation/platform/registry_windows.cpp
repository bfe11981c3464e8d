// The registry of registry.hpp on Windows: RegOpenKeyExW and RegQueryValueExW under
// HKEY_CURRENT_USER (or HKEY_CLASSES_ROOT), read only. Expandable texts (REG_EXPAND_SZ) have their
// %NAME% variables expanded for the user (ExpandEnvironmentStringsW).
#include "foundation/platform/registry.hpp"

#include <string>

#include <windows.h>

#include "foundation/platform/windows_text.hpp"

namespace {

// The key path in the system's form: forward slashes taken as backslashes, doubled and trailing
// backslashes dropped.
std::string key_path(std::string_view subkey) {
    std::string k;
    for (char c : subkey) {
        if (c == '/') c = '\\';
        if (c == '\\' && (k.empty() || k.back() == '\\')) continue;
        k += c;
    }
    while (!k.empty() && k.back() == '\\') k.pop_back();
    return k;
}

}  // namespace

int Registry::read_string(RegistryHive hive, std::string_view subkey, std::string_view name, std::string& value) {
    HKEY key = nullptr;
    const HKEY root = hive == RegistryHive::current_user ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
    if (RegOpenKeyExW(root, wide(key_path(subkey)).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return kRegNotFound;
    const std::wstring wname = wide(std::string(name));
    DWORD type = 0, bytes = 0;
    LONG rc = RegQueryValueExW(key, wname.c_str(), nullptr, &type, nullptr, &bytes);
    std::wstring text;
    if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        text.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD room = DWORD(text.size() * sizeof(wchar_t));
        rc = RegQueryValueExW(key, wname.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &room);
        text.resize(rc == ERROR_SUCCESS ? room / sizeof(wchar_t) : 0);
    }
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return kRegNotFound;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return kRegInvalidData;
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    if (type == REG_EXPAND_SZ) {
        const DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
        if (n > 0) {
            std::wstring out(n, L'\0');
            const DWORD got = ExpandEnvironmentStringsW(text.c_str(), out.data(), n);
            if (got > 0 && got <= n) {
                out.resize(got - 1);
                text = out;
            }
        }
    }
    value = narrow(text);
    return 0;
}
