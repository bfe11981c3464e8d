#include "app/open_file.hpp"
#include "foundation/platform/path_separators.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <ctime>
#include <optional>
#include <new>
#include <string>

#include "foundation/map_hooks.hpp"
#include "app/check_case.hpp"
#include "app/load_road.hpp"
#include "app/load_services.hpp"
#include "check/check_local.hpp"
#include "foundation/file_read.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "foundation/utm.hpp"
#include "records/read_ftr.hpp"
#include "records/read_igc.hpp"
#include "settings/read_local.hpp"
#include "settings/settings_file.hpp"
#include "shared/shared_state.hpp"
#include "tasks/def_wp.hpp"
#include "tasks/read_fpl.hpp"
#include "terrain/dwnld_srtm.hpp"
#include "terrain/geogra.hpp"
#include "terrain/get_new_filenames.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/topogr.hpp"

namespace fs = std::filesystem;

namespace load_road {

bool qfr() { return cmndta001.qfr; }

// Tells the message in the language of the messages; gives it back on one line (the cause of a step that
// stops with it).
std::string message(int32_t level, const std::string& en, const std::string& fr) {
    return error_message_rgd_told(level, qfr() ? fr : en);
}

bool file_exists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && fs::is_regular_file(fs::path(name), ec);
}

std::string landscape_name(const FlightPlan& plan) { return trimmed(plan.f2.landscape); }

// True unless the flight's simulator generation (2 or 3) has no install folder on this computer.
bool generation_installed(int32_t generation) {
    if (generation == 2) return !trimmed(inst00.instpath2).empty();
    if (generation == 3) return !trimmed(inst00.instpath3).empty();
    return true;
}

// The landscapes folder of the simulator's generation: install folder + "/Landscapes" (`current` when
// that generation is not installed).
std::string landscapes_folder(int32_t generation, const std::string& current) {
    const std::string& inst = generation == 2 ? inst00.instpath2 : inst00.instpath3;
    if (generation != 2 && generation != 3) return current;
    if (!generation_installed(generation)) return current;
    const std::string folder(without_trailing_separators(trimmed(inst)));
    return linux_path(join_path(folder, "Landscapes"));
}

// A file of the flight's landscape: landscapes/L/L + ext; blank when the landscape name is not one safe
// file name (it would lead outside the landscapes folder).
std::string landscape_file(const FlightPlan& plan, const std::string& ext, const std::string& landscapes) {
    const std::string l = landscape_name(plan);
    if (!safe_file_name(l)) return {};
    const std::string folder(without_trailing_separators(trimmed(landscapes)));
    return find_path_nocase(join_path(folder, {l, l + ext}));
}

// The landscape's airspace file of a third-generation flight, with airspace display and checking on,
// for this flight: what the settings held is kept in `held` (the first time in a load) for the next
// load to put back.
void third_generation_airspace(const FlightPlan& plan, const std::string& landscapes,
                               std::optional<LandscapeAirspace>& held) {
    const std::string air = landscape_file(plan, ".air", landscapes);
    if (air.empty()) return;
    if (!held) held = LandscapeAirspace{as000c.aspfile, as0003.qcheckas, as0003.qshowas, {}};
    held->file_set = air;
    as000c.aspfile = air;
    as0003.qcheckas = true;
    as0003.qshowas = true;
}

// A load starts from the settings' airspace: what a landscape's own airspace file stood in for in the
// load before is put back, unless the records changed since (new settings read: they stand).
void settings_airspace_back(std::optional<LandscapeAirspace>& held) {
    if (!held) return;
    if (as000c.aspfile == held->file_set && as0003.qcheckas && as0003.qshowas) {
        as000c.aspfile = held->file_before;
        as0003.qcheckas = held->check_before;
        as0003.qshowas = held->show_before;
    }
    held.reset();
}

// The landscape's files are missing; when the flight's simulator generation is not installed at all,
// the message says so (rather than showing the landscape below an empty folder). The text said, on
// one line.
std::string landscape_not_installed(const FlightPlan& plan, int32_t level) {
    const std::string l = slash_safe(landscape_name(plan));
    const int32_t gen = inst00.condor_version;
    std::string en = "Landscape " + l + "/is not correctly installed", fr = "La scène " + l + "/n'est pas correctement installée";
    if (!generation_installed(gen)) {
        const std::string g = std::to_string(gen);
        en += ":/this flight was flown in Condor " + g + ", which is not installed on this computer";
        fr += " :/ce vol a été fait avec Condor " + g + ", qui n'est pas installé sur cet ordinateur";
    }
    return message(level, en, fr);
}

std::string memory_problem(const char* what) {
    log_message_f(what);
    return message(s_error, "Memory allocation problem", "Problème d'allocation mémoire");
}

std::string no_fix(const std::string& name) {
    return message(s_warning, slash_safe(name) + "/No fix in the flight recording",
                   slash_safe(name) + "/Aucun point dans l'enregistrement de vol");
}

bool is_grid_name(std::string_view n) { return has_dem_ext(n) || has_asc_ext(n); }

// The wind of the flight plan: its first weather zone (the base zone 0, which every reader fills),
// told on the console trace; nothing is put in force.
SettingsWind plan_wind(const FlightPlan& plan) {
    return wind_traced(plan.w1.windspeed(0) * 3.6f, plan.w1.winddir(0));
}

// The flight's task points from its plan, in the landscape frame once the read step has them there,
// and its glider.
void take_plan_and_glider(LoadedFlight& flight) {
    const int32_t nwp = std::clamp(flight.plan.f0.nb_wp, 0, maxtp + 1);
    flight.task.clear();
    for (int32_t k = 0; k < nwp; ++k) flight.task.push_back({flight.plan.f1.tpx(k), flight.plan.f1.tpy(k)});
    flight.glider.name = trimmed(flight.plan.g1.glider);
    flight.glider.vfmax = loca00.vfmax;
}

// The box of a track (landscape metres in the frame `frame`) in latitude and longitude, for the
// map-area editor (nothing in it: a track without fixes).
FlightBox track_box(const LoadedFlight& flight, const Projection& frame) {
    const auto& pp = flight.ppsec;
    float x1 = 1e30f, x2 = -1e30f, y1 = 1e30f, y2 = -1e30f;
    for (int32_t k = 1; k <= flight.ntot; ++k) {
        x1 = std::min(x1, pp(1, k));
        x2 = std::max(x2, pp(1, k));
        y1 = std::min(y1, pp(2, k));
        y2 = std::max(y2, pp(2, k));
    }
    FlightBox m;
    if (flight.ntot < 1) return m;
    for (float x : {x1, x2})
        for (float y : {y1, y2}) {
            float lat = 0.0f, lon = 0.0f;
            if (xytolatlon(frame, x, y, lat, lon) != 1) continue;
            m.min_lat = std::min(m.min_lat, lat);
            m.max_lat = std::max(m.max_lat, lat);
            m.min_lon = std::min(m.min_lon, lon);
            m.max_lon = std::max(m.max_lon, lon);
        }
    return m;
}

// The console frame of a flight in the log.
void frame_in_log(const std::string& name) {
    log_message_f("\"\"");
    log_message_f(std::string(52, '-'));
    log_message_f("\"\"");
    log_message_f("\"" + name + "\"");
    log_message_f("\"\"");
}

// A time the user reads (whole seconds).
std::string hms(float secs) { return left_adjust(whole_hms(secs)); }
// A stopwatch reading on the console (with its hundredths).
std::string elapsed_text(float secs) {
    std::string t;
    to_hms(secs, t, 12);
    return left_adjust(t);
}

// What an input read for the flight could not give goes with the flight's (`to`), each thing once (a
// load restarted after a terrain download reads the same files again).
void add_shortfalls(std::vector<Shortfall>& to, const std::vector<Shortfall>& met) {
    for (const Shortfall& s : met)
        if (std::find(to.begin(), to.end(), s) == to.end()) to.push_back(s);
}

// A flight loaded up to its check with its airspace zones still to choose (PendingCheck::airspace):
// chosen, the check's airspace, and what the read could not give among the flight's shortfalls, as
// when the load reads them.
LoadResult airspace_chosen(LoadResult r) {
    const AirspaceChoice choose = std::move(r.pending.airspace);
    r.pending.airspace = nullptr;
    if (std::shared_ptr<const Airspace> read = choose()) r.airspace = std::move(read);
    add_shortfalls(r.shortfalls, r.airspace->read.shortfalls);
    return r;
}

// At the entry of every load: the terrain generated from the last download becomes the current one,
// with its map image; what could not be made is not pointed at (the downloaded grid stays the
// terrain, relief shading stands in for the image).
void take_generated_terrain() {
    if (rguard00.qgot_srtm && rguard02.qgentrn) {
        if (file_exists(trimmed(rguard01.new_trnfile))) trn00c.trnfile = rguard01.trnf_00 = rguard01.new_trnfile;
        const bool map_made = file_exists(trimmed(rguard01.new_mapfile));
        rguard01.mapfile = rguard01.mapf_00 = map_made ? rguard01.new_mapfile : std::string();
        rguard02.qgenmap = rguard02.qgentrn = false;
    }
    rguard00.qgot_srtm = false;
}

// One load of a flight file through the road, step by step in the order of the load. A step that
// ends the load has told why in its own message (or a routine it called has); the load's journal
// hears it, and it becomes the reason in the result, unless the step gives the cause itself (a
// message told later, or none, would point the wrong way).
class FlightLoad {
public:
    FlightLoad(FlightDisplay& out, LoadMemory& kept, const SettingsWind& settings_wind, const MessageJournal& heard,
               LoadUpTo up_to, LoadQuestions questions, FlightReadAhead* read_ahead)
        : out_(out),
          kept_(kept),
          settings_wind_(settings_wind),
          heard_(heard),
          up_to_(up_to),
          questions_(questions),
          read_ahead_(read_ahead),
          files_(files_in_force()) {}

    LoadResult run(std::string infile) {
        infile_ = std::move(infile);
        if (questions_ == LoadQuestions::left_to_the_run && !kept_.may_ask) kept_.may_ask = loads_may_ask();
        if (questions_ == LoadQuestions::left_to_the_run && *kept_.may_ask) {
            result_.status = LoadStatus::asks;
            result_.files = files_;
            return std::move(result_);
        }
        for (;;) {  // a load restarts here after a terrain download
            start();
            if (!file_usable() || !read_flight() || !duration_usable())
                return stopped(asks_ ? LoadStatus::asks : LoadStatus::not_loaded);
            if (!outlanding_files()) return stopped(LoadStatus::asks);
            if (!listing_and_airport_file()) return stopped(LoadStatus::not_loaded);
            const Road road = load_terrain();
            if (road == Road::stop) return stopped(LoadStatus::not_loaded);
            if (road == Road::restart) continue;
            flight_in_log();
            hand_over_map();
            if (!landing_fields_known()) return stopped(LoadStatus::not_checked);
            read_flights_airspace();
            prepare_check();
            result_.flight = std::move(flight_);
            result_.files = files_;
            if (up_to_ == LoadUpTo::check_inputs) {
                result_.status = LoadStatus::loaded;
                return std::move(result_);
            }
            LoadResult r = check_loaded(std::move(result_), out_);
            note_checked_terrain(r, kept_);
            return r;
        }
    }

private:
    enum class Road { go, stop, restart };

    LoadResult stopped(LoadStatus status) {
        result_.status = status;
        result_.reason = why_.empty() ? heard_.last() : why_;
        result_.flight = std::move(flight_);
        result_.files = files_;
        return std::move(result_);
    }

    // A step stops the load with a message of its own, which is the cause.
    bool refuse(int32_t level, const std::string& en, const std::string& fr) {
        why_ = error_message_rgd_told(level, qfr() ? fr : en);
        return false;
    }

    // A step stopped the load: its cause, when it gives one.
    bool stop_at(const StepOutcome& step) {
        why_ = step.why;
        result_.question_unanswered = step.unanswered;
        asks_ = step.asks;
        return false;
    }

    // The previous flight and its terrain grid let go.
    void start() {
        settings_airspace_back(kept_.landscape_airspace);
        if (!rguard02.qbatch) prg_bar(-3);
        t_load_ = elapsed_time();
        flight_ = LoadedFlight{};
        result_.window_records.reset();
        result_.warnings.clear();
        result_.wind.reset();
        result_.lacking.clear();
        result_.shortfalls.clear();
        result_.question_unanswered = false;
        result_.fields = Fields{};
        why_.clear();
        instead_ = TerrainInstead{};
    }

    // The kind of the file from its name, and a file that is there to be read; its name framed in the
    // log.
    bool file_usable() {
        flight_.file = infile_;  // also a name refused here
        if (!flight_file_kind(infile_, cext_))
            return refuse(s_error, slash_safe(infile_) + " : not a Condor or IGC flight track",
                          slash_safe(infile_) + " : pas un enregistrement de vol (Condor ou IGC)");
        flight_.file = infile_;  // with ".ftr" appended to a name that had no extension
        flight_.cext = cext_;
        frame_in_log(infile_);
        files_.igc = case_blind_compare(cext_, "igc");
        flight_.kind = files_.igc ? FlightKind::igc : FlightKind::ftr;
        std::string why;
        const int st = regular_file_status(infile_, why);
        if (st == 0) return true;
        if (st == ENOENT || st == ENOTDIR)
            return refuse(s_warning, slash_safe(infile_) + "/Flight recording cannot be found",
                          slash_safe(infile_) + "/Enregistrement de vol introuvable");
        // a folder, a FIFO, a device: never read as a flight
        return refuse(s_warning, slash_safe(infile_) + "/Flight recording cannot be read: " + why,
                      slash_safe(infile_) + "/Enregistrement de vol illisible : " + why);
    }

    // The track or the IGC file, up to its terrain file; an IGC's word on its fixes' times and its
    // recordings goes with the load's warnings and to the summary.
    bool read_flight() {
        IgcReadResult igc;
        StepOutcome read = flight_.kind == FlightKind::igc
                               ? read_igc_flight(flight_, files_, kept_, settings_wind_, questions_, read_ahead_,
                                                 igc.warnings)
                               : read_track(flight_, files_, kept_.terrain_header, kept_.landscape_airspace);
        flight_.time_word = igc.on_one_line();
        result_.warnings.insert(result_.warnings.end(), igc.warnings.begin(), igc.warnings.end());
        if (!read.ok) return stop_at(read);
        trnf1_ = std::move(read.terrain);
        wind_ = read.wind;
        result_.wind = read.wind;
        read_frame_ = read.frame ? read.frame->projection : Projection{};
        box_ = read.box;
        instead_ = std::move(read.instead);
        return true;
    }

    // Fixes that run backwards in time, or a flight shorter than 120 s, are refused. The IGC reader
    // keeps the fixes on the flight's time line: when it left out more fixes off the line than it kept,
    // and what it kept is too short, the file runs backwards.
    bool duration_usable() {
        const auto& pp = flight_.ppsec;
        const float dur = pp(0, flight_.ntot) - pp(0, 1);
        const auto& off = flight_.time_line.off_line;
        if (dur < 120.0f && !off.empty() && off.front().fixes > flight_.ntot && off.front().after_fix >= 1) {
            const std::string at = hms(off.front().written),
                              before = hms(std::fmod(pp(0, off.front().after_fix), 86400.0f));
            const std::string line = std::to_string(off.front().line), n = std::to_string(off.front().fixes);
            flight_.ntot = 0;
            return refuse(s_warning,
                          slash_safe(infile_) + "/The fixes run backwards in time: " + n + " fixes from line " + line +
                              " (" + at + ") lie before the one before them (" + before + ")",
                          slash_safe(infile_) + "/Les points remontent le temps : " + n + " points depuis la ligne " +
                              line + " (" + at + ") précèdent celui d'avant (" + before + ")");
        }
        if (dur < 0.0f) {
            const std::string first = hms(pp(0, 1)), last = hms(pp(0, flight_.ntot));
            flight_.ntot = 0;
            return refuse(s_warning,
                          slash_safe(infile_) + "/The fixes run backwards in time: the last (" + last +
                              ") lies before the first (" + first + ")",
                          slash_safe(infile_) + "/Les points remontent le temps : le dernier (" + last +
                              ") précède le premier (" + first + ")");
        }
        if (120.0f > dur) {
            const std::string d = hms(std::fabs(dur));
            flight_.ntot = 0;
            return refuse(s_warning, "Flight duration (" + d + ") too short ", "Durée de vol (" + d + ") trop courte");
        }
        return true;
    }

    // A foreign IGC without an outlanding-field file: said, and the add-CUP dialog; the load goes on.
    // False: the dialog is left to the run (the load stops before it).
    bool outlanding_files() {
        foreign_ = files_.igc && !files_.condor_igc;
        if (questions_ == LoadQuestions::left_to_the_run && foreign_ && loca00.nbcup == 0) return false;
        ask_for_field_files(foreign_);
        return true;
    }

    // The flight's output names; the landscape's airport file of a flight read with its landscape.
    bool listing_and_airport_file() {
        flight_.names = output_names(infile_);
        if (foreign_) {
            files_.airport.clear();
            return true;
        }
        files_.airport = landscape_file(flight_.plan, ".apt", files_.landscapes);
        if (file_exists(files_.airport)) return true;
        console_free("aptfile=" + files_.airport);
        console_free("aptfile cannot be found");
        return refuse(s_error, slash_safe(files_.airport) + "/Airport file cannot be found: the flight is not loaded",
                      slash_safe(files_.airport) + "/Fichier des aérodromes introuvable : le vol n'est pas chargé");
    }

    // The terrain loader; when it asks for a download, the map-area editor and the download, then the
    // load again.
    Road load_terrain() {
        console_free("Terrain loading " + elapsed_text(elapsed_time() - t_load_));
        if (!rguard02.qbatch) prg_bar(-2);
        const OverlapWindow* window = read_ahead_ && read_ahead_->overlap ? &*read_ahead_->overlap : nullptr;
        TerrainLoad load = geogra_flight(flight_, trnf1_, kept_.terrain_cache,
                                         load_neighbours(fields_of(lz0000), kept_.field_files.get(), flight_files()),
                                         window, wind_);
        if (read_ahead_) read_ahead_->overlap.reset();  // offered once
        if (load.overlap_from) kept_.frame.set_overlap_inputs(*load.overlap_from);
        result_.check.glide = load.glide;
        flight_.glider.polar = load.polar;
        result_.frame = load.utm;
        result_.pass_threads.add(load.pass_threads);
        landscape_ = std::move(load.landscape);
        result_.window_records = std::move(load.records);
        take_fields(load.fields);
        take_shortfalls(load.polar_shortfalls);
        if (load.result == 0) {
            // Declined, the download leaves the flight without a terrain; other ends are told by the
            // loader's own messages.
            if (!load.why.empty()) stop_at(stopped_by(no_terrain(load.why), load.question_unanswered));
            return Road::stop;
        }
        if (load.result != -1) return Road::go;
        // The download box: a track's from its fixes (landscape frame); an IGC's was taken in degrees
        // as it was read, before its fixes were projected (rows 1 and 2 now hold x and y).
        if (flight_.kind != FlightKind::igc) box_ = track_box(flight_, read_frame_);
        const StepOutcome got = choose_area_and_download(box_, files_);
        if (got.ok) return Road::restart;
        stop_at(got);
        return Road::stop;
    }

    void flight_in_log() {
        flight_baselines(flight_, landscape_);
        const auto& pp = flight_.ppsec;
        char ld[32];
        std::snprintf(ld, sizeof ld, "%.1f", double(result_.check.glide.fcalc));
        log_message_f("\"" + std::to_string(flight_.ntot) + (qfr() ? " points, durée " : " fixes, duration ") +
                      hms(pp(0, flight_.ntot) - pp(0, 1)) + (qfr() ? ", finesse de travail " : ", working L/D ") + ld +
                      ", " + std::to_string(result_.fields.nb_lnd()) + (qfr() ? " terrains d'atterrissage" : " landing fields") +
                      "\"");
    }

    // The terrain and map image to the window (also in batch mode).
    void hand_over_map() {
        files_.dem = is_grid_name(trimmed(files_.terrain));
        std::string trn_c, map_c;
        if (foreign_) {
            trn_c = trimmed(files_.terrain);
            map_c = files_.dem ? std::string() : trimmed(files_.map);
        } else {
            trn_c = trnf1_;
            const std::size_t q = trnf1_.find(".trn");
            map_c = files_.dem || q == std::string::npos ? std::string() : trnf1_.substr(0, q + 1) + "bmp";
        }
        const trn001_t& t = result_.window_records->terrain;
        UpdMap(map_c, trn_c, t.ni_scn, t.nj_scn, t.x_scn_mx, t.y_scn_mx);
        t_map_ = elapsed_time();
        if (!rguard02.qbatch) {
            prg_bar(-1);
            console_free("Map " + elapsed_text(t_map_ - t_load_));
            prg_bar(0);
        }
    }

    // The landing fields the terrain load gathered for the flight (a load that gathered none: the
    // table in force), and what their files could not give. A load for the map window shows the window
    // the table: the window's record is filled from it.
    void take_fields(LandingFieldsRead& read) {
        take_shortfalls(read.shortfalls);
        if (!read.table) {
            result_.fields = fields_of(lz0000);
            return;
        }
        result_.fields = std::move(*read.table);
        if (!rguard02.qbatch) lz0000 = result_.fields;
    }

    // A share of time out of range against no landing field at all is no answer (the rule a
    // re-computation refuses by too).
    bool landing_fields_known() {
        why_ = no_landing_field_refusal(result_.fields, infile_, cmndta001.qfr);
        return why_.empty();
    }

    // The airspace, read by the run for the display or the check; the zones go to the check. A load
    // up to the check of a run that reads in two steps only takes what the zones are chosen from: they
    // are chosen when the check begins, out of the loads' turn.
    void read_flights_airspace() {
        const bool asked = !trimmed(as000c.aspfile).empty() && (as0003.qshowas || as0003.qcheckas);
        const UtmFrame frame = result_.frame.value_or(UtmFrame{});  // the terrain's, its load being done
        const WindowRecords& window = *result_.window_records;
        if (asked && up_to_ == LoadUpTo::check_inputs && kept_.take_airspace) {
            result_.pending.airspace = kept_.take_airspace(frame, flight_.plan.f5, window);
            return;
        }
        if (asked && kept_.read_airspace)
            if (std::shared_ptr<const Airspace> read = kept_.read_airspace(frame, flight_.plan.f5, window))
                result_.airspace = std::move(read);
        take_shortfalls(result_.airspace->read.shortfalls);
    }

    void take_shortfalls(const std::vector<Shortfall>& met) { add_shortfalls(result_.shortfalls, met); }

    // What the terrain load's neighbours take of the flight's files: the airport file, and whether the
    // glider's polar may give the working glide ratio (a track, or a simulator IGC read with its
    // landscape).
    FlightFieldFiles flight_files() const {
        return FlightFieldFiles{files_.airport, !files_.igc || files_.condor_igc};
    }

    // What the check takes from the load and the records it wrote, the display values of the window
    // and the console lines told after the check.
    void prepare_check() {
        result_.check.settings = check_settings_in_force();
        flight_.condor_landscape = files_.igc && files_.condor_igc;
        PendingCheck& p = result_.pending;
        for (int i = 0; i <= 4; ++i) out_.uza(i) = result_.fields.quse(i) ? 1 : 0;
        p.fields_line = "uza " + std::to_string(out_.uza(0)) + " " + std::to_string(out_.uza(1)) + " " +
                        std::to_string(out_.uza(2)) + " " + std::to_string(out_.uza(3)) + " " + std::to_string(out_.uza(4));
        if (!foreign_)
            p.read_line = std::to_string(flight_.kind == FlightKind::igc ? 0 : flight_.ntot) + " fixes and " +
                          std::to_string(flight_.plan.f0.nb_wp) + " turn points read";
        out_.nseldif = result_.fields.qseldif() ? 1 : 0;
        out_.ndem = files_.dem ? 1 : 0;
        const WorkingWindow& w = landscape_.window;
        out_.xw1 = landscape_.flip_x(w.xmin_r);
        out_.xw2 = landscape_.flip_x(w.xmax_r);
        out_.yw1 = w.ymin_r;
        out_.yw2 = w.ymax_r;
        p.rect_line = "WRK RCT " + std::to_string(out_.xw1) + " " + std::to_string(out_.xw2) + " " +
                      std::to_string(out_.yw1) + " " + std::to_string(out_.yw2);
        p.landscape = std::move(landscape_);
        p.terrain = trimmed(p.landscape.trnfile);
        p.instead = instead_;
        p.file = infile_;
        p.last_heard = heard_.last();
        p.t_load = t_load_;
        p.t_map = t_map_;
    }

    FlightDisplay& out_;
    LoadMemory& kept_;
    const SettingsWind& settings_wind_;
    const MessageJournal& heard_;  // what the load and the routines it calls tell
    LoadResult result_;
    LoadedFlight flight_;  // the flight read, handed to the terrain loader and the check
    std::string why_;                             // the cause a step that stopped the load gave ("": none)
    TerrainInstead instead_;                      // the terrain the settings name, passed over
    Landscape landscape_;  // the landscape the terrain load gave
    std::string infile_, cext_;
    std::string trnf1_;     // the flight's terrain file as read (200 characters at most)
    SettingsWind wind_;     // the flight's wind as read, which its glide parameters take
    Projection read_frame_;  // the frame of the flight's terrain as read (none: no frame)
    FlightBox box_;          // the box of an IGC's fixes as read (a download's)
    bool foreign_ = false;  // an IGC not read with its landscape
    float t_load_ = 0.0f, t_map_ = 0.0f;
    LoadUpTo up_to_;
    LoadQuestions questions_;
    FlightReadAhead* read_ahead_;  // the flight's file read ahead of the load (null: none)
    bool asks_ = false;  // a step stopped before a question left to the run
    LoadFiles files_;    // the files settled for the flight, from those in force when the load began
};

}  // namespace load_road

using namespace load_road;


LoadFiles files_in_force() {
    LoadFiles f;
    f.terrain = trn00c.trnfile;
    f.map = rguard01.mapfile;
    f.airport = rguard01.aptfile;
    f.igc = rguard00.qigc;
    f.condor_igc = rguard00.qigc_condor;
    f.dem = rguard00.qdem;
    f.asc = rguard00.qasc;
    f.relief_shading = rguard00.nrelsha;
    f.landscapes = rguard01.lnd_path;
    return f;
}

void files_into_records(const LoadFiles& f) {
    trn00c.trnfile = f.terrain;
    rguard01.mapfile = f.map;
    rguard01.aptfile = f.airport;
    rguard00.qigc = f.igc;
    rguard00.qigc_condor = f.condor_igc;
    rguard00.qdem = f.dem;
    rguard00.qasc = f.asc;
    rguard00.nrelsha = f.relief_shading;
    rguard01.lnd_path = f.landscapes;
}

bool loads_may_ask() {
    return terrain_download_configured() || (rguard00.qautowg && rguard00.qupdconf && cmndta001.nauto_upd != 0);
}

void ask_for_field_files(bool foreign) {
    if (!foreign || loca00.nbcup != 0) return;
    message(s_error, "No .cup file defined", "Pas de Fichier .cup defini");
    add_cup_file();
}

BelowTerrain time_below_terrain(const LoadedFlight& flight, const TerrainGrid& zp, int32_t first, int32_t last,
                                float depth) {
    BelowTerrain b;
    const auto& pp = flight.ppsec;
    if (!pp.allocated() || !zp.allocated() || pp.lbound(1) > 0 || pp.ubound(1) < 3) return b;
    first = std::max({first, 1, pp.lbound(2)});
    last = std::min({last, flight.ntot, pp.ubound(2)});
    for (int32_t n = first; n <= last; ++n) {
        const float ground = z_ground_p(pp(1, n), pp(2, n), zp);
        if (ground <= -999999.0f) continue;  // off the terrain loaded
        const float under = ground - pp(3, n);
        if (!(under > depth)) continue;
        // Half the time to each neighbour within the span.
        b.seconds += (pp(0, std::min(n + 1, last)) - pp(0, std::max(n - 1, first))) / 2.0f;
        b.deepest = std::max(b.deepest, under);
    }
    return b;
}

std::string choose_flight_file(LoadMemory& kept) {
    std::string file;
    int len = 0;
    const std::string title =
        trimmed(cmndta000.app_name) + (qfr() ? " : Ouvrir un enregistrement de vol" : " : Open flight track");
    if (GetFileName(file, title, trimmed(kept.ftrpath), "*.ftr,*.igc", "IGC & FTR (Condor)", 0, len) != 1) return {};
    remove_trail_0(file);
    const std::string chosen = trimmed(file);
    if (chosen.empty()) return {};
    std::string folder, name;
    extract_path_name(chosen, folder, name);
    kept.ftrpath = folder;
    return chosen;
}

bool flight_file_kind(std::string& name, std::string& ext) {
    const std::size_t dot = path_extension_dot(name);
    if (dot == std::string::npos) {
        name += ".ftr";
        ext = "ftr";
        return true;
    }
    ext = name.substr(dot + 1, 12);
    return case_blind_compare(ext, "ftr") || case_blind_compare(ext, "igc");
}

LoadResult open_file(const std::string& file, FlightDisplay& out, LoadMemory& kept, const SettingsWind& settings_wind,
                     LoadUpTo up_to, LoadQuestions questions, FlightReadAhead* read_ahead) {
    MessageJournal heard;
    rguard00.icnv = 1;
    rguard00.qlocal = true;
    take_generated_terrain();
    std::string name = trimmed(file);
    if (name.empty() && questions == LoadQuestions::left_to_the_run) {
        LoadResult asks;
        asks.status = LoadStatus::asks;
        return asks;
    }
    if (name.empty()) name = choose_flight_file(kept);
    if (name.empty()) {
        LoadResult none;
        none.reason = heard.last();
        return none;
    }
    return FlightLoad(out, kept, settings_wind, heard, up_to, questions, read_ahead).run(name);
}

LoadResult check_loaded(LoadResult r, FlightDisplay& out) {
    const MessageJournal heard;  // what the check tells
    PendingCheck& p = r.pending;
    if (p.airspace) r = airspace_chosen(std::move(r));
    CheckCase c = prepare_check_case({std::move(p.landscape), std::move(r.fields), r.airspace, r.check.glide,
                                            r.check.settings, p.instead, r.shortfalls, p.file});
    CaseAnswer a = check_case(c, r.flight, out);
    CheckResult& chk = a.check;
    r.fields = std::move(c.fields);
    r.pass_threads.add(chk.pass_threads);
    if (chk.result != 1) {
        r.status = LoadStatus::not_checked;
        r.reason = heard.last().empty() ? p.last_heard : heard.last();
        return r;
    }
    // The flight's task to the map window, after its first check.
    if (!r.check.settings.batch) def_wp_n(r.flight.plan, r.flight.wp);
    r.outcome = std::move(chk.outcome);
    r.escapes = std::move(chk.escapes);
    r.lacking.insert(r.lacking.end(), a.lacking.begin(), a.lacking.end());
    r.warnings.insert(r.warnings.end(), a.warnings.begin(), a.warnings.end());
    r.shortfalls = std::move(a.shortfalls);
    const float t_end = elapsed_time();

    // The load's console summary.
    console_free(p.fields_line);
    if (!p.read_line.empty()) console_free(p.read_line);
    console_free("FINISH " + elapsed_text(elapsed_time() - t_end));
    console_free("Computing time : " + elapsed_text(t_end - p.t_map) + " - total : " + elapsed_text(t_end - p.t_load));
    console_free(p.rect_line);
    r.terrain = p.terrain;
    r.status = LoadStatus::checked;
    return r;
}

void note_checked_terrain(LoadResult& r, LoadMemory& kept) {
    if (r.status != LoadStatus::checked) return;
    // The terrain it was checked over when it differs from the one of the flight checked before (the
    // answer is whole; the note names that one too, so that the flights before are known by it).
    if (!kept.terrain.empty() && !same_path(r.terrain, kept.terrain))
        r.warnings.push_back(qfr() ? "contrôlé sur le terrain " + r.terrain + ", le vol contrôlé avant sur " + kept.terrain
                                   : "checked over the terrain " + r.terrain + ", the flight checked before over " +
                                         kept.terrain);
    kept.terrain = r.terrain;
}
