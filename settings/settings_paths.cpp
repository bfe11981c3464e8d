/*
 * Turns file names from the settings or the command line into paths, by testing the "%INST%"
 * prefix, the separators and what is on disk. For a bare name, settings_file_path falls back on
 * settings_folder, while resolve_settings_path falls back on the program folder. All of them read
 * cmndta000.app_path, which must be set first.
 */
#include "settings/settings_paths.hpp"
#include "foundation/platform/path_separators.hpp"

#include <cstdlib>
#include <filesystem>

#include "foundation/paths.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "shared/shared_state.hpp"

void resolve_settings_path(std::string& name) {
    const std::string& inst = cmndta000.app_path;
    std::error_code ec;
    // The prefix is seven characters with its separator, and its case matters. The rest is
    // appended directly, so app_path must end in a separator: "/opt/rg/" and "%INST%\a.txt" give
    // "/opt/rg/a.txt".
    if (name.compare(0, 7, "%INST%\\") == 0 || name.compare(0, 7, "%INST%/") == 0)
        name = inst + name.substr(7);
    else if (name.find_first_of("/\\") == std::string::npos && !std::filesystem::exists(name, ec))
        name = inst + name;
    // Comes last because the part after the prefix can still hold backslashes.
    name = linux_path(name);
}

std::string settings_folder() {
    const std::string& inst = cmndta000.app_path;
    if (inst.empty() || copy_kind(inst) == CopyKind::portable) return inst;
    const std::string folder = xdg_user_folder("XDG_CONFIG_HOME", ".config");
    return folder.empty() ? inst : folder;
}

std::string settings_file_path(const std::string& given) {
    const std::string name = trimmed(given).empty() ? std::string("Rangeguard.ini") : trimmed(given);
    if (name.compare(0, 7, "%INST%\\") == 0 || name.compare(0, 7, "%INST%/") == 0)
        return linux_path(join_relative_path(cmndta000.app_path, name.substr(7)));
    // Tested before the plain slash: "C:/x.ini" holds one too, yet needs converting.
    if (name.find('\\') != std::string::npos || is_windows_path(name)) return linux_path(name);
    if (name.find('/') != std::string::npos) return name;
    // A bare name: the file of the settings folder; one that is only in the current folder is taken
    // from there; a name found in neither is made in the settings folder.
    const std::string in_settings = settings_folder() + name;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is missing still counts as
    // present.
    if (std::filesystem::exists(std::filesystem::symlink_status(in_settings, ec))) return in_settings;
    if (std::filesystem::exists(std::filesystem::symlink_status(name, ec))) {
        const std::filesystem::path here = std::filesystem::absolute(name, ec);
        return ec ? name : here.lexically_normal().string();
    }
    return in_settings;
}
