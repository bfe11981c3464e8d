#include "app/batch_report_choice.hpp"
#include "foundation/platform/path_separators.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "airspace/airspace.hpp"
#include "app/batch_names.hpp"
#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "app/rg_batch.hpp"
#include "check/check_local.hpp"
#include "check/check_reports.hpp"
#include "foundation/file_account.hpp"
#include "foundation/file_read.hpp"
#include "foundation/log_loss.hpp"
#include "foundation/logfile.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "foundation/threads.hpp"
#include "reach/get_lz.hpp"
#include "reach/reachable.hpp"
#include "settings/settings_paths.hpp"
#include "settings/update_webfile.hpp"
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"
#include "terrain/geogra.hpp"

namespace {

// An output the run is to write, under its first name: what it is, and the flight it is of ("": the
// run's own).
struct PlannedFile {
    std::string path;
    FileUse use;
    std::string of;
};

// The outputs the run is to write besides its report: the settings file's backup, the debug listings
// of the airspace and the reach times (-d), the airspace list (-list), and each flight's outputs.
// The files the run reads are in its account (foundation/file_account.hpp), noted as they are opened.
std::vector<PlannedFile> planned_outputs(const std::string& settings_file, const std::vector<std::string>& flights) {
    std::vector<PlannedFile> v;
    const std::string ini = trimmed(settings_file);
    if (!ini.empty()) v.push_back({ini + ".bak", FileUse::settings_backup, {}});
    if (verdbg00.qdbg_l_0) {
        v.push_back({state_file(kAirspaceDebugFile), FileUse::airspace_debug, {}});
        v.push_back({state_file(reach_timing_file), FileUse::reach_times, {}});
    }
    const std::string asp = trimmed(as000c.aspfile);
    if (as0003.qexpas && !asp.empty())
        v.push_back({as_list_file_name(is_windows_path(asp) ? linux_path(asp) : asp), FileUse::airspace_list, {}});
    const CheckSettings set = check_settings_in_force();
    const std::vector<NamesInRun> names = names_in_run(flights);
    for (std::size_t k = 0; k < flights.size(); ++k)
        for (const PlannedOutput& p : flight_outputs(flights[k], names[k], set)) v.push_back({p.path, p.use, flights[k]});
    return v;
}

}  // namespace

// The files the settings name that the run opens only once a flight loads (the landing fields, the
// airspace, the terrain, the landing-area list): entered in the run's account now, as what they are,
// so that the report is refused for each of them as for every file the run has read already.
void note_named_inputs() {
    for (int i = 1; i <= std::min(loca00.nbcup, maxcup); ++i) account_note_path(trimmed(rguard01.cupfile(i)), FileUse::cup);
    const std::string asp = trimmed(as000c.aspfile);
    account_note_path(is_windows_path(asp) ? linux_path(asp) : asp, FileUse::airspace);
    account_note_path(trimmed(rguard01.trnf_00), FileUse::terrain);
    account_note_path(trimmed(rguard01.listfile), FileUse::landing_list);
    // A landscape's files go together: beside a terrain the run names or has read (L/L.trn), the
    // landscape's airport file and map image (L/L.apt, L/L.bmp), which a flight over it reads.
    std::vector<std::string> terrains{trimmed(rguard01.trnf_00)};
    for (const AccountNote& n : account_notes())
        if (n.use == FileUse::terrain) terrains.push_back(n.path);
    for (const std::string& t : terrains) {
        if (t.size() <= 4 || !case_blind_compare(std::string_view(t).substr(t.size() - 4), ".trn")) continue;
        const std::string stem = t.substr(0, t.size() - 4);
        account_note_path(find_path_nocase(stem + ".apt"), FileUse::airports);
        account_note_path(find_path_nocase(stem + ".bmp"), FileUse::map_image);
    }
}

namespace {

// The folder of a path ("." for a bare name).
std::string folder_of(const std::string& path) { return std::string(path_parent(path)); }

// Whether `path` is the file of identity (dev, ino) held at `held`. A file that does not exist yet
// (an output the run is still to write) is the same when it would be made in the same folder under
// the same name.
bool same_file(FileId id, const std::string& held, const std::string& path) {
    if (const std::optional<FileInfo> st = file_info(path)) return st->id == id;
    if (base_name(path) != base_name(held)) return false;
    const std::optional<FileInfo> hd = file_info(folder_of(held));
    const std::optional<FileInfo> pd = hd ? file_info(folder_of(path)) : std::nullopt;
    return pd && hd->id == pd->id;
}

// The refusal of the report `report`: what the file is (a phrase of file_use_phrase) and which.
std::string refusal(const std::string& report, FileUse use, const std::string& which) {
    const bool fr = cmndta001.qfr;
    return fr ? "Le rapport " + slash_safe(report) + " est " + file_use_phrase(use, true) + " (" + slash_safe(which) +
                    ") : choisir un autre nom"
              : "The report " + slash_safe(report) + " is " + file_use_phrase(use, false) + " (" + slash_safe(which) +
                    "): choose another name";
}

// Why the report held at `report` cannot be the run's report ("" when it can): it is a file the run
// has read or written (its account), one of its flights, or one of the outputs it is to write, the
// same file through any path. Writing the report there would destroy that file, or the run's own
// writing would destroy the report.
std::string report_clash(const ReportFile& held, const std::string& report, const std::vector<std::string>& flights,
                         const std::vector<PlannedFile>& outputs) {
    const std::optional<FileId> held_id = held.identity();
    if (!held_id) return {};
    const FileId id = *held_id;
    for (const AccountNote& n : account_find(id)) return refusal(report, n.use, n.path);
    for (const std::string& f : flights) {
        const std::string loaded = flight_as_loaded(f);
        if (same_file(id, report, loaded.empty() ? f : loaded)) return refusal(report, FileUse::flight, f);
    }
    for (const PlannedFile& p : outputs)
        if (same_file(id, report, p.path)) return refusal(report, p.use, p.of.empty() ? p.path : p.of);
    return {};
}

// A symbolic link named as the report is replaced by the report, its target left as it is; but a link
// that leads to a file the run reads (a CUP file the settings name through a link, a flight) is that
// file's name for the run: refused as the file itself, before anything is touched.
std::string link_clash(const std::string& report, const std::vector<std::string>& flights) {
    const std::optional<FileInfo> ls = link_info(report);
    if (!ls || ls->kind != FileKind::link) return {};
    const std::optional<FileInfo> st = file_info(report);
    if (!st) return {};
    for (const AccountNote& n : account_find(st->id))
        return refusal(report, n.use, n.path);
    for (const std::string& f : flights) {
        const std::string loaded = flight_as_loaded(f);
        const std::optional<FileInfo> fs = file_info(loaded.empty() ? f : loaded);
        if (fs && fs->id == st->id) return refusal(report, FileUse::flight, f);
    }
    return {};
}

// The name the report takes when the file chosen is no report: the name without ".csv", then "_2",
// "_3", ..., then ".csv" (report.csv: report_2.csv; RGDemo.trn: RGDemo.trn_2.csv), so that it is
// never taken for a file of another kind.
std::string numbered_name(const std::string& path, int n) {
    const bool csv = path.size() > 4 && case_blind_compare(std::string_view(path).substr(path.size() - 4), ".csv");
    return (csv ? path.substr(0, path.size() - 4) : path) + "_" + std::to_string(n) + ".csv";
}

// The report held at `chosen` is another file: the report takes the first numbered name that is
// nothing or an earlier report, and that the run may write; "" (nothing held) when none is.
std::string another_report_name(ReportFile& report, const std::string& chosen, const std::vector<std::string>& flights,
                                const std::vector<PlannedFile>& outputs) {
    for (int n = 2; n <= 99; ++n) {
        report.release();
        const std::string name = numbered_name(chosen, n);
        std::string why;
        if (report.hold(name, why) != 0) continue;
        if (report.holds_another_file() || !report_clash(report, name, flights, outputs).empty()) continue;
        return name;
    }
    report.release();
    return {};
}

// The flights picked in the multiple-selection dialog, asked for once more after a cancel (none:
// both cancelled).
std::vector<std::string> pick_flights() {
    const bool fr = cmndta001.qfr;
    const std::string open_title =
        fr ? "Rangeguard : Ouvrir un ou plusieurs enregistrement(s) de vol" : "Rangeguard : Open flight track(s)";
    std::vector<std::string> flights;
    for (int attempt = 1; attempt <= 2 && flights.empty(); ++attempt) {
        const std::string way_out = attempt == 1 ? (fr ? " - Annuler deux fois termine le contrôle"
                                                       : " - Cancel twice ends the run")
                                                 : (fr ? " - Annuler encore termine le contrôle"
                                                       : " - Cancel again ends the run");
        std::string list;
        int len = 0;
        if (GetFileName(list, open_title + way_out, "", "*.ftr,*.igc", "", 1, len) == 1) flights = split_selection(list);
    }
    if (flights.empty()) log_message_f(fr ? "Aucun vol choisi" : "No flight chosen");
    return flights;
}

}  // namespace

ReportChoice choose_report(ReportFile& report, const std::vector<std::string>& files, const std::string& settings_file) {
    const bool fr = cmndta001.qfr;
    const std::time_t now = std::time(nullptr);
    const std::tm lt = local_time(now);
    std::string proposed =
        report_name(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
    const std::string title = fr ? "Rangeguard : enregistrer le rapport" : "Rangeguard : save report";
    bool open_failed = false;
    std::vector<std::string> flights = files;
    bool flights_asked = !files.empty();
    for (;;) {
        std::string file;
        std::string chosen;
        const DialogAnswer answer = save_file_answer(title, proposed, "*.csv", "");
        if (answer.given) {
            file = answer.text;
            remove_trail_0(file);
            chosen = trimmed(file);
        }
        if (chosen.empty()) {
            if (!open_failed && answer.unanswered) {
                // The dialog script has no answer for the report: as when there is no script at all.
                const std::string script = std::getenv("RANGEGUARD_DIALOG_SCRIPT") ? std::getenv("RANGEGUARD_DIALOG_SCRIPT") : "";
                const std::string text =
                    fr ? "le nom du rapport n'est pas donné : le script de dialogue RANGEGUARD_DIALOG_SCRIPT=" + script +
                             " n'a pas de réponse pour lui, il faut une ligne \"save RAPPORT.csv\" ; aucun vol n'est "
                             "contrôlé"
                       : "the report's name is not given: the dialog script RANGEGUARD_DIALOG_SCRIPT=" + script +
                             " has no answer for it, it needs a line \"save REPORT.csv\"; no flight is checked";
                log_message_f("\"" + text + "\"");
                std::fprintf(stderr, "Rangeguard: error: %s\n", to_terminal_text(text).c_str());
                return ReportChoice{kBatchReportNotWritten, {}, {}};
            }
            if (!open_failed) return ReportChoice{kBatchDone, {}, {}};
            error_message_rgd(s_error, fr ? "Aucun rapport n'a été écrit" : "No report was written");
            return ReportChoice{kBatchReportNotWritten, {}, {}};
        }
        std::string why;
        std::string msg = link_clash(chosen, flights);  // nothing is held when the name leads to an input
        const bool held = msg.empty() && report.hold(chosen, why) == 0;
        if (msg.empty() && !held) {
            msg = fr ? "Le fichier " + slash_safe(chosen) + " ne peut pas être ouvert (" + slash_safe(why) + ")"
                     : "File " + slash_safe(chosen) + ": error opening (" + slash_safe(why) + ")";
        } else if (held) {
            msg = report_clash(report, chosen, flights, planned_outputs(settings_file, flights));
            if (msg.empty() && !flights_asked) {
                flights_asked = true;
                flights = pick_flights();
                msg = report_clash(report, chosen, flights, planned_outputs(settings_file, flights));
            }
            if (msg.empty() && report.holds_another_file()) {
                if (!another_report_name(report, chosen, flights, planned_outputs(settings_file, flights)).empty()) {
                    return ReportChoice{std::nullopt, std::move(flights), chosen};
                }
                msg = fr ? "Le fichier " + slash_safe(chosen) + " n'est pas un rapport : il est gardé ; choisir un autre nom"
                         : "The file " + slash_safe(chosen) + " is no report: it is kept; choose another name";
            }
            if (msg.empty()) return ReportChoice{std::nullopt, std::move(flights), {}};
            report.release();
        }
        log_message_f("{E}" + msg);
        std::fprintf(stderr, "Rangeguard: error: %s\n", to_terminal_text(message_on_one_line(msg)).c_str());
        int32_t st = s_error;
        error_message_tit(st, "Rangeguard", msg, false);
        proposed = chosen;
        open_failed = true;
    }
}
