/*
 * Saves the current settings, loads a setup picked in a dialog and opens the manual. Saving
 * settles on a file name and hands it to wr_local_ini. Loading reads and checks the chosen text
 * before it clears any shared list, then applies the settings, sets the field flags and calls the
 * refresh hook. That hook must be installed with set_read_conf_refresh before read_conf runs, or
 * the load ends without a refresh.
 */
#include "settings/setup_files.hpp"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>

#include "foundation/messages.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/platform/process.hpp"
#include "foundation/text.hpp"
#include "settings/read_local.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_paths.hpp"
#include "settings/write_local.hpp"
#include "shared/shared_state.hpp"

namespace {

// The static inside the function is built at first use, so the hook can be installed even during
// static initialization. An empty hook tests false in read_conf, where calling it would throw.
std::function<void(const SettingsRead&)>& refresh_hook() {
    static std::function<void(const SettingsRead&)> hook;
    return hook;
}

bool ends_with(std::string_view s, std::string_view end) {
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string program_name() {
    std::string name = trimmed(cmndta000.app_name);
    // Everything from "_Setup" on is dropped: "Rangeguard_Setup2" gives "Rangeguard". A name that
    // begins with "_Setup" becomes empty and takes the default below.
    const std::size_t setup = name.find("_Setup");
    if (setup != std::string::npos) name.erase(setup);
    return name.empty() ? std::string("Rangeguard") : name;
}

}  // namespace

// With an app_name of "Rangeguard_Setup" this is the Rangeguard.ini that settings_file_path tries
// first for a blank name.
std::string setup_file_default() { return settings_folder() + program_name() + ".ini"; }

std::string setup_file_name(std::string_view chosen) {
    std::string name = trimmed(chosen);
    // The comparison respects case: "club.INI" becomes "club.INI.ini".
    if (!ends_with(name, ".ini")) name += ".ini";
    return name;
}

void write_conf(int mode) {
    console_free("write_conf " + std::to_string(mode));
    std::string file;
    if (mode == 1) {
        std::string chosen;
        int len = 0;
        const std::string title =
            cmndta000.app_name + (cmndta001.qfr ? " : Fichier de configuration" : ": Configuration file");
        if (SaveFileName(chosen, title, cmndta000.app_path, "*.ini", "", len) == 0) return;
        std::string part;
        extract_name(trimmed(chosen), part);
        console_free(part);
        file = setup_file_name(chosen);
    } else {
        file = setup_file_default();
    }
    // wr_local_ini returns true on failure, hence the "T" traced below for a save that failed.
    const bool failed = wr_local_ini(file);
    if (!failed && !verdbg00.qdis_wrn) error_message_rgd(0, slash_safe(file) + " saved");
    console_free(file + " " + (failed ? "T" : "F"));
}

bool read_conf(const WebCopyChecks& checks) {
    std::string file;
    int len = 0;
    const std::string title =
        cmndta000.app_name + (cmndta001.qfr ? " : Charger la configuration)" : ": Load configuration");
    if (GetFileName(file, title, cmndta000.app_path, "*.ini", "", 0, len) == 0) return false;
    // A file that cannot be read, or that holds no setting, changes nothing: the box says why. The
    // text checked is the text read.
    SettingsText text;
    const int err = read_settings_text(file, text, FileUse::settings);
    // An empty reason is the go-ahead; the text is examined only when the read succeeded.
    const std::string why = err != 0 ? file_error_reason(err) : settings_text_problem(text);
    if (!why.empty()) {
        console_free("read_conf: " + file + ": " + why);
        int32_t st = s_error;
        std::string msg = load_setup_refused_text(file, why);
        error_message_rgd(st, loca_c.msg_tit, msg, cmndta001.qline);
        return false;
    }
    // The previous lists are lost from here on, so a refusal has to return before this point.
    loca00.nbcup = 0;
    rguard01.listfile.clear();
    const SettingsRead read = read_settings(file, text, 0, checks);
    // Keeps the loop within maxlnd entries whatever the stored count; the fields are numbered from
    // 1.
    const int32_t n = std::clamp(lz0000.nb_lnd, 0, maxlnd);
    for (int32_t i = 1; i <= n; ++i) {
        airport& a = lz0000.apt(i);
        // The class is clamped before it selects a flag: a dif of 7 uses flag 4, and -1 uses flag
        // 0.
        a.sel = lz0000.quse(std::clamp(a.dif, 0, 4));
    }
    if (refresh_hook()) refresh_hook()(read);
    return true;
}

std::string load_setup_refused_text(const std::string& file, const std::string& why) {
    // The reason goes through slash_safe like the path, since a system text can hold a slash, as
    // in "Input/output error".
    return cmndta001.qfr ? "Configuration non chargée :/" + slash_safe(file) + " : " + slash_safe(why) + "/Rien n'est changé."
                         : "Setup not loaded:/" + slash_safe(file) + ": " + slash_safe(why) + "/Nothing is changed.";
}

// Replaces the hook installed before; passing an empty function removes it.
void set_read_conf_refresh(std::function<void(const SettingsRead&)> refresh) { refresh_hook() = std::move(refresh); }

std::string manual_file() {
    const std::string name = std::string("Manual/") + (cmndta001.qfr ? "Rangeguard_FR.html" : "Rangeguard_EN.html");
    std::error_code ec;
    const std::string in_program = program_data_file(name);
    if (cmndta000.app_path.empty() || std::filesystem::is_regular_file(in_program, ec)) return in_program;
    if (std::filesystem::is_regular_file(name, ec)) return std::filesystem::absolute(name, ec).string();
    // Found in neither place: the program folder's path is returned, and display_manual names it
    // in its error.
    return in_program;
}

void display_manual() {
    const std::string file = manual_file();
    std::error_code ec;
    const bool fr = cmndta001.qfr;
    // manual_file can return a path where nothing exists, so the file is tested again before a
    // viewer is started.
    if (!std::filesystem::is_regular_file(file, ec)) {
        error_message_rgd(1, (fr ? "Manuel introuvable : " : "User manual not found: ") + slash_safe(file));
        return;
    }
    console_free("display_manual " + file);
    if (open_document(file) != 0)
        error_message_rgd(1, (fr ? "Impossible d'ouvrir le manuel " : "Could not open the user manual ") +
                                 slash_safe(file) + (fr ? " (xdg-open introuvable)" : " (xdg-open not found)"));
}
