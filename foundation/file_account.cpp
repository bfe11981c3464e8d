/*
 * Keeps the process's list of files in use, each noted with its identity, its use and the flight
 * it belongs to. Lookups go by identity rather than by path, so a file reached under another name
 * is still recognised. account_note adds entries, and account_write_clash and account_read_clash
 * search them through account_find, giving a phrase that names the conflict or an empty text. One
 * mutex guards all the shared state, and find_locked expects it to be held already.
 */
#include "foundation/file_account.hpp"
#include "foundation/platform/path_separators.hpp"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <mutex>

#include "foundation/platform/files.hpp"

namespace {

struct Words {
    const char* en;
    const char* fr;
    bool of_the_run;  // the phrase ends with "of the run" ("du contrôle")
};

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// FileUse added without its words. The two phrases of a use must agree on of_the_run, as the flag
// serves both languages.
Words words(FileUse use) {
    switch (use) {
    case FileUse::input: return {"a file the run reads", "un fichier que le contrôle lit", false};
    case FileUse::flight: return {"one of the flights to check", "l'un des vols à contrôler", false};
    case FileUse::settings: return {"the settings file", "le fichier de réglages", true};
    case FileUse::settings_template: return {"the settings template", "le modèle de fichier de réglages", true};
    case FileUse::terrain: return {"a terrain file", "un fichier de terrain", true};
    case FileUse::airports: return {"the airport file of a landscape", "le fichier des aérodromes d'un paysage", true};
    case FileUse::map_image: return {"a map image", "une image de carte", true};
    case FileUse::airspace: return {"the airspace file", "le fichier d'espace aérien", true};
    case FileUse::cup: return {"a CUP file", "un fichier CUP", true};
    case FileUse::landing_list: return {"the landing-area list", "la liste des aires d'atterrissage", true};
    case FileUse::polars: return {"the glider polar table", "la table des polaires", true};
    case FileUse::flight_plan: return {"a flight plan", "un plan de vol", true};
    case FileUse::wine_registry: return {"the Wine registry", "le registre de Wine", true};
    case FileUse::simulator_log: return {"the simulator's log", "le journal du simulateur", true};
    case FileUse::web_config: return {"the web configuration", "la configuration web", true};
    case FileUse::dialog_script: return {"the dialog script", "le script de dialogue", true};
    case FileUse::program_data: return {"a data file of the program", "un fichier de données du programme", false};
    case FileUse::web_copy: return {"a copy of a file from the web", "une copie d'un fichier du web", true};
    case FileUse::output: return {"a file the run writes", "un fichier que le contrôle écrit", false};
    case FileUse::report: return {"the report", "le rapport", true};
    case FileUse::log: return {"the log", "le journal", true};
    case FileUse::dialog_log: return {"the dialog log", "le journal des dialogues", true};
    case FileUse::summary: return {"the summary of a flight", "le résumé d'un vol", true};
    case FileUse::geojson: return {"the GeoJSON file of a flight", "le fichier GeoJSON d'un vol", true};
    case FileUse::settings_backup:
        return {"the settings file's backup", "la sauvegarde du fichier de réglages", true};
    case FileUse::debug_listing: return {"the debug listing of a flight", "le listage de débogage d'un vol", true};
    case FileUse::airspace_debug:
        return {"the airspace debug listing", "le listage de débogage de l'espace aérien", true};
    case FileUse::track_profile: return {"the track profile of a flight", "le profil de la trace d'un vol", true};
    case FileUse::reach_times: return {"the reach times file", "le fichier des temps de calcul", true};
    case FileUse::debug_trace: return {"a debug trace", "une trace de débogage", true};
    case FileUse::airspace_list: return {"the airspace list", "la liste des zones d'espace aérien", true};
    case FileUse::igc_written: return {"an IGC file written", "un fichier IGC écrit", true};
    case FileUse::altitude_check:
        return {"the altitude check of the landing fields", "le contrôle d'altitude des champs", true};
    }
    // Reached only by a value with no case above, which is then described as a general input.
    return {"a file the run reads", "un fichier que le contrôle lit", false};
}

// One entry of the account. A file may have several, one for each different use or flight.
struct Held {
    AccountNote note;
    std::string abs;  // a relative path made absolute ("": the path is absolute), to see that it still leads to the file
};

// The account itself: the one instance of the process.
struct Account {
    // Guards both containers below. It is not recursive, so a function that holds it must not call
    // account_find or another function that locks.
    std::mutex m;
    std::deque<Held> held;  // grows a block at a time, nothing copied as a run notes its outputs
    // Absolute folder paths already reported by account_first_visit, compared as text.
    std::vector<std::string> folders_visited;
};
Account the_account;

// Joins the current folder and the path without tidying the result: in /data, "out/a.txt" becomes
// "/data/out/a.txt", and a ".." inside stays. An empty or absolute path, or any path when the
// current folder cannot be read, comes back unchanged.
std::string absolute(const std::string& path) {
    if (path.empty() || is_absolute_path(path)) return path;
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    if (ec) return path;
    return with_trailing_separator(cwd) + path;
}

// The note still holds: its path leads to its file.
bool still_holds(const Held& h) {
    // The file system is asked afresh, since a file may have been removed or replaced since it was
    // noted. File numbers can be reused after a deletion, so a matching identity alone does not
    // prove that this is still the noted file.
    const std::optional<FileInfo> st = file_info(h.abs.empty() ? h.note.path : h.abs);
    return st && st->id == h.note.id;
}

// The notes of an identity, those that no longer hold dropped (the lock held).
std::vector<AccountNote> find_locked(FileId id) {
    std::vector<AccountNote> out;
    auto& v = the_account.held;
    // The iterator moves on only when nothing is erased, because erase already returns the next
    // element. Entries of other identities are skipped without asking the file system, so they may
    // stay in the list though their file is gone.
    for (auto it = v.begin(); it != v.end();) {
        if (it->note.id != id) {
            ++it;
            continue;
        }
        if (!still_holds(*it)) {
            it = v.erase(it);
            continue;
        }
        out.push_back(it->note);
        ++it;
    }
    return out;
}

std::string phrase_with_path(const AccountNote& n, bool fr) {
    return file_use_phrase(n.use, fr) + " (" + n.path + ")";
}

}  // namespace

// Depends on the order of the enumerators: those declared before output count as inputs, so a new
// one must be placed on the proper side.
bool file_use_is_input(FileUse use) { return use < FileUse::output; }

// Uses not listed give false, among them the outputs output, settings_backup and igc_written, so
// account_read_clash does not object to reading those. A new use counts as readable until it is
// added here.
bool file_use_never_read(FileUse use) {
    switch (use) {
    case FileUse::report:
    case FileUse::log:
    case FileUse::dialog_log:
    case FileUse::summary:
    case FileUse::geojson:
    case FileUse::debug_listing:
    case FileUse::airspace_debug:
    case FileUse::track_profile:
    case FileUse::reach_times:
    case FileUse::debug_trace:
    case FileUse::airspace_list:
    case FileUse::altitude_check: return true;
    default: return false;
    }
}

std::string file_use_phrase(FileUse use, bool fr) {
    const Words w = words(use);
    // Phrases without the flag stand as they are, since several already mention the run. With it,
    // airspace gives "the airspace file of the run".
    if (!w.of_the_run) return fr ? w.fr : w.en;
    return fr ? std::string(w.fr) + " du contrôle" : std::string(w.en) + " of the run";
}

std::string file_use_noun(FileUse use, bool fr) {
    const Words w = words(use);
    return fr ? w.fr : w.en;
}

void account_note(FileId id, const std::string& path, FileUse use, std::string_view flight) {
    std::lock_guard<std::mutex> lock(the_account.m);
    // A repeat of the same identity, use and flight adds nothing. The path is not compared, so a
    // file noted again under a second name keeps the path noted first.
    for (const Held& h : the_account.held)
        if (h.note.id == id && h.note.use == use && h.note.flight == flight) return;
    Held h;
    h.note.use = use;
    h.note.path = path;
    h.note.flight = std::string(flight);
    h.note.id = id;
    // Resolved now, while the relative path still has the meaning the caller gave it; a later
    // change of the current folder would otherwise make still_holds look elsewhere. note.path
    // keeps the caller's spelling for messages.
    if (path.empty() || !is_absolute_path(path)) h.abs = absolute(path);
    the_account.held.push_back(std::move(h));
}

// The identity is taken from the file on disk, so the file must exist by the time of the call; an
// empty path, or one file_info tells nothing of, leaves the account unchanged.
void account_note_path(const std::string& path, FileUse use, std::string_view flight) {
    const std::optional<FileInfo> st = path.empty() ? std::nullopt : file_info(path);
    if (!st) return;
    account_note(st->id, path, use, flight);
}

// Returns copies, which stay valid once the lock is released. A lookup can also shrink the
// account, as find_locked drops outdated entries of this identity.
std::vector<AccountNote> account_find(FileId id) {
    std::lock_guard<std::mutex> lock(the_account.m);
    return find_locked(id);
}

std::vector<AccountNote> account_find_path(const std::string& path) {
    const std::optional<FileInfo> st = path.empty() ? std::nullopt : file_info(path);
    if (!st) return {};
    return account_find(st->id);
}

// Removes every entry of the identity, whatever its use or flight and without looking at the disk.
// The others keep their order.
void account_forget(FileId id) {
    std::lock_guard<std::mutex> lock(the_account.m);
    auto& v = the_account.held;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Held& h) { return h.note.id == id; }),
            v.end());
}

// A copy of the whole account in the order noted. Unlike account_find it does not test the entries
// against the disk, so some may be outdated.
std::vector<AccountNote> account_notes() {
    std::lock_guard<std::mutex> lock(the_account.m);
    std::vector<AccountNote> out;
    for (const Held& h : the_account.held) out.push_back(h.note);
    return out;
}

// The visited folders go too, so account_first_visit gives true once more for each of them.
void account_clear() {
    std::lock_guard<std::mutex> lock(the_account.m);
    the_account.held.clear();
    the_account.folders_visited.clear();
}

// An empty result means no clash. Use and flight must both match for a rewrite to pass: the
// summary of one flight may replace itself, but not the summary of another. Of several clashes the
// one noted first is told.
std::string account_write_clash(FileId id, FileUse use, std::string_view flight, bool fr) {
    for (const AccountNote& n : account_find(id)) {
        if (n.use == use && n.flight == flight) continue;
        // A file read without saying what it is, written again without saying what it is: the same
        // part of the program keeping a scratch file of its own (a date stamp, an exchange file).
        if (n.use == FileUse::input && use == FileUse::output) continue;
        return phrase_with_path(n, fr);
    }
    return {};
}

// Only outputs marked by file_use_never_read clash with a read; inputs and the other outputs may
// be read again.
std::string account_read_clash(FileId id, bool fr) {
    for (const AccountNote& n : account_find(id))
        if (file_use_never_read(n.use)) return phrase_with_path(n, fr);
    return {};
}

// True once for each folder until account_clear. The search and the insertion happen under one
// lock, so of two threads asking about the same folder only one gets true. Two spellings of one
// folder count as two.
bool account_first_visit(const std::string& folder) {
    const std::string abs = absolute(folder);
    std::lock_guard<std::mutex> lock(the_account.m);
    auto& v = the_account.folders_visited;
    if (std::find(v.begin(), v.end(), abs) != v.end()) return false;
    v.push_back(abs);
    return true;
}
