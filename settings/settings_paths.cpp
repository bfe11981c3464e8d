#include "settings/settings_paths.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/paths.hpp"
#include "foundation/text.hpp"
#include "shared/shared_state.hpp"

void resolve_settings_path(std::string& name) {
    const std::string& inst = cmndta000.app_path;
    std::error_code ec;
    if (name.compare(0, 7, "%INST%\\") == 0 || name.compare(0, 7, "%INST%/") == 0)
        name = inst + name.substr(7);
    else if (name.find_first_of("/\\") == std::string::npos && !std::filesystem::exists(name, ec))
        name = inst + name;
    name = linux_path(name);
}

std::string settings_folder() {
    const std::string& inst = cmndta000.app_path;
    if (inst.empty() || ::access(inst.c_str(), W_OK | X_OK) == 0) return inst;
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return inst;
        base = std::string(home) + "/.config";
    }
    if (base.back() != '/') base += '/';
    const std::string folder = base + "rangeguard/";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) return inst;
    return folder;
}

std::string settings_file_path(const std::string& given) {
    const std::string name = trimmed(given).empty() ? std::string("Rangeguard.ini") : trimmed(given);
    if (name.compare(0, 7, "%INST%\\") == 0 || name.compare(0, 7, "%INST%/") == 0)
        return linux_path(cmndta000.app_path + name.substr(7));
    if (name.find('\\') != std::string::npos || is_windows_path(name)) return linux_path(name);
    if (name.find('/') != std::string::npos) return name;
    return settings_folder() + name;
}
