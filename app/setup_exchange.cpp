/*
 * Carries one exchange with a setup program, from a fresh file path to clean-up. The caller makes
 * the exchange, writes the file, stamps it, runs the program, then stamps it again to learn
 * whether there is anything to read back. The removal must come last, on failed runs too, since
 * nothing here cleans up by itself. The program folder and the message language come from shared
 * state, so both must be set before a run.
 */
#include "app/setup_exchange.hpp"
#include "foundation/platform/path_separators.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/atomic_write.hpp"
#include "foundation/file_read.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/process.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

namespace {

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// Only the first character of each draw is kept, so the random part never exceeds 20 characters.
std::string setup_exchange_name(std::string_view prefix, std::string_view ext) {
    std::string name(prefix);
    for (int i = 0; i < 20; ++i) {
        std::string c;
        random_char(c);
        name += c.substr(0, 1);
    }
    name += ext;
    return name;
}

// Chooses the path only; the caller creates the file. The error-code overload keeps a missing
// temporary folder from throwing: the folder then stays empty and the path falls back to the
// program folder. app_path is joined without a separator there, so it must already end with one.
SetupExchange make_setup_exchange(std::string_view prefix, std::string_view ext) {
    SetupExchange x;
    x.name = setup_exchange_name(prefix, ext);
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (!ec) {
        x.folder = make_private_folder((tmp / "rangeguard-setup-").string());
    }
    x.file = x.folder.empty() ? cmndta000.app_path + x.name : join_path(x.folder, x.name);
    console_free(x.file);
    return x;
}

SetupFileStamp setup_file_stamp(const std::string& path) {
    SetupFileStamp s;
    const std::optional<FileInfo> st = file_info(path);
    if (!st) return s;
    s.exists = true;
    s.inode = st->id.number;
    s.mtime_ns = static_cast<long long>(st->mtime_ns());
    std::string why;
    // The read's result is ignored: if it fails, the inode and time set above can still reveal a
    // replacement.
    read_regular_file(path, s.bytes, kMaxTextFileBytes, why);
    return s;
}

bool setup_file_changed(const SetupFileStamp& before, const SetupFileStamp& after) {
    if (!after.exists) return false;  // nothing to read back
    // Saving identical text still counts as a change when the inode or the time differs.
    return before.bytes != after.bytes || before.inode != after.inode || before.mtime_ns != after.mtime_ns;
}

std::vector<std::pair<std::string, std::string>> child_dialog_environment() {
    const char* script = std::getenv("RANGEGUARD_DIALOG_SCRIPT");
    const char* forced = std::getenv("RANGEGUARD_DIALOGS");
    // An empty script variable counts as unset, while the word "script" is matched in any letter
    // case.
    const bool scripted = (script && *script) || (forced && lower_ascii(forced) == "script");
    if (!scripted) return {};
    return {{"RANGEGUARD_DIALOG_SCRIPT", ""}, {"RANGEGUARD_DIALOGS", "none"}};
}

SetupRun run_setup_program(std::string_view program, const std::string& file,
                           const std::vector<std::pair<std::string, std::string>>& env) {
    SetupRun r;
    const std::string path = cmndta000.app_path + std::string(program);
    ProcessRequest req;
    req.argv = {path, "-keep", cmndta001.qfr ? "-FR" : "-EN", "-F:" + file};
    req.env = child_dialog_environment();
    // The caller's pairs are appended after the dialog settings.
    req.env.insert(req.env.end(), env.begin(), env.end());
    // Without a display the editors ask on the terminal we were started from, if any.
    req.stdin_null = false;
    // This joined line is only for the log and console; run_process gets the arguments as separate
    // strings.
    std::string line;
    for (const std::string& a : req.argv) line += (line.empty() ? "" : " ") + a;
    log_message_f("\"" + line + "\"");
    console_free(line);
    r.program = path;
    std::error_code ec;
    // Returning here leaves the defaults of SetupRun: missing, cmd_status 1, exit_code -1.
    if (cmndta000.app_path.empty() || !fs::exists(path, ec)) {
        log_message_f("\"" + path + " is missing\"");
        console_free("CMD -1 1");
        return r;
    }
    // Set ahead of the checks, so that a failed permission test and a failed start both report it;
    // only a real run replaces it.
    r.launch = SetupLaunch::not_runnable;
    if (!file_runnable(path)) {
        log_message_f("\"" + path + " cannot be run\"");
        console_free("CMD -1 1");
        return r;
    }
    const ProcessResult res = run_process(req);
    if (!res.started || res.exit_status == 126 || res.exit_status == 127) {
        r.cmd_status = 1;
        r.exit_code = res.exit_status;
        log_message_f("\"" + path + " cannot be run\"");
    } else {
        r.cmd_status = 0;
        r.launch = SetupLaunch::ran;
        // The runner gives 128 + the signal number for a program ended by a signal.
        r.exit_code = res.exit_status >= 128 ? -(res.exit_status - 128) : res.exit_status;
    }
    console_free("CMD " + std::to_string(r.exit_code) + " " + std::to_string(r.cmd_status));
    return r;
}

std::string setup_not_run_text(const SetupRun& run, bool settings_editor) {
    if (run.launch == SetupLaunch::ran) return {};
    const bool fr = cmndta001.qfr;
    const bool missing = run.launch == SetupLaunch::missing;
    const std::string who = settings_editor ? (fr ? "L'éditeur de réglages" : "The settings editor")
                                            : (fr ? "L'éditeur de zone" : "The map-area editor");
    const std::string why = fr ? (missing ? " est introuvable :/" : " ne peut pas être lancé :/")
                               : (missing ? " is missing:/" : " cannot be run:/");
    const std::string after = settings_editor ? (fr ? "/Rien n'est changé." : "/Nothing is changed.")
                                              : (fr ? "/Rien n'est téléchargé." : "/Nothing is downloaded.");
    // The path goes through slash_safe because the message uses slashes of its own between its
    // parts.
    return who + why + slash_safe(run.program.empty() ? std::string("?") : run.program) + after;
}

void remove_setup_exchange(const SetupExchange& x) {
    const int32_t a = delete_file(x.file);
    // The editor's backups of the exchange file (a name the program made): ".bak", ".bak_2", ...
    int32_t b = delete_file(backup_name(x.file, 1));
    // All numbers up to 99 are tried, so a gap in the series does not stop the search.
    // symlink_status does not follow links, so a dangling one is found too.
    for (int n = 2; n <= 99; ++n) {
        std::error_code gone;
        if (fs::exists(fs::symlink_status(backup_name(x.file, n), gone))) (void)delete_file(backup_name(x.file, n));
    }
    console_free("DELETE " + std::to_string(a) + " " + std::to_string(b));
    // Without a private folder, the deletions above are the whole clean-up.
    if (!x.folder.empty()) {
        std::error_code ec;
        fs::remove_all(x.folder, ec);
    }
}
