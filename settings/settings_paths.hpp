// File names in the settings: how a name read from a settings file becomes a path of this program.
#pragma once

#include <string>
#include <string_view>

// Folder, below the downloads folder (web_copy_path of settings/update_webfile.hpp), of airspace files
// downloaded from a web address.
inline constexpr std::string_view kAirspaceFolder = "Airspace/";

// Resolves a file name of a settings value in place, as locate_file does with its current-folder
// search on, against the program folder app_path (the folder the writer's "%INST%\" form uses):
// "%INST%\" stands for the program folder, a name with a folder is kept, a bare name is kept when a
// file of that name is in the current folder and is otherwise taken in the program folder; a name in
// Windows form then becomes a Linux path (names looked up without regard to case).
void resolve_settings_path(std::string& name);

// The folder of the settings file (with its trailing "/"): the program folder for a portable copy
// (copy_kind of foundation/paths.hpp); for an installed one $XDG_CONFIG_HOME/rangeguard/ (~/.config/rangeguard/
// when XDG_CONFIG_HOME is unset or not absolute), created when missing. The program folder when
// neither can be had; "" when the program folder is unknown (the current folder).
std::string settings_folder();

// The settings file to read at start-up from the name given with -I (blank: "Rangeguard.ini"): a
// name in Windows form (a backslash or a drive letter) becomes a Linux path, its letters matched
// without regard to case; "%INST%\" stands for the program folder; a Linux path is taken exactly as
// given; a bare name is taken, exactly, in settings_folder() when a file of that name is there, else
// from the current folder (as its absolute path) when it is there, else in settings_folder().
std::string settings_file_path(const std::string& given);
