#include "settings/settings_paths.hpp"

#include <filesystem>

#include "foundation/paths.hpp"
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
