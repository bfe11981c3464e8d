#include "foundation/platform/platform_helpers.hpp"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/registry.hpp"

namespace {

void trace(const std::string& text) {
    std::string line = " " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

Beeper g_real_beeper;
Beeper* g_beeper = &g_real_beeper;

}  // namespace

int GetExePath(std::string& Path, int len) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string s = ec ? std::string() : p.string();
    if (s.empty() || int(s.size()) > len - 1) {
        Path.clear();
        return 0;
    }
    Path = s;
    return int(s.size());
}

int IsLanguageFrench() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (!v || !*v) continue;
        return (std::tolower(static_cast<unsigned char>(v[0])) == 'f' &&
                std::tolower(static_cast<unsigned char>(v[1])) == 'r')
                   ? 1
                   : 0;
    }
    return 0;
}

int RdUsrReg(std::string_view subkey, std::string_view name, std::string& outval, int& len) {
    trace("Subkey,name : " + std::string(subkey) + " " + std::string(name));
    const RegistryHive hive = len >= 0 ? RegistryHive::current_user : RegistryHive::classes_root;
    std::string value;
    int status = registry().read_string(hive, subkey, name, value);
    if (status == 0 && value.size() > 254) status = kRegMoreData;  // the 255-byte buffer of the original
    trace(std::string(hive == RegistryHive::current_user ? "USER" : "ROOT") + " Query Status, Length : " +
          std::to_string(status) + " " + std::to_string(status == 0 ? value.size() + 1 : 0));
    if (status != 0) {
        outval.clear();
        return status;
    }
    trace("value : " + value);
    outval = value;
    len = int(value.size()) + 1;
    return 0;
}

int MyGetEnv(std::string_view name, std::string& value, int len) {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return 0;
    const int n = int(std::char_traits<char>::length(v));
    if (n + 1 > len) return n + 1;
    value = v;
    return n;
}

void Beeper::beep(int, int) {
    if (fltk_display_open()) {
        fltk_bell();
    } else if (::isatty(2)) {
        const char bell = '\a';
        if (::write(2, &bell, 1) < 0) {
        }
    }
}

void beep(int frequency_hz, int duration_ms) { g_beeper->beep(frequency_hz, duration_ms); }

Beeper* set_beeper(Beeper* b) {
    Beeper* prev = g_beeper;
    g_beeper = b ? b : &g_real_beeper;
    return prev == &g_real_beeper ? nullptr : prev;
}
