// The platform queries of platform_helpers.hpp on POSIX systems (Linux's /proc, the locale variables).
#include "foundation/platform/platform_helpers.hpp"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "foundation/platform/dialogs.hpp"

namespace {

// The controlling terminal field of a /proc/<pid>/stat file (0 without a terminal, -1 unreadable).
long terminal_of(const std::filesystem::path& stat_file) {
    std::ifstream in(stat_file);
    std::string text;
    if (!std::getline(in, text)) return -1;
    const std::size_t close = text.rfind(')');  // the program name may hold blanks and parentheses
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    long ppid = 0, pgrp = 0, session = 0, tty = 0;
    if (!(fields >> state >> ppid >> pgrp >> session >> tty)) return -1;
    return tty;
}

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

int console_process_count() {
    const long mine = terminal_of("/proc/self/stat");
    if (mine <= 0) return 1;
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (terminal_of(e.path() / "stat") == mine) ++n;
    }
    return n > 0 ? n : 1;
}

void HideConsole() {
    // A terminal has no window of its own to hide here: the step does not apply and says nothing
    // (a log line about it would read as a fault).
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
