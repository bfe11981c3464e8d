#include "app/rg_batch.hpp"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <memory>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>

#include "foundation/map_hooks.hpp"
#include "airspace/airspace.hpp"
#include "app/batch_flights.hpp"
#include "app/batch_kept.hpp"
#include "app/batch_names.hpp"
#include "app/batch_report_choice.hpp"
#include "app/batch_trailer.hpp"
#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "check/check_local.hpp"
#include "check/check_reports.hpp"
#include "foundation/file_account.hpp"
#include "foundation/file_read.hpp"
#include "foundation/logfile.hpp"
#include "foundation/log_loss.hpp"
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
#include "terrain/geogra.hpp"
#include "settings/settings_paths.hpp"
#include "settings/update_webfile.hpp"
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"

namespace {

// The airspace of one flight of a batch run, read for its load (once a flight, the file's text once
// while it is unchanged, kept in `text`): the zones its window and plan keep, as an immutable value the
// load hands to the check. A file that gives no zone leaves the checking switch as it is, so that every
// report line keeps the header's columns: the check then finds no zone.
std::shared_ptr<const Airspace> zones_read(const AsReadInfo& info) {
    if (info.result != 1)
        log_message_f(cmndta001.qfr ? "Aucune zone d'espace aérien lue : vol contrôlé sans espace aérien"
                                    : "No airspace zone read: the flight is checked without airspace");
    return info.airspace;
}
std::shared_ptr<const Airspace> batch_flight_airspace(AirspaceTextKeep& text, const UtmFrame& frame,
                                                      const rd_fpl_5_t& disabled, const WindowRecords& window) {
    return zones_read(read_flight_airspace(text, frame.projection, disabled, window));
}

// The same read in two steps (LoadMemory::take_airspace): taken in the flight's load, the zones chosen
// when its check begins. A read that writes files (the airspace list, the debug listing) is made whole
// in the load, in the loads' order.
AirspaceChoice batch_flight_airspace_taken(AirspaceTextKeep& text, const UtmFrame& frame, const rd_fpl_5_t& disabled,
                                           const WindowRecords& window) {
    if (as0003.qexpas || verdbg00.qdbg_l_0) {
        std::shared_ptr<const Airspace> read = batch_flight_airspace(text, frame, disabled, window);
        return [read] { return read; };
    }
    auto taken =
        std::make_shared<const FlightAirspaceTaken>(take_flight_airspace(text, frame.projection, disabled, window));
    return [taken] { return zones_read(read_flight_airspace(*taken)); };
}

// The map-window hooks of a batch run, installed for the run: no window, but the flight's terrain is
// logged.
class BatchMapHooks : public MapHooks {
public:
    void UpdMap(std::string_view map, std::string_view trn, int ni, int nj, float, float) override {
        log_message_f("\"Terrain " + std::string(trn) + " (" + std::to_string(ni) + " x " + std::to_string(nj) +
                      " cells)" + (map.empty() ? std::string() : ", map image " + std::string(map)) + "\"");
    }
};

// The landscape's files the settings name, read ahead while the run starts and its first flight is
// read, on threads of their own: the terrain grid (when a flight is an IGC file, which may be checked
// over it), the CUP files and the airspace file's text; the team of the passes is started meanwhile.
// The reads are handed to what the run keeps for its loads (hand_to): the load that first needs the
// grid, the fields or the airspace waits for them there and takes them as if it had read the files
// itself. What a reading told is told again by the load that takes it, in its place, so that nothing is
// told here; a file that could not be read ahead is read by the load, which tells why as without this.
// A run on one thread (`threads`) reads nothing ahead: its loads read the files.
class LandscapeAhead {
public:
    LandscapeAhead(const std::string& terrain, const std::vector<std::string>& cups, const std::string& airspace,
                   const FieldReadSettings& settings, int32_t threads) {
        if (threads <= 1) return;
        try {
            team_ = std::async(std::launch::async, [threads] { ready_threads(threads, 0); });
            if (!terrain.empty())
                terrain_ = std::async(std::launch::async, [terrain] {
                    MessageBuffer untold;
                    const TellInto tell(untold);
                    return read_terrain_grid_ahead(terrain);
                });
            if (!cups.empty())
                fields_ = std::async(std::launch::async, [cups, settings] {
                    MessageBuffer untold;
                    const TellInto tell(untold);
                    return read_field_files_ahead(cups, settings);
                });
            if (!airspace.empty())
                airspace_ = std::async(std::launch::async, [airspace] {
                    MessageBuffer untold;
                    const TellInto tell(untold);
                    return AirspaceTextKeep::read_ahead(airspace);
                });
        } catch (const std::system_error&) {  // NOLINT(bugprone-empty-catch): no thread: the loads read the files
        }
    }
    // Hands the reads to what the run keeps for its loads.
    void hand_to(TerrainCache& terrain, FieldFilesKept& fields, AirspaceTextKeep& airspace) {
        if (terrain_.valid()) terrain.take_later(std::move(terrain_));
        if (fields_.valid()) fields.take_later(std::move(fields_));
        if (airspace_.valid()) airspace.take_later(std::move(airspace_));
    }

private:
    std::future<void> team_;  // the team's start, waited for when the run ends
    std::future<TerrainGridAhead> terrain_;
    std::future<FieldFilesAhead> fields_;
    std::future<AirspaceTextKeep::Ahead> airspace_;
};

// Whether a flight named so is an IGC file (its name ends with ".igc", in any case).
bool named_as_igc(const std::string& name) {
    return name.size() > 4 && case_blind_compare(std::string_view(name).substr(name.size() - 4), ".igc");
}

// The run's own account in its log (-d): each file it read, and each it wrote, with what it is.
void log_account() {
    for (const AccountNote& n : account_notes())
        log_message_f("\"" + std::string(file_use_is_input(n.use) ? "Read: " : "Written: ") + n.path + " (" +
                      file_use_phrase(n.use, false) + ")\"");
}

// Tells that the report could not be written: an error naming the report and the reason.
void report_failure(const ReportFile& report) {
    error_message_rgd(s_error, (cmndta001.qfr ? "Le rapport " + slash_safe(report.path()) + " n'a pas pu être écrit : "
                                              : "The report " + slash_safe(report.path()) + " could not be written: ") +
                                   slash_safe(report.why()));
}

// Nobody to ask for the report's name: said in one line, and nothing is checked.
int no_report_name() {
    const bool fr = cmndta001.qfr;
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

// The landscape's files the settings name, read ahead (LandscapeAhead) for the flights `files`.
LandscapeAhead landscape_ahead(const std::vector<std::string>& files) {
    std::vector<std::string> cups;
    for (int i = 1; i <= std::min(loca00.nbcup, maxcup) && !rguard00.qcheck_cup; ++i)
        cups.push_back(trimmed(rguard01.cupfile(i)));
    std::string airspace = airspace_file_read_as(as000c.aspfile);
    if (trimmed(airspace).empty() || !(as0003.qshowas || as0003.qcheckas)) airspace.clear();
    const std::string grid =
        std::any_of(files.begin(), files.end(), named_as_igc) ? trimmed(rguard01.trnf_00) : std::string();
    return LandscapeAhead(grid, cups, airspace, FieldReadSettings{cmndta001.qline, rguard02.qbatch, cmndta001.qfr},
                          thread_count(rguard00.num_threads));
}

// The report held begins (emptied, named in the log); false, said in an error, when it cannot.
bool report_started(ReportFile& report) {
    const bool fr = cmndta001.qfr;
    std::string why;
    if (report.start(why) != 0) {
        error_message_rgd(s_error, (fr ? "Le rapport " + slash_safe(report.path()) + " n'a pas pu être écrit : "
                                       : "The report " + slash_safe(report.path()) + " could not be written: ") +
                                       slash_safe(why));
        return false;
    }
    log_message_f("\"" + std::string(fr ? "Rapport : " : "Report: ") + report.path() + "\"");
    return true;
}

// The report took another name than `kept_file`, the file chosen: said in the log and on standard
// error, and returned for the trailer ("" when it did not).
std::string report_moved_told(const ReportFile& report, const std::string& kept_file) {
    if (kept_file.empty()) return {};
    const std::string moved = cmndta001.qfr ? "le rapport est écrit sous le nom " + report.path() + " : " + kept_file +
                                                  " n'est pas un rapport et reste tel quel"
                                            : "the report is written as " + report.path() + ": " + kept_file +
                                                  " is no report and is kept as it was";
    log_message_f("{W}" + slash_safe(moved));
    std::fprintf(stderr, "Rangeguard: warning: %s\n", to_terminal_text(moved).c_str());
    return moved;
}

// Under a limit on the memory the run may map, what the threads were fitted to (none: nothing logged).
void log_address_limit(const AddressLimitFit& fit) {
    if (fit.limit_bytes < 0) return;
    const bool fr = cmndta001.qfr;
    log_message_f("\"" + std::string(fr ? "Mémoire limitée à " : "Memory limited to ") + std::to_string(fit.limit_bytes >> 20) +
                  (fr ? " Mo : " : " MB: ") + std::to_string(fit.arenas) +
                  (fr ? " zone(s) d'allocation, piles des fils de " : " allocator arena(s), thread stacks of ") +
                  std::to_string(fit.stack_bytes >> 10) + (fr ? " ko" : " kB") + "\"");
}

// The run's last log line: the flights checked, not checked, and with a warning.
void log_totals(int reported, int not_checked, int warned) {
    const bool fr = cmndta001.qfr;
    log_message_f("\"" + std::to_string(reported - not_checked) + (fr ? " vol(s) contrôlé(s), " : " flight(s) checked, ") +
                  std::to_string(not_checked) + (fr ? " non contrôlé(s)" : " not checked") +
                  (warned == 0 ? std::string()
                               : ", " + std::to_string(warned) + (fr ? " avec un avertissement" : " with a warning")) +
                  "\"");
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
             const std::string& settings_file, const std::vector<Shortfall>& run_lost,
             const std::vector<Shortfall>& settings_said, const std::vector<Shortfall>& settings_whole) {
    // Nobody to ask for the report's name (no display, no terminal, no dialog script: a scheduled
    // run): said in one line, and nothing is checked.
    if (dialog_backend_name() == "none") return no_report_name();

    // A batch never waits on a question nobody can answer: such a dialog counts as cancelled.
    set_script_shortfall_cancels(true);
    struct ShortfallOff {
        ~ShortfallOff() { set_script_shortfall_cancels(false); }
    } shortfall_off;

    // 1, 2, 4 and 5. The report and the flights (choose_report). Once taken, the report is in the
    // run's account: no output is written over it, and no reader takes it for an input.
    ReportFile report;
    log_address_limit(fit_threads_to_address_limit());
    note_named_inputs();
    // The landscape's files read ahead while the report is asked for and the first flight is read.
    LandscapeAhead ahead_of_run = landscape_ahead(files);
    const ReportChoice choice = choose_report(report, files, settings_file);
    if (choice.ended) return *choice.ended;
    if (!report_started(report)) return kBatchReportNotWritten;
    const std::string report_moved = report_moved_told(report, choice.kept_file);
    const std::vector<std::string> flights = each_flight_once(choice.flights);

    // 3. Header.
    report.write_line(report_header());

    BatchMapHooks hooks;
    ScopedMapHooks scope(&hooks);
    AirspaceTextKeep airspace_text;  // the run's airspace file, read once while unchanged
    LoadMemory kept;
    kept.field_files = std::make_shared<FieldFilesKept>();  // the run's CUP files, each read once while unchanged
    ahead_of_run.hand_to(kept.terrain_cache, *kept.field_files, airspace_text);
    kept.read_airspace = [&airspace_text](const UtmFrame& f, const rd_fpl_5_t& disabled, const WindowRecords& w) {
        return batch_flight_airspace(airspace_text, f, disabled, w);
    };
    kept.take_airspace = [&airspace_text](const UtmFrame& f, const rd_fpl_5_t& disabled, const WindowRecords& w) {
        return batch_flight_airspace_taken(airspace_text, f, disabled, w);
    };
    KeptTexts kept_texts;  // the texts of the flights reported, each once
    const FlightsChecked checked = check_flights(report, kept, kept_texts, flights, settings_wind);

    // 6. Trailer, then what failed on standard error.
    const TrailerTold told = write_trailer(
        report, checked.results, kept_texts,
        TrailerInputs{checked.last_terrain, choice.kept_file, report_moved, &run_lost, &settings_said, &settings_whole});
    const bool written = report.close();
    if (verdbg00.qdbg_l_0) log_account();
    say_trailer(told.lines);
    if (!written) {
        report_failure(report);
        return kBatchReportNotWritten;
    }
    log_totals(int(checked.results.size()), told.not_checked, told.warned);
    if (checked.run_stopped || checked.memory_given_up > 0) return kBatchOutOfMemory;
    return told.not_checked > 0 || told.gaps || !log_loss().name.empty() ? kBatchFlightsNotChecked : kBatchDone;
}
