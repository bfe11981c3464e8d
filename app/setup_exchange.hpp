// The exchange with the two setup programs (rangeguard-setup, rangeguard-map-setup), shared by
// set_prm and get_map_coord: the exchange file in a private folder, the run of the program found
// beside rangeguard, and the clean-up.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One exchange file: a fresh name (prefix, 20 random digits and upper-case letters, extension) in a
// folder made for this exchange alone (mode 0700, below the system's temporary folder), or in the
// program folder when no such folder can be made.
struct SetupExchange {
    std::string name;    // the bare name
    std::string folder;  // the private folder ("" when the program folder is used)
    std::string file;    // full path
};
SetupExchange make_setup_exchange(std::string_view prefix, std::string_view ext);

// The bare exchange name: prefix + 20 characters of random_char + ext.
std::string setup_exchange_name(std::string_view prefix, std::string_view ext);

// What the file holds and which file it is, to tell whether the setup program replaced it.
struct SetupFileStamp {
    bool exists = false;
    std::string bytes;
    unsigned long long inode = 0;
    long long mtime_ns = 0;
};
SetupFileStamp setup_file_stamp(const std::string& path);
// True when the file is gone or is not the file (or the text) it was.
bool setup_file_changed(const SetupFileStamp& before, const SetupFileStamp& after);

// What a setup program started by this one finds of the dialog settings: a dialog script answers the
// program that was started with it, never the editor it starts (the editor would play the script
// from its first line). When this run's dialogs are scripted, nobody is there to answer the editor:
// it gets no script and no dialogs ("none": it ends without a change, never waiting).
std::vector<std::pair<std::string, std::string>> child_dialog_environment();

// Runs program (a bare name, taken from the program folder) with "-keep", "-FR" or "-EN" and
// "-F:" + file, the dialog environment above and `env` added to its environment, and waits.
// cmd_status 0 when it ran, 1 when it could not be run; `launch` says why not: the program is not
// beside rangeguard (missing), or it is there but could not be started (not executable, or the exit
// status 126 or 127). exit_code: the program's exit code; an end by a signal gives minus the signal
// number. The argument vector goes to the log and the console.
enum class SetupLaunch { ran, missing, not_runnable };
struct SetupRun {
    int cmd_status = 1;
    int exit_code = -1;
    SetupLaunch launch = SetupLaunch::missing;
    std::string program;  // the program's full path
};

// The message of a setup program that did not run ("" when it ran): which editor (the settings
// editor, or the map-area editor), its path and why, in the language of the messages.
std::string setup_not_run_text(const SetupRun& run, bool settings_editor);
SetupRun run_setup_program(std::string_view program, const std::string& file,
                           const std::vector<std::pair<std::string, std::string>>& env = {});

// Deletes the exchange file, its backups (the same name followed by ".bak", ".bak_2", ...), and the
// private folder.
void remove_setup_exchange(const SetupExchange& x);
