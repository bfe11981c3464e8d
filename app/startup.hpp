// The program's start-up: program folder, start-up values, language, units, version, log, command
// line, settings file (rewritten from its template when older than the program) and the simulator's
// installation.
#pragma once

#include <string>

#include "app/command_line.hpp"
#include "settings/read_local.hpp"

// The start-up values of the shared records: the settings (init_local_settings) and the run state.
void set_startup_values();

// The settings-file version rule: true when a file carrying version nvers_f must be rewritten by a
// program of version nvers (missing or 0, or older in its major and minor numbers).
bool settings_file_outdated(int nvers_f, int nvers);

// The information message after the settings file was (re)written from its template: it names the
// file; a file that did not exist is said to be created from the template, an older one to be updated
// (its version and the program's `version` text).
std::string settings_rewritten_text(const std::string& file, bool existed, const std::string& version);
// What a batch's trailer and standard error say of a settings file of the user's rewritten from the
// template (`version` the program's): the version it had, that its comments and unknown keys are gone,
// and where the earlier file is kept (`backup`, the backup written: its ".bak" or ".bak_N" ending is
// told after `file`).
std::string settings_rewritten_note(const std::string& file, const std::string& backup, const std::string& version);

// Runs the start-up; returns false when the program is to end right away (usage printed, settings
// unusable, or no elevation grid chosen for a terrain generation; cl.exit_status then says how). `cl`
// receives the command line, `ini_file` the resolved settings file, `in_use` the settings file read
// and its wind.
bool rangeguard_startup(int argc, const char* const* argv, CommandLine& cl, std::string& ini_file,
                        SettingsInUse& in_use);

// Opens each of the standard descriptors 0, 1 and 2 that is closed on /dev/null.
void open_standard_descriptors();

// The program: start-up, then the run. Returns the exit status.
int rangeguard_main(int argc, const char* const* argv);
