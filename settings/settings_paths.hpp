// File names in the settings: how a name read from a settings file becomes a path of this program.
#pragma once

#include <string>
#include <string_view>

// Folder, below the current folder, of airspace files downloaded from a web address.
inline constexpr std::string_view kAirspaceFolder = "Airspace/";

// Resolves a file name of a settings value in place, as locate_file does with its current-folder
// search on, against the program folder app_path (the folder the writer's "%INST%\" form uses):
// "%INST%\" stands for the program folder, a name with a folder is kept, a bare name is kept when a
// file of that name is in the current folder and is otherwise taken in the program folder; a name in
// Windows form then becomes a Linux path (names looked up without regard to case).
void resolve_settings_path(std::string& name);
