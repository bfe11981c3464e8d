// Paths and files. A folder part keeps its trailing separator, so a folder and a file name are joined
// by plain concatenation; a folder without one is joined to names by the rule of
// foundation/platform/path_separators.hpp ('/' on Linux, on Windows the folder's own separator).
// On Linux, paths that arrive in Windows form (the simulator's registry and files, settings written on
// Windows, "%INST%\" values) are turned into Linux paths by linux_path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The prefix of a settings value that stands for the program folder.
inline constexpr std::string_view kInstPrefix = "%INST%\\";

// Splits a path (its first 1024 bytes) at its last '/': p1 the folder with its '/', n1 the name
// (blank when the path ends with '/'). No '/': p1 "./" and n1 the whole path. ".." gives "../" and
// a blank name; a blank path gives two blanks.
void extract_path_name(std::string_view path, std::string& p1, std::string& n1);
// The text after the last '/' (the whole path when it has none).
void extract_name(std::string_view path, std::string& n1);
// True when the two paths name the same file or folder: the same one when both exist, else the same
// path once both are made absolute and normal (".", ".." and repeated separators gone; on Windows either
// slash). Paths are compared as paths, never as texts: "C:\Condor2/Landscapes\X" and
// "C:\Condor2\Landscapes/X" are one on Windows. A blank path is no file.
bool same_path(std::string_view a, std::string_view b);
// The parent folder of path without its trailing '/' (a trailing '/' of path itself is skipped):
// "/a/b/" and "/a/b" give "/a"; a path whose only '/' comes first is given back whole; none: blank.
void updir(std::string_view path, std::string& n1);

// The program folder: the folder of the running executable with its trailing '/', blank when the
// executable's path cannot be had.
void get_inst_path(std::string& instpath);

// Resolves a file name in place (console lines with the name and the program folder):
//  - "%INST%\rest" (also "%INST%/rest"): the program folder followed by rest; result 0;
//  - a name holding a separator ('/' or '\'): kept (a Windows-form path is turned into a Linux
//    path); result the 1-based position of its first separator;
//  - qcur true and a file of that name in the current folder: kept; result 1;
//  - otherwise: the program folder followed by the name; result 0.
// Names below the program folder are looked up without regard to case when the exact name is absent.
int32_t locate_file(std::string& fff, bool qcur);

// The inverse of the "%INST%\" form for the settings writer: a path that begins with the program
// folder cmndta000.app_path (byte for byte) becomes "%INST%\" and the rest with '\' separators; any
// other path, and every path when the program folder is blank, comes back unchanged.
std::string to_inst_form(std::string_view path);

// Deletes a file: 0 deleted, -1 no such file, a positive error number when it exists but cannot be
// opened for writing or deleted (a read-only file stays). Folders are never deleted. Console traces.
int32_t delete_file(std::string_view fnam);

// Proves that a file can be written in folder: 1 when a scratch file could be created, written and
// deleted there; otherwise an error box titled msg_tit says so (French when cmndta001.qfr) and the
// result is 0: the caller ends the program.
int32_t check_writable_folder(std::string_view folder, std::string_view msg_tit);

// ---- Where the program's own files live ---------------------------------------------------------------
//
// A portable copy (a folder the user unpacked and may write, such as build/app/) keeps everything as the
// program always did: settings, downloads and data files beside the program, logs and traces in the
// current folder. An installed copy puts the user's files where Linux expects them: settings in
// $XDG_CONFIG_HOME/rangeguard/ (settings/settings_paths.hpp), logs and traces in
// $XDG_STATE_HOME/rangeguard/, downloads (terrains in Maps/, web copies) in $XDG_DATA_HOME/rangeguard/;
// its data files come from share/rangeguard/ beside bin/. copy_kind decides which, for every caller.

enum class CopyKind { portable, installed };
// The kind of copy whose program stands in `folder` (with or without its trailing '/'): installed
// when the folder is named "bin" and share/rangeguard/ stands beside it (<prefix>/bin and
// <prefix>/share/rangeguard, whoever may write them: ~/.local, /usr run as root), or when this
// process may not write the folder; portable otherwise, and for a blank folder (the current folder).
CopyKind copy_kind(std::string_view folder);
// copy_kind of the program folder cmndta000.app_path (the executable's folder when it is blank).
CopyKind program_copy_kind();
// True when this process may write the program folder cmndta000.app_path (or the executable's
// folder when app_path is blank); a blank program folder counts as writable (the current folder).
bool program_folder_writable();
// The folder "rangeguard/" below the XDG base folder named by the environment variable `var`
// ($XDG_CONFIG_HOME, $XDG_STATE_HOME, $XDG_DATA_HOME), or below $HOME/`home_default` when the variable
// is unset or not an absolute path; created when missing. With its trailing '/'; "" when no such
// folder can be had.
std::string xdg_user_folder(const char* var, std::string_view home_default);
// The folder of the program's logs and traces (Rangeguard.log, Rangeguard_reach_times.txt, ASP.txt,
// Setup_Logfile.txt...): "" (the current folder) for a portable copy; $XDG_STATE_HOME/rangeguard/
// (~/.local/state/rangeguard/) for an installed one, "" when that cannot be had.
std::string state_folder();
// A log or trace file `name` in state_folder().
std::string state_file(std::string_view name);
// The folder that downloads go to (Maps/ of terrain downloads): the program folder for a portable copy;
// $XDG_DATA_HOME/rangeguard/ (~/.local/share/rangeguard/) for an installed one, the program folder when
// that cannot be had. With its trailing '/' (blank when the program folder is blank).
std::string downloads_folder();
// The installed data folder: share/rangeguard/ beside the program's bin/ folder ("<app_path>../share/
// rangeguard/", normalised), with its trailing '/'; "" when the program folder is blank.
std::string installed_data_folder();
// A data file the program reads from its own folder (the settings template, the colour table, the
// silhouette, the splash images, the manual): beside the program when it is there, else in
// installed_data_folder() when it is there, else beside the program (where the caller reports it
// missing).
std::string program_data_file(std::string_view name);
// The same for the program folder `folder` (with or without its trailing '/').
std::string program_data_file(std::string_view folder, std::string_view name);

// ---- Windows-form paths ------------------------------------------------------------------------------

// True when the path holds a backslash or begins with a drive letter ("C:").
bool is_windows_path(std::string_view path);
// A path as a Linux path: backslashes become '/', a drive letter "X:" maps into the Wine prefix
// (wine_prefix() of foundation/platform/registry.hpp: $WINEPREFIX, else ~/.wine)
// (its dosdevices/x: link followed, else drive_c for C:), and a path that does not exist with the
// exact case is looked up component by component without regard to case (see find_path_nocase).
// A trailing separator is kept. Linux paths only get the case lookup. On Windows: the path as it is.
std::string linux_path(std::string_view path);
// The path itself when it exists; otherwise each component that is missing is replaced by the one
// entry of its folder that matches it without regard to case (ASCII letters; a Latin-1 name also
// matches its UTF-8 spelling); from the first component with no match on, the rest is kept as given.
// On Windows, whose file systems open a name whatever its case, every component is named as its
// folder holds it (the entry of that exact name, else the one that matches without regard to case),
// the root and the separators kept as given: the name shown is the file's own.
std::string find_path_nocase(std::string_view path);

// ---- Names from outside input ------------------------------------------------------------------------

// True when a name taken from outside input (a landscape, a field, a flight) can be used as one
// file or folder name inside the folder meant for it: not blank, no '/' or '\', no "..", no NUL.
bool safe_file_name(std::string_view name);
// safe_file_name, with an error message (level 1) naming the refused name when it is not safe.
bool check_file_name(std::string_view name);
