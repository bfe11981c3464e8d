// Saving and loading a setup from the map window, and opening the user manual.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "settings/read_local.hpp"

// Saves the current settings (wr_local_ini). mode 1 asks for the file in a save dialog (".ini" is
// appended unless the name ends with it); any other mode writes the program's settings file,
// "<program name>.ini" in the settings folder (the program folder when it is writable). A successful
// save says "<file> saved" unless message boxes are disabled; a cancelled dialog saves nothing.
void write_conf(int mode);

// The file write_conf(0) writes: the settings folder, the program's name up to "_Setup", ".ini".
std::string setup_file_default();
// The name write_conf(1) saves under for the name chosen in the dialog.
std::string setup_file_name(std::string_view chosen);

// Loads a settings file chosen in an open dialog: the outlanding-field files and the landing-area
// list are emptied first, so that the file's own "CupFile" and "LA_select" lines decide them; then
// every field of the landing-zone table takes the use flag of its class. Then the refresh installed
// with set_read_conf_refresh runs with what the reading found (the owner of the settings in use takes
// the file and its wind, and tells the reading's notes). A cancelled dialog loads nothing and
// refreshes nothing; so does a file that cannot be read or that holds no setting (settings_text_problem),
// which an error box names with the reason (load_setup_refused_text). True when a file was loaded.
// `checks` decide whether a downloaded web file replaces its copy (read_settings).
bool read_conf(const WebCopyChecks& checks = {});
// The box of a file Load setup refuses: "Setup not loaded:/<file>: <why>/Nothing is changed." (French
// with French messages).
std::string load_setup_refused_text(const std::string& file, const std::string& why);

// What read_conf calls after a file was loaded (the fields have their use flags by then): the settings
// in use take the reading, and the map window rebuilds its option vector and takes it (param_list,
// take_options). Nothing while none is installed.
void set_read_conf_refresh(std::function<void(const SettingsRead&)> refresh);

// Opens the user manual in the language of the messages (Manual/Rangeguard_FR.html with French
// messages, Manual/Rangeguard_EN.html otherwise) with the desktop's viewer (xdg-open, not waited
// for). The manual is looked for in the program folder, then in the current folder; a missing
// manual, or a viewer that cannot be started, is reported in an error message naming the file.
void display_manual();
// The manual's file for the current message language (program folder first), whether it exists or not.
std::string manual_file();
