#include "app/batch_flights.hpp"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <new>
#include <optional>

#include "airspace/airspace.hpp"
#include "app/batch_names.hpp"
#include "app/batch_trailer.hpp"
#include "app/load_services.hpp"
#include "app/open_file.hpp"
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
// fixes, landing fields, escape paths, what the check was handed and the working window of its terrain
// load (which shares the terrain's grid) are let go there, on the thread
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
    r.window_records.reset();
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
        f.load.window_records.reset();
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


// Why a flight was not checked when the memory ran out even with it loaded and checked alone.
std::string memory_reason_alone() {
    return cmndta001.qfr ? "la mémoire a manqué, même pour ce vol contrôlé seul"
                         : "the memory ran out, even with this flight checked alone";
}

// Why a flight was not checked when the report could not be written any more.
std::string report_failed_reason() {
    return cmndta001.qfr ? "le rapport ne peut plus être écrit" : "the report cannot be written any more";
}

// The flights of a run loaded and checked on the work line (a flight's work: its load, then its check),
// several at once, their loads taking turns in the flights' order (the line's parts in turn, which no
// thread waits for; a flight's file read and its fixes projected ahead of its turn, on any thread): at
// most two flights for each of the line's helpers and one more under way and not yet reported, so that
// the memory does not grow with the flights. They are reported on the run's thread in their order, with
// what each one told. A flight whose outputs take the name of another flight's waits for that one to be
// reported, so that the names are chosen as one after the other. A load on the line asks nothing: a
// flight whose load comes to a question is loaded again on the run's thread, in its turn, once the
// flights before it are reported. When any load may ask whatever its flight (loads_may_ask), the
// flights are loaded on the run's thread and checked on the line.
//
// The memory running out in a flight's load or check costs no flight while fewer flights at once
// would do: once the flights under way are done, the flight is loaded and checked again alone on the
// run's thread, and from then on at most half as many flights are under way at once (down to one).
// Only a flight that runs out of memory alone is given up (memory_reason_alone), and the run goes on
// with the next. The memory running out where the run itself needs it (its report lines, what it keeps
// of each flight) stops the run: the room kept back (`reserve_`) is given back so that the flights left
// can still be named and the report ended.
class FlightsRun {
public:
    FlightsRun(ReportFile& report, LoadMemory& kept, KeptTexts& texts, const std::vector<std::string>& flights,
               const SettingsWind& settings_wind)
        : report_(report), kept_(kept), texts_(texts), flights_(flights), settings_wind_(settings_wind),
          names_(names_in_run(flights)), threads_(thread_count(rguard00.num_threads)),
          output_settings_(check_settings_in_force()), loads_on_line_(!loads_may_ask()), line_(threads_) {
        // Room kept back for the end of the run. Never written, it holds the room without taking a
        // page of memory.
        try {
            reserve_ = std::make_unique_for_overwrite<char[]>(std::size_t(1) << 20);
        } catch (const std::bad_alloc&) {
            done_.run_stopped = true;  // not even that room: no flight can be checked
        }
    }

    FlightsChecked run() {
        for (std::size_t k = 0; k < flights_.size(); ++k) add_flight(k);
        while (!pending_.empty()) report_oldest();
        if (!flights_.empty())
            log_message_f("\"" + std::string(cmndta001.qfr ? "Vols contrôlés à la fois : " : "Flights checked at once: ") +
                          std::to_string(line_.most_at_once()) + (cmndta001.qfr ? " au plus, " : " at most, ") +
                          std::to_string(threads_) +
                          (cmndta001.qfr ? " fil(s) de calcul demandé(s)" : " thread(s) asked") + "\"");
        return std::move(done_);
    }

private:
    struct Pending {
        std::unique_ptr<FlightWork> work;
        std::size_t line = 0;              // its number on the work line
        std::vector<std::string> outputs;  // its outputs' first names
    };

    bool stopped() const { return done_.run_stopped || report_.failed(); }
    std::string stop_reason() const { return done_.run_stopped ? memory_reason() : report_failed_reason(); }
    // The memory ran out where the run itself needed it: the run stops.
    void stop_for_memory() {
        reserve_.reset();
        done_.run_stopped = true;
    }

    // Flight number k (from 0) under way: loaded on the run's thread or on the line, then checked on
    // the line, once the flights under way leave room for it.
    void add_flight(std::size_t k);
    // The oldest flight under way: its end awaited, then its report line and what it told.
    void report_oldest();
    // A flight not checked, reported in its place with `reason`.
    void report_not_checked(const std::string& name, std::string reason, int counter) {
        done_.results.push_back(not_checked_flight(name, std::move(reason)));
        if (done_.run_stopped || done_.results.back().reason == memory_reason_alone())
            log_not_checked(counter, done_.results.back().name, done_.results.back().reason);
        progress_line(counter, flights_.size(), done_.results.back(), {});
    }
    // The flight's load or check ran out of memory: the flights under way are done, the flights under
    // way from now on fewer, and the flight loaded and checked again alone, here.
    void check_again_alone(FlightWork& w, int counter);
    // The flights under way at most now, before the next one is added.
    std::size_t most_under_way() const {
        return std::min(2 * std::size_t(line_.helpers()) + 1, at_once_);
    }
    // Reports a flight whose work is done: its report line written and what it told told.
    std::string report_done(FlightWork& w, int counter);

    ReportFile& report_;
    LoadMemory& kept_;
    KeptTexts& texts_;
    const std::vector<std::string>& flights_;
    const SettingsWind& settings_wind_;
    const std::vector<NamesInRun> names_;
    const int32_t threads_;
    const CheckSettings output_settings_;
    const bool loads_on_line_;
    std::deque<Pending> pending_;
    WorkLine line_;
    std::size_t at_once_ = std::size_t(-1);  // the flights under way at most, lowered when the memory runs out
    bool thresholds_kept_ = false;           // the allocator's thresholds (keep_allocator_thresholds)
    PassThreadsTold threads_told_;
    std::unique_ptr<char[]> reserve_;
    FlightsChecked done_;
};

void FlightsRun::check_again_alone(FlightWork& w, int counter) {
    // The flights after it that are under way are done first (up to one whose load kept its turn to
    // ask: the loads after it wait for it), so that it runs alone.
    bool all_done = true;  // no work of the line left under way
    for (Pending& q : pending_) {
        try {
            line_.finish(q.line);
        } catch (const std::bad_alloc&) {
            q.work->out_of_memory = true;
        }
        if (q.work->load.status == LoadStatus::asks) {
            all_done = &q == &pending_.back();
            break;
        }
    }
    const std::size_t under_way = std::min(pending_.size() + 1, std::size_t(std::max(threads_, 1)));
    at_once_ = std::max<std::size_t>(1, std::min(at_once_, under_way) / 2);
    const bool fr = cmndta001.qfr;
    log_message_f("\"" + std::string(fr ? "Vol " : "Flight ") + std::to_string(counter) + " (" + w.name +
                  (fr ? ") : la mémoire a manqué avec " : "): the memory ran out with ") + std::to_string(under_way) +
                  (fr ? " vol(s) en cours : contrôlé de nouveau avec moins de vols à la fois (seul, puis au plus "
                      : " flight(s) under way: checked again with fewer flights at once (alone, then at most ") +
                  std::to_string(at_once_) + ")\"");
    w.out_of_memory = false;
    // Alone, and its passes on one thread, as in a run of one thread: the passes' threads need room of
    // their own. (While the reads ahead of the flights after a load that asks may still run, the thread
    // setting they may read is left as it is.)
    struct OnePassThread {
        bool held;
        int32_t setting = rguard00.num_threads;
        explicit OnePassThread(bool hold) : held(hold) {
            if (held) rguard00.num_threads = 1;
        }
        ~OnePassThread() {
            if (held) rguard00.num_threads = setting;
        }
    } one_thread(all_done);
    if (load_into(w, kept_, counter, settings_wind_, false, LoadQuestions::asked)) check_flight_work(w);
}

std::string FlightsRun::report_done(FlightWork& w, int counter) {
    std::string verdict;
    try {
        const LogLinesHeld held;  // the flight's log lines written in one go, when it is done
        report_flight(report_, kept_, counter, w);
        log_pass_threads(threads_told_, w.load.pass_threads);
        FlightReported done = reported_of(w, texts_);
        done_.results.push_back(std::move(done.kept));
        verdict = std::move(done.verdict);
        if (!done.terrain.empty()) done_.last_terrain = std::move(done.terrain);
    } catch (const std::bad_alloc&) {
        stop_for_memory();
        done_.results.push_back(not_checked_flight(w.name, memory_reason()));
    }
    return verdict;
}

void FlightsRun::report_oldest() {
    Pending p = std::move(pending_.front());
    pending_.pop_front();
    const int counter = int(done_.results.size()) + 1;
    FlightWork& w = *p.work;
    try {
        line_.finish(p.line);
    } catch (const std::bad_alloc&) {
        w.out_of_memory = true;
    }
    if (w.load.status == LoadStatus::asks) {
        // Its load came to a question: loaded again here, where it may ask, what it tells told at
        // once, then checked here; the turn passed to the flights after it.
        if (!stopped()) load_into(w, kept_, counter, settings_wind_, false, LoadQuestions::asked);
        line_.pass_turn(p.line);
        if (w.load.status == LoadStatus::asks) w.load.status = LoadStatus::not_loaded;  // not loaded again
        check_flight_work(w);
    }
    if (w.out_of_memory && !stopped()) check_again_alone(w, counter);
    if (stopped()) {
        // As in a run that stopped before this flight: nothing of it is told.
        report_not_checked(w.name, stop_reason(), counter);
    } else if (w.out_of_memory) {
        // Its memory ran out alone: nothing of it is told but that.
        ++done_.memory_given_up;
        report_not_checked(w.name, memory_reason_alone(), counter);
    } else {
        const std::string verdict = report_done(w, counter);
        if (done_.run_stopped) log_not_checked(counter, done_.results.back().name, done_.results.back().reason);
        progress_line(counter, flights_.size(), done_.results.back(), verdict);
    }
    p.work.reset();  // what is left of its load let go here
}

void FlightsRun::add_flight(std::size_t k) {
    const std::string& f = flights_[k];
    const int counter = int(k) + 1;
    std::vector<std::string> outputs;
    for (const PlannedOutput& o : flight_outputs(f, names_[k], output_settings_)) outputs.push_back(o.path);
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
    while (!pending_.empty() && (pending_.size() >= most_under_way() || std::any_of(pending_.begin(), pending_.end(), shares_outputs)))
        report_oldest();
    // A run that stops reports the flights under way first, so that the flights are named in
    // their order, each once, as in a run of one flight at a time.
    if (stopped())
        while (!pending_.empty()) report_oldest();
    if (stopped()) {
        report_not_checked(f, stop_reason(), counter);
        return;
    }
    Pending p;
    try {
        p.work = std::make_unique<FlightWork>();
        p.work->name = f;
        p.work->names = names_[k];
        // A load here that runs out of memory is loaded again alone when its flight is reported.
        if (!loads_on_line_) load_into(*p.work, kept_, counter, settings_wind_, !pending_.empty(), LoadQuestions::asked);
    } catch (const std::bad_alloc&) {
        p.work.reset();
        stop_for_memory();
        while (!pending_.empty()) report_oldest();
        report_not_checked(f, memory_reason(), counter);
        return;
    }
    p.outputs = std::move(outputs);
    FlightWork* w = p.work.get();
    if (loads_on_line_) {
        // What is read ahead of the load is let go with the load's part (the parts are let go once run).
        auto ahead = std::make_shared<FlightReadAhead>();
        LoadMemory& kept = kept_;
        const SettingsWind& settings_wind = settings_wind_;
        p.line = line_.add(
            [w, ahead, &kept] { *ahead = read_flight_ahead(w->name, rguard00.qforce_gps_a, kept.frame); },
            [w, ahead, &kept, counter, &settings_wind] { return load_in_turn(*w, *ahead, kept, counter, settings_wind); },
            [w] { check_flight_work(*w); });
    } else {
        p.line = line_.add([w] { check_flight_work(*w); });
    }
    pending_.push_back(std::move(p));
    if (!thresholds_kept_) thresholds_kept_ = keep_allocator_thresholds(line_.helpers());
}

}  // namespace

FlightsChecked check_flights(ReportFile& report, LoadMemory& kept, KeptTexts& texts,
                             const std::vector<std::string>& flights, const SettingsWind& settings_wind) {
    return FlightsRun(report, kept, texts, flights, settings_wind).run();
}
