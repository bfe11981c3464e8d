#include "settings/settings_paths.hpp"

#include <filesystem>

#include "foundation/paths.hpp"
#include "shared/shared_state.hpp"

void resolve_settings_path(std::string& name) {
    const std::string& inst = cmndta000.app_path;
    std::error_code ec;
    if (name.compare(0, 7, "%INST%\\") == 0) name = inst + name.substr(7);
    else if (name.find_first_of("/\\") == std::string::npos && !std::filesystem::exists(name, ec)) name = inst + name;
    name = linux_path(name);
}

std::string inst_path_form(std::string_view path) {
    const std::string& inst = cmndta000.app_path;
    if (!inst.empty() && path.size() >= inst.size() && path.substr(0, inst.size()) == inst)
        return "%INST%\\" + std::string(path.substr(inst.size()));
    return std::string(path);
}

std::string keep_slashes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}
