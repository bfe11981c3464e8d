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
#include "app/batch_kept.hpp"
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
std::shared_ptr<const Airspace> batch_flight_airspace(AirspaceTextKeep& text) {
    return zones_read(read_flight_airspace(text));
}

// The same read in two steps (LoadMemory::take_airspace): taken in the flight's load, the zones chosen
// when its check begins. A read that writes files (the airspace list, the debug listing) is made whole
// in the load, in the loads' order.
AirspaceChoice batch_flight_airspace_taken(AirspaceTextKeep& text) {
    if (as0003.qexpas || verdbg00.qdbg_l_0) {
        std::shared_ptr<const Airspace> read = batch_flight_airspace(text);
        return [read] { return read; };
    }
    auto taken = std::make_shared<const FlightAirspaceTaken>(take_flight_airspace(text));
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

    FieldFilesKept* field_files_kept() override { return &field_files_; }

private:
    FieldFilesKept field_files_;      // the run's CUP files, each read once while unchanged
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

// What a flight's outputs and its report line are named in the run when another flight of the run has
// the same file name (X.igc from two folders): the outputs the run writes into one folder for every
// flight (the Tracks folder's profiles and escape routes) take a name no other flight of the run takes,
// and the report line's file column gives the flight as it was named to the run. A flight whose file
// name is its own in the run keeps every name it has in a run of its own.
struct NamesInRun {
    std::string stem;   // the stem of its outputs in the Tracks folder ("": its own, OutputNames::profile_stem)
    std::string shown;  // the report line's file column ("": its file name)
};

// The flight file a name given to the run loads (a name without an extension is a track: ".ftr"
// appended); "" for a name the load refuses.
std::string flight_as_loaded(const std::string& name) {
    std::string file = name, ext;
    return flight_file_kind(file, ext) ? file : std::string();
}

// The file name without its folder.
std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name as a folder blind to case compares it (ASCII letters in lower case).
std::string case_key(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The names of each flight of the run (`flights`, each file once), by one rule: the first flight of a
// stem keeps it; a later flight whose stem an earlier one has (in any case) takes the stem followed by
// "_2", "_3", ..., the first that no flight of the run has or takes. Every flight whose file name
// another flight of the run has (in any case) is shown in the report as it was named to the run.
std::vector<NamesInRun> names_in_run(const std::vector<std::string>& flights) {
    std::vector<std::string> stems, files;
    for (const std::string& f : flights) {
        const std::string loaded = flight_as_loaded(f);
        const std::string file = loaded.empty() ? f : loaded;
        stems.push_back(output_names(file).profile_stem);
        files.push_back(case_key(base_name(file)));
    }
    std::vector<std::string> plain;  // every flight's own stem, as a folder blind to case sees it
    for (const std::string& s : stems) plain.push_back(case_key(s));
    std::vector<std::string> taken;
    std::vector<NamesInRun> names(flights.size());
    for (std::size_t k = 0; k < flights.size(); ++k) {
        if (std::count(files.begin(), files.end(), files[k]) > 1) names[k].shown = flights[k];
        std::string key = plain[k];
        if (std::find(taken.begin(), taken.end(), key) != taken.end()) {
            for (int n = 2;; ++n) {
                const std::string s = stems[k] + "_" + std::to_string(n);
                key = case_key(s);
                if (std::find(taken.begin(), taken.end(), key) == taken.end() &&
                    std::find(plain.begin(), plain.end(), key) == plain.end()) {
                    names[k].stem = s;
                    break;
                }
            }
        }
        taken.push_back(key);
    }
    return names;
}

// The outputs the check of flight `flight` writes with the settings `set`, under their first names, as
// the run names them (`names`).
std::vector<PlannedOutput> flight_outputs(const std::string& flight, const NamesInRun& names, const CheckSettings& set) {
    std::vector<PlannedOutput> v = planned_flight_outputs(flight_as_loaded(flight), set);
    if (!names.stem.empty())
        for (PlannedOutput& o : v)
            if (o.use == FileUse::track_profile) o.path = "Tracks/" + names.stem + ".csv";
    return v;
}

// One flight of the run while it is loaded and checked: its name, its load result (its fixes and the
// check's work until its check ends, then what its report needs) and what the run tells of it.
struct FlightWork {
    std::string name;
    NamesInRun names;                  // what its outputs and report line are named in the run
    LoadResult load;
    std::vector<std::string> lacking;  // checked, but its answer is not whole: what is missing
    std::vector<std::string> heard;    // the warnings said while it was loaded and checked
    MessageBuffer told;                // what its load and check told, told when it is reported
    bool out_of_memory = false;        // the memory ran out while it was checked
    std::string report_line;           // checked: its line of the report, made when its check ended
};

// A flight reported: what the run keeps of it to its end, and what its progress line and the trailer's
// terrain take of it at once.
struct FlightReported {
    BatchFlight kept;
    std::string verdict;  // checked: the check's verdict, as the progress line gives it
    std::string terrain;  // checked: the terrain it was checked over
};

// What is taken of a flight whose work is done, copied (the work is let go whole afterwards): its
// name and reason at their size, its other texts numbered in the run's `texts`, on the run's thread
// (nothing the run keeps stays among the worker's memory).
FlightReported reported_of(const FlightWork& w, KeptTexts& texts) {
    FlightReported r;
    r.kept = kept_flight(texts, std::string(w.name), w.load.status, std::string(w.load.reason), w.load.warnings,
                         w.load.shortfalls, w.lacking, w.heard);
    if (w.load.status == LoadStatus::checked) {
        r.verdict = end_of_check_message(w.load.outcome, w.load.check.settings);
        const std::size_t sep = r.verdict.find(" : ");
        if (sep != std::string::npos) r.verdict.erase(0, sep + 3);
    }
    r.terrain = w.load.terrain;
    return r;
}

// A flight that was not checked for a reason of the run (the memory ran out, the report failed).
BatchFlight not_checked_flight(const std::string& name, std::string reason) {
    BatchFlight f;
    f.name = name;
    f.reason = std::move(reason);
    return f;
}

// What the run's answer lacks, by one rule: each thing an input could not give (the settings' lines
// and web copies, and what each flight's load met: its landing-field files and landing-area list, its
// airspace file) and each thing a checked flight's answer lacks is one line of the report's trailer
// ("Warning :") and one on standard error, and the run's status is then that of an answer that is not
// whole. What concerns an input as a whole is told once in the run, named by its file, however many
// flights met it; what concerns a flight alone (what of an input lies near it, what its answer lacks)
// is told with the flight's name, for each flight.
class AnswerGaps {
public:
    struct Gap {
        int flight = 0;    // the flight's number in the run (0: the run's inputs)
        std::string name;  // the input's file, or the flight's
        std::string text;
    };
    // A shortfall of an input; `flight`, `flight_name` the flight whose load met it (0, "": the run's).
    void add(const Shortfall& s, int flight = 0, const std::string& flight_name = {}) {
        if (s.of == ShortfallOf::flight && flight > 0) {
            add_lacking(flight, flight_name, s.file + (cmndta001.qfr ? " : " : ": ") + s.what);
            return;
        }
        for (const Gap& g : gaps_)
            if (g.flight == 0 && g.name == s.file && g.text == s.what) return;
        gaps_.push_back({0, s.file, s.what});
    }
    // What the answer of checked flight number `flight` lacks.
    void add_lacking(int flight, const std::string& flight_name, const std::string& text) {
        gaps_.push_back({flight, flight_name, text});
    }
    bool any() const { return !gaps_.empty(); }
    const std::vector<Gap>& gaps() const { return gaps_; }

private:
    std::vector<Gap> gaps_;  // in the order met
};

// What a checked flight's answer lacks: each output asked for that could not be written.
std::string not_written_mark(bool fr) { return fr ? "non écrit : " : "not written: "; }
std::vector<std::string> flight_warnings(const CheckOutcome& o) {
    const bool fr = cmndta001.qfr;
    std::vector<std::string> w;
    for (const std::string& f : o.not_written) w.push_back(not_written_mark(fr) + f);
    return w;
}
// Whether what a flight's answer lacks was said on standard error when it was met, with its file and
// reason: an output not written ("File not written: ..."). Its trailer line is not said again.
bool said_when_met(const std::string& lacking) { return lacking.rfind(not_written_mark(cmndta001.qfr), 0) == 0; }

// The airspace file that could not be read for a checked flight: a shortfall of the input (every flight
// of the run meets it), named as the user named it, the web address of a copy. A web file without a
// copy was told by its refresh, with its cause: nothing more is said of it.
void airspace_unread_shortfall(const AirspaceRead& unread, std::vector<Shortfall>& shortfalls) {
    if (!unread.failed) return;
    const bool fr = cmndta001.qfr;
    const std::string url = trimmed(rguard01.aspurl);
    const bool web_copy = !url.empty() && is_web_copy_path(unread.file, kAirspaceFolder, url);
    if (web_copy && path_is_missing(unread.file)) return;
    const Shortfall s{web_copy ? url : unread.file,
                      (fr ? "espace aérien non contrôlé : " : "airspace not checked: ") + unread.reason};
    if (std::find(shortfalls.begin(), shortfalls.end(), s) == shortfalls.end()) shortfalls.push_back(s);
}

// A checked flight whose outputs do not have their plain names: another flight file has its name but
// for the extension (the outputs take the flight's whole file name), or their first name holds
// something else (another flight's output, a file the run reads, another file): said, its answer
// being whole.
void note_output_places(LoadResult& r) {
    const bool fr = cmndta001.qfr;
    std::string list, sibling;
    for (const FileUse use : {FileUse::summary, FileUse::geojson})  // the summary named first
        for (const OutputPlace& p : r.outcome.placed) {
            if (p.use != use || p.name != p.first || p.sibling.empty()) continue;
            list += (list.empty() ? "" : ", ") + base_name(p.name);
            sibling = p.sibling;
        }
    if (!list.empty())
        r.warnings.push_back(fr ? "fichiers nommés d'après le nom entier du vol (" + list + "), " + base_name(sibling) +
                                      " ayant le même nom à l'extension près"
                                : "outputs named after the flight's whole file name (" + list + "), " +
                                      base_name(sibling) + " having the same name but for its extension");
    for (const OutputPlace& p : r.outcome.placed) {
        const std::string w = output_place_warning(p, fr);
        if (!w.empty()) r.warnings.push_back(w);
    }
}

// A flight that was not checked, named in the log with its reason.
void log_not_checked(int counter, const std::string& name, const std::string& reason) {
    const bool fr = cmndta001.qfr;
    log_message_f("\"" + std::string(fr ? "Vol " : "Flight ") + std::to_string(counter) +
                  (fr ? " non contrôlé : " : " not checked: ") + name + " (" + reason + ")\"");
}

// The progress line of a flight on standard output (a batch run's only one per flight): its number
// of the total, its name, and its verdict (`checked_verdict`, checked) or why it was not checked.
void progress_line(int counter, std::size_t total, const BatchFlight& f, const std::string& checked_verdict) {
    const bool fr = cmndta001.qfr;
    std::string verdict;
    if (f.status == LoadStatus::checked) {
        verdict = checked_verdict;
        if (f.partial())
            verdict += fr ? " - réponse incomplète : voir la fin du rapport" : " - answer not whole: see the report's trailer";
    } else {
        verdict = (fr ? "non contrôlé : " : "not checked: ") + f.reason;
    }
    const std::string line = to_terminal_text(std::to_string(counter) + "/" + std::to_string(total) + " " + f.name +
                                              (fr ? " : " : ": ") + verdict) +
                             "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// Loads one flight up to its check (the load reads files and writes the records the map window keeps;
// loads take turns, see WorkLine). While flights loaded before it are still to be reported
// (`after_others`), what it tells is kept in the flight's buffer; else it is told at once, its log lines
// written in one go when it is loaded (a question it asks then comes after what it told before, as in
// a run of one flight at a time). A load on the work line asks nothing (`questions`): it stops before
// a question, with LoadStatus::asks. `read_ahead`: the flight's IGC file read before its load's turn
// (null: none), taken by the load instead of reading the file.
FlightWork load_flight(LoadMemory& kept, int counter, const std::string& name, const SettingsWind& settings_wind,
                       bool after_others, LoadQuestions questions, FlightReadAhead* read_ahead = nullptr) {
    std::optional<LogLinesHeld> held;
    if (!after_others) held.emplace();
    FlightWork f{name, {}, {}, {}, {}, {}, false, {}};
    std::optional<TellInto> tell;
    if (after_others) tell.emplace(f.told);
    const std::string stars(45, '*');
    console_line(stars);
    console_line(std::to_string(counter) + " " + name);
    console_line(stars);
    FlightDisplay scratch;
    const MessageJournal journal;  // every warning said on the way, for the trailer
    f.load = open_file(name, scratch, kept, settings_wind, LoadUpTo::check_inputs, questions, read_ahead);
    f.heard = journal.warnings();
    // An error that said why the flight cannot be loaded was said too (on standard error, once).
    if (!f.load.reason.empty() && !journal.last().empty() && line_tells(f.load.reason, journal.last()) &&
        std::find(f.heard.begin(), f.heard.end(), journal.last()) == f.heard.end())
        f.heard.push_back(journal.last());
    return f;
}

// What a flight's report needs of its load once its check has ended, whatever became of it: its
// fixes, landing fields, escape paths and what the check was handed are let go there, on the thread
// that checked it, so that a flight that waits for the flights before it to be reported holds only
// texts and totals (the memory of a run then follows the flights being checked, not those waiting).
// A checked flight's report line is made first, from what it is made of.
void keep_for_report(FlightWork& f) {
    LoadResult& r = f.load;
    if (r.status == LoadStatus::checked) {
        if (!f.names.shown.empty()) r.outcome.flight = f.names.shown;
        f.report_line = batch_report_line(r.outcome, r.flight, r.check.settings);
    }
    r.flight = LoadedFlight{};
    r.fields = Fields{};
    r.escapes = EscapeTrack{};
    r.pending = PendingCheck{};
    r.outcome.step_fixes = std::vector<int32_t>{};
}

// Checks a flight loaded up to its check, on whatever thread runs it, what it tells kept in the
// flight's buffer, and keeps of it what its report needs. The memory running out is said by the flight.
void check_flight_work(FlightWork& f) {
    if (f.load.status != LoadStatus::loaded) {
        if (f.load.status != LoadStatus::asks) keep_for_report(f);  // a flight to be loaded again keeps its load
        return;
    }
    const TellInto tell(f.told);
    const MessageJournal journal;
    if (!f.names.stem.empty()) f.load.flight.names.profile_stem = f.names.stem;
    try {
        FlightDisplay scratch;
        f.load = check_loaded(std::move(f.load), scratch);
        keep_for_report(f);
    } catch (const std::bad_alloc&) {
        f.load.pending = PendingCheck{};
        f.load.flight = LoadedFlight{};
        f.out_of_memory = true;
    }
    f.heard.insert(f.heard.end(), journal.warnings().begin(), journal.warnings().end());
}


// Loads flight f (its name kept) into f, as load_flight does; false, with nothing of the load kept and
// the memory's running out noted on the flight, when the memory ran out.
bool load_into(FlightWork& f, LoadMemory& kept, int counter, const SettingsWind& settings_wind, bool after_others,
               LoadQuestions questions, FlightReadAhead* read_ahead = nullptr) {
    try {
        const std::string name = f.name;
        NamesInRun names = f.names;
        f = load_flight(kept, counter, name, settings_wind, after_others, questions, read_ahead);
        f.names = std::move(names);
        return true;
    } catch (const std::bad_alloc&) {
        f.load = LoadResult{};
        f.out_of_memory = true;
        return false;
    }
}

// A flight's load on the work line, in its turn (the line's parts in turn), taking what was read of its
// file ahead of the turn (`ahead`), what it tells kept in the flight's buffer; whether it passes the
// turn. A load that comes to a question keeps the turn: the run loads the flight again on its own
// thread, where it may ask, and passes the turn then. The memory running out is said by the flight.
bool load_in_turn(FlightWork& f, FlightReadAhead& ahead, LoadMemory& kept, int counter,
                  const SettingsWind& settings_wind) {
    load_into(f, kept, counter, settings_wind, true, LoadQuestions::left_to_the_run, &ahead);
    return f.load.status != LoadStatus::asks;
}

// The end of a flight, on the run's thread in the flights' order once it is checked: what its load and
// check told is told, then its report line is written; a flight that is not checked is named in the log
// with its reason.
void report_flight(ReportFile& report, LoadMemory& kept, int counter, FlightWork& f) {
    const bool fr = cmndta001.qfr;
    give_out(f.told);
    note_checked_terrain(f.load, kept);
    const std::string& name = f.name;
    LoadResult& r = f.load;
    if (r.status != LoadStatus::checked && r.question_unanswered) {
        r.reason = error_message_rgd_told(
            s_error, fr ? slash_safe(name) + "/Une question du chargement est restée sans réponse :/ce vol est ignoré"
                        : slash_safe(name) + "/A question of the load had no answer:/this flight is skipped");
    }
    if (r.status == LoadStatus::checked && !report.write_line(f.report_line)) {
        r.status = LoadStatus::line_not_written;
        r.reason = (fr ? "contrôlé, mais sa ligne n'a pas pu être écrite dans le rapport : "
                       : "checked, but its line could not be written to the report: ") +
                   report.why();
    }
    if (r.status == LoadStatus::checked) {
        airspace_unread_shortfall(r.outcome.airspace_unread, r.shortfalls);
        f.lacking = r.lacking;
        const std::vector<std::string> from_check = flight_warnings(r.outcome);
        f.lacking.insert(f.lacking.end(), from_check.begin(), from_check.end());
        for (const std::string& w : f.lacking)
            log_message_f("{W}" + std::string(fr ? "Vol " : "Flight ") + std::to_string(counter) + " (" +
                          slash_safe(name) + (fr ? ") : " : "): ") + slash_safe(w));
        note_output_places(r);
        return;
    }
    if (r.reason.empty()) r.reason = fr ? "pas chargé (voir le journal)" : "not loaded (see the log)";
    log_not_checked(counter, f.name, r.reason);
}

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

// The folder of a path ("." for a bare name).
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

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

// The flights, each named once: a flight named again (the same file through any path: "a/../a.igc",
// a hard link) is checked once, and said once on standard output and in the log.
std::vector<std::string> each_flight_once(const std::vector<std::string>& flights) {
    const bool fr = cmndta001.qfr;
    struct Seen {
        std::string name;
        FileId id;
    };
    std::vector<std::string> once;
    std::vector<Seen> seen;  // the flights that are files
    for (const std::string& f : flights) {
        const std::string loaded = flight_as_loaded(f);
        const std::optional<FileInfo> st = loaded.empty() ? std::nullopt : file_info(loaded);
        if (st && st->kind == FileKind::regular) {
            const auto it =
                std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.id == st->id; });
            if (it != seen.end()) {
                const std::string& first = it->name;
                const std::string text = fr ? f + " : le même vol que " + first + ", nommé deux fois : contrôlé une fois"
                                            : f + ": the same flight as " + first + ", named twice: checked once";
                log_message_f("\"" + text + "\"");
                const std::string line = to_terminal_text(text) + "\n";
                std::fwrite(line.data(), 1, line.size(), stdout);
                std::fflush(stdout);
                continue;
            }
            seen.push_back({f, st->id});
        }
        once.push_back(f);
    }
    return once;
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

// A batch that checks several flights at once (once the work line has started a helper: `helpers`
// above 0) keeps the C library allocator's thresholds where they start, so that the helpers' arenas
// give back what their flights let go; true when they are kept. A batch on one thread, or on a
// machine whose cores are busy, starts no helper and leaves the thresholds to the library, whatever
// the threads asked: there the kept thresholds mapped and unmapped the flights' large blocks afresh
// for every flight (200 copies of DEMO.IGC beside busy loops, 8 threads asked and one flight at a
// time: x1.36 the wall time of one thread asked; 380 public logs x2.4). Left to the library, the first large block
// given back (the terrain's resampled grid, 2.5 MB over DEMO.DEM) raises the threshold above which a
// block is mapped on its own to that size, and the threshold above which an arena gives back the free
// end of its memory to twice that: the helpers' arenas then keep everything their flights ever held
// at once, and the peak of a long batch on 8 threads grew with the flights (20 copies of DEMO.IGC
// 24.2 MB, 400 copies 28.0 MB, 1600 copies 29.8 MB; the heap held stays at 12.6-12.8 MB). Kept: 23.7,
// 25.3 and 27.1 MB, the same CPU. Measured and left: the end given back only past 5 MB, with blocks
// mapped from 256 kB (400 against 20: 1.16-1.21, as left to the library); blocks mapped from 64 kB (the
// flights' arrays of fixes and steps each mapped on its own: 1.06, but 14 % more CPU on 8 threads, the
// maps and unmaps of 8 threads taking turns); the arenas bounded to half the threads (1.5 MB off 200
// flights, 8-10 % slower: the arenas' locks); malloc_trim after each flight reported (5 MB off 400
// flights, a quarter more CPU). One thread's arena gives back its end as its flights end: unchanged.
bool keep_allocator_thresholds(int32_t helpers) {
    if (helpers <= 0) return false;
    hold_allocator_thresholds();
    return true;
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
    const std::tm lt = local_time(now);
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
    // flights picked in the dialog destroys nothing. A report replaces only nothing or an earlier
    // report: a file of another kind is kept, and the report takes a numbered name beside it (said in
    // the trailer). Once taken, it is in the run's account: no output is written over it, and no
    // reader takes it for an input.
    // 4 and 5. The flights: the file arguments, or those picked in the dialog (once the first report
    // is held), asked for again after a cancel; a second cancel ends the run (its title says so, so
    // nobody is caught in it).
    ReportFile report;
    bool open_failed = false;
    std::vector<std::string> flights = files;
    bool flights_asked = !files.empty();
    note_named_inputs();
    // The landscape's files read ahead while the report is asked for and the first flight is read.
    std::vector<std::string> cups;
    for (int i = 1; i <= std::min(loca00.nbcup, maxcup) && !rguard00.qcheck_cup; ++i)
        cups.push_back(trimmed(rguard01.cupfile(i)));
    std::string airspace = airspace_file_read_as(as000c.aspfile);
    if (trimmed(airspace).empty() || !(as0003.qshowas || as0003.qcheckas)) airspace.clear();
    const std::string grid =
        std::any_of(files.begin(), files.end(), named_as_igc) ? trimmed(rguard01.trnf_00) : std::string();
    LandscapeAhead ahead_of_run(grid, cups, airspace,
                                FieldReadSettings{cmndta001.qline, rguard02.qbatch, cmndta001.qfr},
                                thread_count(rguard00.num_threads));
    std::string kept_file;  // the file chosen for the report, kept: the report took another name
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
                return kBatchReportNotWritten;
            }
            if (!open_failed) return kBatchDone;
            error_message_rgd(s_error, fr ? "Aucun rapport n'a été écrit" : "No report was written");
            return kBatchReportNotWritten;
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
                    kept_file = chosen;
                    break;
                }
                msg = fr ? "Le fichier " + slash_safe(chosen) + " n'est pas un rapport : il est gardé ; choisir un autre nom"
                         : "The file " + slash_safe(chosen) + " is no report: it is kept; choose another name";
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
    // The report took another name: said in the log, on standard error and in the trailer.
    std::string report_moved;
    if (!kept_file.empty()) {
        report_moved = fr ? "le rapport est écrit sous le nom " + report.path() + " : " + kept_file +
                                " n'est pas un rapport et reste tel quel"
                          : "the report is written as " + report.path() + ": " + kept_file +
                                " is no report and is kept as it was";
        log_message_f("{W}" + slash_safe(report_moved));
        std::fprintf(stderr, "Rangeguard: warning: %s\n", to_terminal_text(report_moved).c_str());
    }
    flights = each_flight_once(flights);
    const std::vector<NamesInRun> run_names = names_in_run(flights);

    // 3. Header.
    report.write_line(report_header());

    BatchMapHooks hooks;
    ScopedMapHooks scope(&hooks);
    AirspaceTextKeep airspace_text;  // the run's airspace file, read once while unchanged
    LoadMemory kept;
    ahead_of_run.hand_to(kept.terrain_cache, *hooks.field_files_kept(), airspace_text);
    kept.read_airspace = [&airspace_text] { return batch_flight_airspace(airspace_text); };
    kept.take_airspace = [&airspace_text] { return batch_flight_airspace_taken(airspace_text); };
    PassThreadsTold threads_told;
    std::deque<BatchFlight> results;
    KeptTexts kept_texts;      // the texts of the flights reported, each once
    std::string last_terrain;  // the terrain the last flight checked was checked over ("": none was)
    // Room kept back for the end of the run: when the memory runs out while a flight is loaded, it
    // is given back so that the flights left can still be named and the report ended. Never written,
    // it holds the room without taking a page of memory.
    std::unique_ptr<char[]> reserve;
    bool out_of_memory = false;
    try {
        reserve = std::make_unique_for_overwrite<char[]>(std::size_t(1) << 20);
    } catch (const std::bad_alloc&) {
        out_of_memory = true;  // not even that room: no flight can be checked
    }
    // The flights are loaded and checked on the work line (a flight's work: its load, then its check),
    // several at once, their loads taking turns in the flights' order (the line's parts in turn, which
    // no thread waits for; a flight's file read and its fixes projected ahead of its turn, on any
    // thread): at most two flights for each of the line's helpers and one more under way and not yet
    // reported, so that the memory does not grow with the flights. They are reported here in their
    // order, with what each one told. A flight whose outputs take the name of another flight's waits
    // for that one to be reported, so that the names are chosen as one after the other. A load on the
    // line asks nothing: a flight whose load comes to a question is loaded again here, in its turn,
    // once the flights before it are reported. When any load may ask whatever its flight
    // (loads_may_ask), the flights are loaded here and checked on the line.
    const int32_t threads = thread_count(rguard00.num_threads);
    const CheckSettings output_settings = check_settings_in_force();
    const bool loads_on_line = !loads_may_ask();
    struct Pending {
        std::unique_ptr<FlightWork> work;
        std::size_t line = 0;                // its number on the work line
        std::vector<std::string> outputs;    // its outputs' first names
    };
    std::deque<Pending> pending;
    WorkLine line(threads);
    bool thresholds_kept = false;  // the allocator's thresholds (keep_allocator_thresholds)
    // The oldest flight loaded: its end awaited, then its report line and what it told.
    auto report_oldest = [&] {
        Pending p = std::move(pending.front());
        pending.pop_front();
        const int counter = int(results.size()) + 1;
        FlightWork& w = *p.work;
        std::string verdict;
        try {
            line.finish(p.line);
        } catch (const std::bad_alloc&) {
            w.out_of_memory = true;
        }
        if (w.load.status == LoadStatus::asks) {
            // Its load came to a question: loaded again here, where it may ask, what it tells told at
            // once, then checked here; the turn passed to the flights after it.
            if (!out_of_memory && !report.failed()) load_into(w, kept, counter, settings_wind, false, LoadQuestions::asked);
            line.pass_turn(p.line);
            if (w.load.status == LoadStatus::asks) w.load.status = LoadStatus::not_loaded;  // not loaded again
            check_flight_work(w);
        }
        if (w.out_of_memory && !out_of_memory) {
            reserve.reset();
            out_of_memory = true;
        }
        if (out_of_memory || report.failed()) {
            // As in a run that stopped before this flight: nothing of it is told.
            results.push_back(not_checked_flight(w.name, out_of_memory ? memory_reason()
                                                         : fr          ? "le rapport ne peut plus être écrit"
                                                                       : "the report cannot be written any more"));
        } else {
            try {
                const LogLinesHeld held;  // the flight's log lines written in one go, when it is done
                report_flight(report, kept, counter, w);
                log_pass_threads(threads_told, w.load.pass_threads);
                FlightReported done = reported_of(w, kept_texts);
                results.push_back(std::move(done.kept));
                verdict = std::move(done.verdict);
                if (!done.terrain.empty()) last_terrain = std::move(done.terrain);
            } catch (const std::bad_alloc&) {
                reserve.reset();
                out_of_memory = true;
                results.push_back(not_checked_flight(w.name, memory_reason()));
            }
        }
        p.work.reset();  // what is left of its load let go here
        if (out_of_memory) log_not_checked(counter, results.back().name, results.back().reason);
        progress_line(counter, flights.size(), results.back(), verdict);
    };
    for (std::size_t k = 0; k < flights.size(); ++k) {
        const std::string& f = flights[k];
        const int counter = int(k) + 1;
        std::vector<std::string> outputs;
        for (const PlannedOutput& o : flight_outputs(f, run_names[k], output_settings)) outputs.push_back(o.path);
        auto shares_outputs = [&](const Pending& p) {
            for (const std::string& o : outputs)
                if (std::find(p.outputs.begin(), p.outputs.end(), o) != p.outputs.end()) return true;
            return false;
        };
        // Two flights under way for each helper of the line and one more, so that the loads go on while
        // the oldest flight is checked (none left waiting when no helper runs: on a machine without an
        // idle core, each flight is reported before the next loads). Tried on 20 copies of DEMO.IGC on 8
        // threads, once the line started a helper as soon as work waited, and no faster (medians of 25-41
        // paired runs, within 3 %): two flights for each helper the line may have (threads - 1) as soon
        // as it has one; and the first flight loaded alone on the run's thread, so that its terrain grid
        // pass would take the cores that the next flights' reads ahead share with it.
        while (!pending.empty() && (pending.size() >= 2 * std::size_t(line.helpers()) + 1 ||
                                    std::any_of(pending.begin(), pending.end(), shares_outputs)))
            report_oldest();
        // A run that stops reports the flights under way first, so that the flights are named in
        // their order, each once, as in a run of one flight at a time.
        if (out_of_memory || report.failed())
            while (!pending.empty()) report_oldest();
        if (out_of_memory || report.failed()) {
            results.push_back(not_checked_flight(f, out_of_memory ? memory_reason()
                                                    : fr          ? "le rapport ne peut plus être écrit"
                                                                  : "the report cannot be written any more"));
            if (out_of_memory) log_not_checked(counter, results.back().name, results.back().reason);
            progress_line(counter, flights.size(), results.back(), {});
            continue;
        }
        Pending p;
        try {
            if (loads_on_line) {
                p.work = std::make_unique<FlightWork>();
                p.work->name = f;
            } else {
                p.work = std::make_unique<FlightWork>(
                    load_flight(kept, counter, f, settings_wind, !pending.empty(), LoadQuestions::asked));
            }
            p.work->names = run_names[k];
        } catch (const std::bad_alloc&) {
            p.work.reset();
            reserve.reset();
            out_of_memory = true;
            while (!pending.empty()) report_oldest();
            results.push_back(not_checked_flight(f, memory_reason()));
            log_not_checked(counter, results.back().name, results.back().reason);
            progress_line(counter, flights.size(), results.back(), {});
            continue;
        }
        p.outputs = std::move(outputs);
        FlightWork* w = p.work.get();
        if (loads_on_line) {
            // What is read ahead of the load is let go with the load's part (the parts are let go once run).
            auto ahead = std::make_shared<FlightReadAhead>();
            p.line = line.add(
                [w, ahead, &kept] { *ahead = read_flight_ahead(w->name, rguard00.qforce_gps_a, kept.frame); },
                [w, ahead, &kept, counter, &settings_wind] { return load_in_turn(*w, *ahead, kept, counter, settings_wind); },
                [w] { check_flight_work(*w); });
        } else {
            p.line = line.add([w] { check_flight_work(*w); });
        }
        pending.push_back(std::move(p));
        if (!thresholds_kept) thresholds_kept = keep_allocator_thresholds(line.helpers());
    }
    while (!pending.empty()) report_oldest();
    if (!flights.empty())
        log_message_f("\"" + std::string(fr ? "Vols contrôlés à la fois : " : "Flights checked at once: ") +
                      std::to_string(line.most_at_once()) + (fr ? " au plus, " : " at most, ") + std::to_string(threads) +
                      (fr ? " fil(s) de calcul demandé(s)" : " thread(s) asked") + "\"");

    // 6. Trailer: the terrain the last flight checked was checked over ("" when none was) and the
    // outlanding-field files, then each flight that was not checked, with its reason.
    report.write_line("");
    const std::string sep = fr ? ";" : ",";
    const CheckSettings settings = check_settings_in_force();  // the language of the trailer's names
    auto trailer = [&](std::string line) {
        if (line.size() > 256) line.resize(utf8_cut_length(line, 256));
        report.write_line(line);
    };
    trailer((fr ? "Fichier de terrain :" : "Terrain file :") + sep + last_terrain);
    // A CUP file that cannot be read (nor the copy of an address) was not used: its Warning line below
    // names it, never a "CUP file :" line.
    for (int i = 1; i <= std::min(loca00.nbcup, maxcup); ++i) {
        const std::string url = trimmed(rguard01.cupurl(i));
        LineStream probe;
        if (probe.open_unnoted(trimmed(rguard01.cupfile(i))) != 0) continue;
        trailer((fr ? "Fichier CUP :" : "CUP file :") + sep + (url.empty() ? trimmed(rguard01.cupfile(i)) : url));
    }
    if (!report_moved.empty())
        report.write_line((fr ? "Avertissement :" : "Warning :") + sep + report_name_field(kept_file, settings) + sep +
                          report_name_field(report_moved, settings));
    // Then what the settings in use could not give, and flight by flight what its load met that an
    // input could not give, each one not checked, and what is missing from the answer of each one
    // checked (AnswerGaps), and what a checked flight's reader must know of its answer (whole).
    struct TrailerLine {
        bool not_checked = false;
        int flight = 0;  // 0: the run's
        std::string name, text;
        bool whole = false;  // a note on an answer that is whole: in the report only
        bool said = false;   // said on standard error already (the settings' lines, when read)
    };
    std::vector<TrailerLine> lines;
    AnswerGaps gaps;
    std::size_t told = 0;
    auto gaps_to_lines = [&] {
        for (; told < gaps.gaps().size(); ++told) {
            const AnswerGaps::Gap& g = gaps.gaps()[told];
            lines.push_back({false, g.flight, g.name, g.text, false, g.flight > 0 && said_when_met(g.text)});
        }
    };
    for (const Shortfall& w : settings_whole) lines.push_back({false, 0, w.file, w.what, true, true});
    for (const Shortfall& w : settings_said) gaps.add(w);
    gaps_to_lines();
    for (TrailerLine& l : lines) l.said = true;
    for (const Shortfall& w : run_lost) gaps.add(w);
    gaps_to_lines();
    int not_checked = 0, warned = 0, counter = 0;
    for (const BatchFlight& r : results) {
        ++counter;
        for (std::size_t k = 0; k < r.shortfall_count; ++k) gaps.add(r.shortfall(k, kept_texts), counter, r.name);
        // Every warning said while the flight was loaded and checked (on standard error then) is in
        // the trailer too, after the flight's other lines, unless a line of the flight or of the run
        // says it already.
        auto heard_lines = [&] {
            for (const std::uint32_t heard : r.heard()) {
                const std::string& w = kept_texts.text(heard);
                bool told = w == r.reason;
                for (const TrailerLine& l : lines)
                    told = told || ((l.flight == counter || l.flight == 0) && line_tells(l.text, w));
                if (!told) lines.push_back({false, counter, r.name, w, true, true});
            }
        };
        if (r.status != LoadStatus::checked) {
            ++not_checked;
            gaps_to_lines();
            // A reason said on standard error while the flight was loaded is not said there again.
            lines.push_back({true, counter, r.name, r.reason, false, r.reason_said});
            heard_lines();
            continue;
        }
        if (r.partial()) ++warned;
        for (const std::uint32_t w : r.lacking()) gaps.add_lacking(counter, r.name, kept_texts.text(w));
        gaps_to_lines();
        // A flight whose fixes ran back in time or had fixes left out was checked over what its file
        // holds: it is told in the same way, but its answer is whole.
        for (const std::uint32_t w : r.warnings()) lines.push_back({false, counter, r.name, kept_texts.text(w), true});
        heard_lines();
    }
    // The log that lost texts (told on standard error when it happened): a run's output not whole.
    const LogLoss log_lost = log_loss();
    if (!log_lost.name.empty())
        lines.push_back({false, 0, log_lost.name,
                         (fr ? "le journal n'est pas complet : " : "the log is not whole: ") + log_lost.why, false, true});
    for (const TrailerLine& l : lines)
        report.write_line((l.not_checked ? (fr ? "Non contrôlé :" : "Not checked :") : (fr ? "Avertissement :" : "Warning :")) +
                          sep + report_name_field(l.name, settings) + sep + report_name_field(l.text, settings));
    const bool written = report.close();
    if (verdbg00.qdbg_l_0) log_account();

    // What failed, on standard error.
    for (const TrailerLine& l : lines) {
        if (l.whole || l.said) continue;
        const std::string name = to_terminal_text(l.name), text = to_terminal_text(l.text);
        if (l.flight == 0)
            std::fprintf(stderr, "Rangeguard: warning: %s: %s\n", name.c_str(), text.c_str());
        else if (l.not_checked)
            std::fprintf(stderr, "Rangeguard: flight %d not checked: %s: %s\n", l.flight, name.c_str(), text.c_str());
        else
            std::fprintf(stderr, "Rangeguard: flight %d: warning: %s: %s\n", l.flight, name.c_str(), text.c_str());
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
    return not_checked > 0 || gaps.any() || !log_loss().name.empty() ? kBatchFlightsNotChecked : kBatchDone;
}

