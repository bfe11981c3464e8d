// File names in the settings: how a name read from a settings file becomes a path of this program,
// how a path is written back, and how a path is put into a message text.
#pragma once

#include <string>
#include <string_view>

// Folder, below the current folder, of airspace files downloaded from a web address.
inline constexpr std::string_view kAirspaceFolder = "Airspace/";

// Resolves a file name of a settings value in place, as locate_file does with the current-folder
// search on, against the program folder app_path: "%INST%\" stands for the program folder, a name
// with a folder is kept, a bare name is kept when a file of that name is in the current folder and is
// otherwise taken in the program folder; a name in Windows form then becomes a Linux path.
void resolve_settings_path(std::string& name);

// A path below the program folder written as "%INST%\" and the rest; any other path as it is.
std::string inst_path_form(std::string_view path);

// The text with every "/" preceded by a backslash, so that a path keeps its slashes in a message box
// (where a plain slash starts a new line).
std::string keep_slashes(std::string_view text);
