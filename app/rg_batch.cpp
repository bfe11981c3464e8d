#include "app/rg_batch.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include <sys/stat.h>

#include "foundation/map_hooks.hpp"
#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "check/check_local.hpp"
#include "check/check_reports.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/text.hpp"
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"

namespace {

// The map-window hooks of a batch run, installed for the run: no window, but the flight's terrain is
// logged and its airspace read for the check.
class BatchMapHooks : public MapHooks {
public:
    // Read for each flight (its load asks once). A file that gives no zone leaves the checking switch
    // as it is, so that every report line keeps the header's columns: the check then finds no zone.
    AirspaceRead load_airspace() override {
        const AsReadInfo info = read_flight_airspace();
        if (info.result != 1)
            log_message_f(cmndta001.qfr ? "Aucune zone d'espace aérien lue : vol contrôlé sans espace aérien"
                                        : "No airspace zone read: the flight is checked without airspace");
        return info.read;
    }
    void UpdMap(std::string_view map, std::string_view trn, int ni, int nj, float, float) override {
        log_message_f("\"Terrain " + std::string(trn) + " (" + std::to_string(ni) + " x " + std::to_string(nj) +
                      " cells)" + (map.empty() ? std::string() : ", map image " + std::string(map)) + "\"");
    }
};

// One flight of the run: its name and what became of it.
struct BatchFlight {
    std::string name;
    LoadResult load;
    std::vector<std::string> lacking;  // checked, but its answer is not whole: what is missing
};

// What a checked flight's answer lacks: its airspace, when the file could not be read, and each
// output asked for that could not be written.
std::vector<std::string> flight_warnings(const CheckOutcome& o) {
    const bool fr = cmndta001.qfr;
    std::vector<std::string> w;
    if (o.airspace_unread.failed)
        w.push_back((fr ? "espace aérien non contrôlé : " : "airspace not checked: ") + o.airspace_unread.file +
                    (fr ? " : " : ": ") + o.airspace_unread.reason);
    for (const std::string& f : o.not_written) w.push_back((fr ? "non écrit : " : "not written: ") + f);
    return w;
}

// The flight file a name given to the run loads (a name without an extension is a track: ".ftr"
// appended); "" for a name the load refuses.
std::string flight_as_loaded(const std::string& name) {
    std::string file = name, ext;
    return flight_file_kind(file, ext) ? file : std::string();
}

// The outputs the check writes for the flight (summary, GeoJSON file), when they are asked for.
std::vector<std::string> flight_outputs(const std::string& flight) {
    std::vector<std::string> out;
    if (flight.empty()) return out;
    if (rguard00.qwrsum) out.push_back(summary_file_name(flight));
    if (rguard00.qgeojson) out.push_back(geojson_file_name(flight));
    return out;
}

// The file name without its folder.
std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A checked flight whose outputs do not have the plain names (another flight file has its name
// but for the extension): said, its answer being whole.
void note_output_names(const std::string& name, LoadResult& r) {
    const bool fr = cmndta001.qfr;
    const std::string flight = flight_as_loaded(name);
    const std::vector<std::string> outputs = flight_outputs(flight);
    if (outputs.empty()) return;
    const OutputNames n = output_names(flight);
    if (n.sibling.empty()) return;
    std::string list;
    for (const std::string& o : outputs) list += (list.empty() ? "" : ", ") + base_name(o);
    r.warnings.push_back(fr ? "fichiers nommés d'après le nom entier du vol (" + list + "), " + base_name(n.sibling) +
                                  " ayant le même nom à l'extension près"
                            : "outputs named after the flight's whole file name (" + list + "), " +
                                  base_name(n.sibling) + " having the same name but for its extension");
}

// A flight that was not checked, named in the log with its reason.
void log_not_checked(int counter, const BatchFlight& f) {
    const bool fr = cmndta001.qfr;
    log_message_f("\"" + std::string(fr ? "Vol " : "Flight ") + std::to_string(counter) +
                  (fr ? " non contrôlé : " : " not checked: ") + f.name + " (" + f.load.reason + ")\"");
}

// The progress line of a flight on standard output (a batch run's only one per flight): its number
// of the total, its name, and its verdict or why it was not checked.
void progress_line(int counter, std::size_t total, const BatchFlight& f) {
    const bool fr = cmndta001.qfr;
    std::string verdict;
    if (f.load.status == LoadStatus::checked) {
        verdict = end_of_check_message(f.load.outcome);
        const std::size_t sep = verdict.find(" : ");
        if (sep != std::string::npos) verdict.erase(0, sep + 3);
        if (!f.lacking.empty())
            verdict += fr ? " - réponse incomplète : voir la fin du rapport" : " - answer not whole: see the report's trailer";
    } else {
        verdict = (fr ? "non contrôlé : " : "not checked: ") + f.load.reason;
    }
    const std::string line = to_terminal_text(std::to_string(counter) + "/" + std::to_string(total) + " " + f.name +
                                              (fr ? " : " : ": ") + verdict) +
                             "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// Loads and checks one flight and writes its report line; a flight that is not checked is named in
// the log with its reason.
BatchFlight one_flight(ReportFile& report, LoadMemory& kept, int counter, const std::string& name,
                        const SettingsWind& settings_wind) {
    const bool fr = cmndta001.qfr;
    const std::string stars(45, '*');
    console_line(stars);
    console_line(std::to_string(counter) + " " + name);
    console_line(stars);
    FlightDisplay scratch;
    BatchFlight f{name, open_file(name, scratch, kept, settings_wind), {}};
    LoadResult& r = f.load;
    if (r.status != LoadStatus::checked && r.question_unanswered) {
        r.reason = error_message_rgd_told(
            s_error, fr ? slash_safe(name) + "/Une question du chargement est restée sans réponse :/ce vol est ignoré"
                        : slash_safe(name) + "/A question of the load had no answer:/this flight is skipped");
    }
    if (r.status == LoadStatus::checked && !report.write_line(batch_report_line(r.outcome, r.flight))) {
        r.status = LoadStatus::line_not_written;
        r.reason = (fr ? "contrôlé, mais sa ligne n'a pas pu être écrite dans le rapport : "
                       : "checked, but its line could not be written to the report: ") +
                   report.why();
    }
    if (r.status == LoadStatus::checked) {
        f.lacking = r.lacking;
        const std::vector<std::string> from_check = flight_warnings(r.outcome);
        f.lacking.insert(f.lacking.end(), from_check.begin(), from_check.end());
        for (const std::string& w : f.lacking)
            log_message_f("{W}" + std::string(fr ? "Vol " : "Flight ") + std::to_string(counter) + " (" +
                          slash_safe(name) + (fr ? ") : " : "): ") + slash_safe(w));
        note_output_names(name, r);
        return f;
    }
    if (r.reason.empty()) r.reason = fr ? "pas chargé (voir le journal)" : "not loaded (see the log)";
    log_not_checked(counter, f);
    return f;
}

// A file the run reads or writes, and what it is to the run.
struct RunFile {
    std::string path;
    const char* what_en;
    const char* what_fr;
    std::string of;       // the flight it belongs to ("": the run's own)
    bool flight = false;  // one of the flights
};

// The files a run reads and writes besides its flights: the settings file, the landing-field,
// airspace, terrain and landing-area list files of the settings, the log and the dialog log.
std::vector<RunFile> run_files(const std::string& settings_file) {
    std::vector<RunFile> v;
    auto add = [&](const std::string& path, const char* en, const char* fr) {
        const std::string p = trimmed(path);
        if (!p.empty()) v.push_back({p, en, fr, {}, false});
    };
    add(settings_file, "the settings file", "le fichier de réglages");
    if (!trimmed(settings_file).empty())
        add(trimmed(settings_file) + ".bak", "the settings file's backup", "la sauvegarde du fichier de réglages");
    for (int i = 1; i <= std::min(loca00.nbcup, maxcup); ++i) add(rguard01.cupfile(i), "a CUP file", "un fichier CUP");
    add(as000c.aspfile, "the airspace file", "le fichier d'espace aérien");
    add(rguard01.trnf_00, "the terrain file", "le fichier de terrain");
    add(rguard01.listfile, "the landing-area list", "la liste des aires d'atterrissage");
    add(log_file_name(), "the log", "le journal");
    if (const char* d = std::getenv("RANGEGUARD_DIALOG_LOG")) add(d, "the dialog log", "le journal des dialogues");
    return v;
}

// The flights and the outputs the check writes for each.
std::vector<RunFile> flight_files(const std::vector<std::string>& flights) {
    std::vector<RunFile> v;
    for (const std::string& f : flights) {
        v.push_back({f, "", "", {}, true});
        const std::string loaded = flight_as_loaded(f);
        if (rguard00.qwrsum && !loaded.empty())
            v.push_back({summary_file_name(loaded), "the summary of a flight", "le résumé d'un vol", f, false});
        if (rguard00.qgeojson && !loaded.empty())
            v.push_back({geojson_file_name(loaded), "the GeoJSON file of a flight", "le fichier GeoJSON d'un vol", f, false});
    }
    return v;
}

// The folder of a path ("." for a bare name).
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether `path` is the existing file `held`, through any path. A file that does not exist yet (an
// output the run is still to write) is the same when it would be made in the same folder under the
// same name.
bool same_file(const std::string& held, const std::string& path) {
    struct stat h {};
    if (::stat(held.c_str(), &h) != 0) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return st.st_dev == h.st_dev && st.st_ino == h.st_ino;
    if (base_name(path) != base_name(held)) return false;
    struct stat hd {}, pd {};
    return ::stat(folder_of(held).c_str(), &hd) == 0 && ::stat(folder_of(path).c_str(), &pd) == 0 &&
           hd.st_dev == pd.st_dev && hd.st_ino == pd.st_ino;
}

// Why the report held at `report` cannot be the run's report ("" when it can): it is one of the
// files the run reads or writes, the same file through any path. Writing the report there would
// destroy that file, or the run's own writing would destroy the report.
std::string report_clash(const std::string& report, const std::vector<RunFile>& files) {
    const bool fr = cmndta001.qfr;
    for (const RunFile& f : files) {
        if (!same_file(report, f.path)) continue;
        const std::string which = slash_safe(f.of.empty() ? f.path : f.of);
        if (f.flight)
            return fr ? "Le rapport " + slash_safe(report) + " est l'un des vols à contrôler (" + which +
                            ") : choisir un autre nom"
                      : "The report " + slash_safe(report) + " is one of the flights to check (" + which +
                            "): choose another name";
        return fr ? "Le rapport " + slash_safe(report) + " est " + f.what_fr + " du contrôle (" + which +
                        ") : choisir un autre nom"
                  : "The report " + slash_safe(report) + " is " + f.what_en + " of the run (" + which +
                        "): choose another name";
    }
    return {};
}

// Tells that the report could not be written: an error naming the report and the reason.
void report_failure(const ReportFile& report) {
    error_message_rgd(s_error, (cmndta001.qfr ? "Le rapport " + slash_safe(report.path()) + " n'a pas pu être écrit : "
                                              : "The report " + slash_safe(report.path()) + " could not be written: ") +
                                   slash_safe(report.why()));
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

// Why the flights left were not checked when the memory ran out.
std::string memory_reason() {
    return cmndta001.qfr ? "la mémoire a manqué : le contrôle s'est arrêté" : "the memory ran out: the run stopped";
}

}  // namespace

std::string report_name(int year, int month, int day, int hour, int minute, int second) {
    char b[64];
    std::snprintf(b, sizeof b, "RangeguardReport_%04d_%02d_%02d_%02d_%02d_%02d.csv", year, month, day, hour, minute,
                  second);
    return b;
}

std::string report_header() {
    const bool fr = cmndta001.qfr;
    std::string h = fr ? "CN;Fichier;Date;% h. loc.;temps (s) h.l.;temps h.l.;temps de vol;dHmanq. moy;dHmanq. max;"
                         "Planeur;F;DH Arr.;DH Sol"
                       : "CN,File,Date,% out of gl. range,time (s) out,time out,flight time,dHmiss. ave,dHmiss. max,"
                         "Glider,L/D,DH Arr.,DH Gnd";
    if (loca00.sfty_f > 0.0f) {
        const std::string nu = std::to_string(nint(loca00.sfty_f * units.fcvalt)) + trimmed(unitc.cunitalt);
        const std::string u = trimmed(unitc.cunitalt);
        if (fr)
            h += "; % < " + nu + " AGL; temps (s) < " + nu + " AGL; temps < " + nu + " AGL;min AGL(" + u + ")";
        else
            h += ", % < " + nu + " AGL, time (s) < " + nu + " AGL, time < " + nu + " AGL,min AGL(" + u + ")";
    }
    if (as0003.qcheckas)
        h += fr ? "; % en E.A. ; temps (s) en E.A.; temps en E.A." : ", % in A.S. , time (s) in A.S., time in A.S.";
    while (!h.empty() && h.back() == ' ') h.pop_back();
    return h;
}

std::vector<std::string> split_selection(const std::string& list) {
    std::vector<std::string> out;
    std::string rest = list;
    for (;;) {
        const std::size_t bar = rest.find('|');
        std::string piece = bar == std::string::npos ? rest : rest.substr(0, bar);
        rest = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
        remove_trail_0(piece);
        piece = trimmed(piece);
        if (piece.empty()) break;
        out.push_back(piece);
        if (bar == std::string::npos) break;
    }
    return out;
}

int rg_batch(const std::vector<std::string>& files, const SettingsWind& settings_wind,
             const std::string& settings_file) {
    const bool fr = cmndta001.qfr;

    // Nobody to ask for the report's name (no display, no terminal, no dialog script: a scheduled
    // run): said in one line, and nothing is checked.
    if (dialog_backend_name() == "none") {
        const std::string text =
            fr ? "le nom du rapport ne peut pas être demandé (pas d'affichage, pas de terminal, pas de script de "
                 "dialogue) : le donner par RANGEGUARD_DIALOG_SCRIPT=FICHIER, dont une ligne \"save RAPPORT.csv\" "
                 "le nomme ; aucun vol n'est contrôlé"
               : "the report's name cannot be asked (no display, no terminal, no dialog script): give it with "
                 "RANGEGUARD_DIALOG_SCRIPT=FILE, a file whose line \"save REPORT.csv\" names it; no flight is checked";
        log_message_f("\"" + text + "\"");
        std::fprintf(stderr, "Rangeguard: error: %s\n", to_terminal_text(text).c_str());
        return kBatchReportNotWritten;
    }

    const std::time_t now = std::time(nullptr);
    std::tm lt{};
    localtime_r(&now, &lt);
    std::string proposed =
        report_name(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
    const std::string title = fr ? "Rangeguard : enregistrer le rapport" : "Rangeguard : save report";

    // A batch never waits on a question nobody can answer: such a dialog counts as cancelled.
    set_script_shortfall_cancels(true);
    struct ShortfallOff {
        ~ShortfallOff() { set_script_shortfall_cancels(false); }
    } shortfall_off;

    // 1 and 2. The report: asked for until one opens that is none of the files the run reads or
    // writes; cancelling before any attempt ends the run without a report (status 0), after a report
    // that could not be opened or was refused with the failure status. The report is held (made or
    // opened and locked) but emptied only once it is taken, so that a report named as one of the
    // flights picked in the dialog destroys nothing.
    // 4 and 5. The flights: the file arguments, or those picked in the dialog (once the first report
    // is held), asked for again after a cancel; a second cancel ends the run (its title says so, so
    // nobody is caught in it).
    ReportFile report;
    bool open_failed = false;
    std::vector<std::string> flights = files;
    bool flights_asked = !files.empty();
    const std::vector<RunFile> inputs = run_files(settings_file);
    for (;;) {
        std::string file;
        int len = 0;
        std::string chosen;
        const int unanswered = unanswered_dialog_count();
        if (SaveFileName(file, title, proposed, "*.csv", "", len) == 1) {
            remove_trail_0(file);
            chosen = trimmed(file);
        }
        if (chosen.empty()) {
            if (!open_failed && unanswered_dialog_count() != unanswered) {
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
                return kBatchReportNotWritten;
            }
            if (!open_failed) return kBatchDone;
            error_message_rgd(s_error, fr ? "Aucun rapport n'a été écrit" : "No report was written");
            return kBatchReportNotWritten;
        }
        std::string why;
        std::string msg;
        if (report.hold(chosen, why) != 0) {
            msg = fr ? "Le fichier " + slash_safe(chosen) + " ne peut pas être ouvert (" + slash_safe(why) + ")"
                     : "File " + slash_safe(chosen) + ": error opening (" + slash_safe(why) + ")";
        } else {
            std::vector<RunFile> known = inputs;
            const std::vector<RunFile> of_flights = flight_files(flights);
            known.insert(known.end(), of_flights.begin(), of_flights.end());
            msg = report_clash(chosen, known);
            if (msg.empty() && !flights_asked) {
                flights_asked = true;
                flights = pick_flights();
                msg = report_clash(chosen, flight_files(flights));
            }
            if (msg.empty()) break;
            report.release();
        }
        log_message_f("{E}" + msg);
        std::fprintf(stderr, "Rangeguard: error: %s\n", to_terminal_text(message_on_one_line(msg)).c_str());
        int32_t st = s_error;
        error_message_tit(st, "Rangeguard", msg, false);
        proposed = chosen;
        open_failed = true;
    }
    {
        std::string why;
        if (report.start(why) != 0) {
            error_message_rgd(s_error, (fr ? "Le rapport " + slash_safe(report.path()) + " n'a pas pu être écrit : "
                                           : "The report " + slash_safe(report.path()) + " could not be written: ") +
                                           slash_safe(why));
            return kBatchReportNotWritten;
        }
    }
    log_message_f("\"" + std::string(fr ? "Rapport : " : "Report: ") + report.path() + "\"");

    // 3. Header.
    report.write_line(report_header());

    BatchMapHooks hooks;
    ScopedMapHooks scope(&hooks);
    LoadMemory kept;
    std::vector<BatchFlight> results;
    // Room kept back for the end of the run: when the memory runs out while a flight is loaded, it
    // is given back so that the flights left can still be named and the report ended.
    std::vector<char> reserve;
    bool out_of_memory = false;
    try {
        reserve.resize(std::size_t(1) << 20);
    } catch (const std::bad_alloc&) {
        out_of_memory = true;  // not even that room: no flight can be checked
    }
    for (const std::string& f : flights) {
        const int counter = int(results.size()) + 1;
        if (out_of_memory || report.failed()) {
            BatchFlight skipped{f, {}, {}};
            skipped.load.reason = out_of_memory ? memory_reason()
                                  : fr          ? "le rapport ne peut plus être écrit"
                                                : "the report cannot be written any more";
            results.push_back(std::move(skipped));
        } else {
            try {
                results.push_back(one_flight(report, kept, counter, f, settings_wind));
            } catch (const std::bad_alloc&) {
                std::vector<char>().swap(reserve);
                out_of_memory = true;
                BatchFlight lost{f, {}, {}};
                lost.load.reason = memory_reason();
                results.push_back(std::move(lost));
            }
        }
        if (out_of_memory) log_not_checked(counter, results.back());
        progress_line(counter, flights.size(), results.back());
    }

    // 6. Trailer: the terrain and outlanding-field files, then each flight that was not checked, with
    // its reason.
    report.write_line("");
    const std::string sep = fr ? ";" : ",";
    auto trailer = [&](std::string line) {
        if (line.size() > 256) line.resize(utf8_cut_length(line, 256));
        report.write_line(line);
    };
    trailer("Terrain file :" + sep + trimmed(trn00c.trnfile));
    for (int i = 1; i <= std::min(loca00.nbcup, maxcup); ++i) {
        const std::string url = trimmed(rguard01.cupurl(i));
        trailer("CUP file :" + sep + (url.empty() ? trimmed(rguard01.cupfile(i)) : url));
    }
    // Then, flight by flight, each one not checked, and what is missing from the answer of each one
    // checked.
    int not_checked = 0, warned = 0;
    for (const BatchFlight& r : results) {
        if (r.load.status != LoadStatus::checked) {
            ++not_checked;
            report.write_line((fr ? "Non contrôlé :" : "Not checked :") + sep + report_name_field(r.name) + sep +
                              report_name_field(r.load.reason));
            continue;
        }
        if (!r.lacking.empty()) ++warned;
        // A flight whose fixes ran back in time or had fixes left out was checked over what its file
        // holds: it is told in the same way, but its answer is whole.
        std::vector<std::string> lines = r.lacking;
        lines.insert(lines.end(), r.load.warnings.begin(), r.load.warnings.end());
        for (const std::string& w : lines)
            report.write_line((fr ? "Avertissement :" : "Warning :") + sep + report_name_field(r.name) + sep +
                              report_name_field(w));
    }
    const bool written = report.close();

    // What failed, on standard error.
    int counter = 0;
    for (const BatchFlight& r : results) {
        ++counter;
        for (const std::string& w : r.lacking)
            std::fprintf(stderr, "Rangeguard: flight %d: warning: %s: %s\n", counter, to_terminal_text(r.name).c_str(),
                         to_terminal_text(w).c_str());
        if (r.load.status == LoadStatus::checked) continue;
        std::fprintf(stderr, "Rangeguard: flight %d not checked: %s: %s\n", counter, to_terminal_text(r.name).c_str(),
                     to_terminal_text(r.load.reason).c_str());
    }
    if (!written) {
        report_failure(report);
        return kBatchReportNotWritten;
    }
    log_message_f("\"" + std::to_string(results.size() - std::size_t(not_checked)) +
                  (fr ? " vol(s) contrôlé(s), " : " flight(s) checked, ") + std::to_string(not_checked) +
                  (fr ? " non contrôlé(s)" : " not checked") +
                  (warned == 0 ? std::string()
                               : ", " + std::to_string(warned) + (fr ? " avec un avertissement" : " with a warning")) +
                  "\"");
    if (out_of_memory) return kBatchOutOfMemory;
    return not_checked > 0 || warned > 0 ? kBatchFlightsNotChecked : kBatchDone;
}

