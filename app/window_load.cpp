#include "app/window_load.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "airspace/airspace_store.hpp"
#include "app/check_case.hpp"
#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "app/param_list.hpp"
#include "terrain/geogra.hpp"
#include "check/check_reports.hpp"
#include "foundation/logfile.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/messages.hpp"
#include "foundation/paths.hpp"
#include "foundation/text.hpp"
#include "foundation/utm.hpp"
#include "mapwindow/map_window.hpp"
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"

namespace mw_app {

namespace {

// What the window's loads keep, held by the installed services: the rows the load road and the check
// write (the window copies them), what the road keeps from one load to the next, what the last load
// handed its check (a re-computation starts from it), and what the run's log has told of the threads
// of the loads' and checks' passes.
struct LoadRows {
    FlightDisplay d;
    LoadMemory kept;
    CheckInputs check;
    // What the last load's check case took that a check again takes as it was: the landscape (its
    // grid shared), the terrain the settings named and that was passed over, and what the load's
    // inputs other than its airspace gave less of.
    Landscape landscape;
    TerrainInstead instead;
    std::vector<Shortfall> met;
    PassThreadsTold threads_told;
    FlightDisplay& rows() {
        if (!d.trj_c.allocated()) d.trj_c.allocate({0, 6}, {0, mw::kTrjRows - 1});
        if (!d.deg_c.allocated()) d.deg_c.allocate({0, 5}, {0, mw::kDegRows - 1});
        return d;
    }
};

mw::FlightResults results_of(int32_t r, const FlightDisplay& d, bool fresh, const EscapeTrack& escapes) {
    mw::FlightResults f;
    f.result = r;
    f.escapes = &escapes;
    f.fresh_flight = fresh;
    f.ntrj = d.trj_c.allocated() ? d.ntrj_c : 0;
    f.trj = f.ntrj > 0 ? d.trj_c.data() : nullptr;
    f.ndeg = d.deg_c.allocated() ? d.ndeg_c : 0;
    f.deg = f.ndeg > 0 ? d.deg_c.data() : nullptr;
    for (int i = 0; i < 5; ++i) f.uza[std::size_t(i)] = d.uza(i);
    f.seldif = d.nseldif;
    f.dem = d.ndem;
    f.xw1 = d.xw1;
    f.xw2 = d.xw2;
    f.yw1 = d.yw1;
    f.yw2 = d.yw2;
    return f;
}

// What the answer of a checked flight is not whole by (`gaps`: answer_gaps, the settings in use, then
// what its inputs and its check met), on the window's result line after its verdict: the first one
// whole, how many more with what is said of the flight (`said`, named by the flight file), each one in
// the log, as a batch report's trailer lists them. What is said of a flight whose answer is whole is
// in the log alone. The line is kept whole (the window lays a long one out in lines).
void note_shortfalls(const CheckOutcome& outcome, const CheckSettings& settings, const std::string& flight,
                     const std::string& terrain, const std::vector<Shortfall>& gaps,
                     const std::vector<std::string>& said) {
    std::vector<Shortfall> lost = gaps;
    for (const std::string& s : said) lost.push_back(Shortfall{flight, s, ShortfallOf::flight});
    const bool fr = settings.french;
    for (const Shortfall& s : lost) log_message_f("{W}" + slash_safe(s.file) + (fr ? " : " : ": ") + slash_safe(s.what));
    if (gaps.empty()) return;
    std::string line = end_of_check_message(outcome, settings) + (fr ? " -- réponse incomplète : " : " -- answer not whole: ") + lost[0].file +
                       (fr ? " : " : ": ") + lost[0].what;
    if (lost.size() > 1)
        line += " (+" + std::to_string(lost.size() - 1) + (fr ? ", voir le journal)" : " more, see the log)");
    // Through the window's message hook, as the check gives it the verdict.
    std::string folder, name;
    extract_path_name(terrain, folder, name);
    add_c_msg(line, flight, folder);
}

// What a load's airspace read gave less of, left out of what it met (a check again reads the airspace
// the settings name then).
std::vector<Shortfall> met_but_airspace(const std::vector<Shortfall>& met, const Airspace& airspace) {
    std::vector<Shortfall> v;
    for (const Shortfall& s : met)
        if (std::find(airspace.read.shortfalls.begin(), airspace.read.shortfalls.end(), s) ==
            airspace.read.shortfalls.end())
            v.push_back(s);
    return v;
}

// The window's frame records (utm000, which its map, its airspace store, its profiles and the IGC it
// writes read) take the frame of the flight's terrain: the one place the window fills them from a
// load's values. None: they stay as they were.
void window_takes_frame(const std::optional<UtmFrame>& frame) {
    if (frame) utm_set(*frame);
}

// The window's plan, track and task-point records (which its option slots, its airspace store and the
// settings editor's redrawing of the task read) take the loaded flight's values: the one place the
// window fills them from a load, once per load (a load that stopped: what it read of the flight).
void window_takes_flight(const LoadedFlight& flight) {
    put_plan_in_records(flight.plan);
    put_track_in_records(flight.track);
    put_task_in_records(flight.wp);
}

// The window's terrain records (trn001, trn002, the airspace window, altitude, loca00.fcalc) take the
// working window of the flight's terrain load: the one place the window fills them from a load's
// values. None (no terrain load ran): its grid is let go, the rest stays as it was.
void window_takes_terrain(const std::optional<WindowRecords>& window) {
    if (window) window_records_take(*window);
    else altitude.zp.deallocate();
}

// The window's wind records (loca00's wnd_x, wnd_y and qwind, which it shows) take the loaded flight's
// wind; none (the flight file was not read): they stay as they were.
void window_takes_wind(const std::optional<SettingsWind>& wind) {
    if (!wind) return;
    loca00.wnd_x = wind->wnd_x;
    loca00.wnd_y = wind->wnd_y;
    rguard00.qwind = wind->qwind;
}

// Loads the flight `named` (blank: the one chosen in the open dialog) through the load road and checks
// it; the window keeps the flight in its store, takes the flight's settings and results, frames the
// view and lays the background. The open dialog's cancel changes nothing.
void ReadAndCompute(mw::MapWindow& w, LoadRows& held, const SettingsInUse& in_use, const std::string& named) {
    const SettingsWind& settings_wind = in_use.wind;
    // The flight is chosen before the open one is let go: a cancelled dialog leaves the window, its
    // flight, results, routes and view as they were.
    const std::string file = !trimmed(named).empty() ? trimmed(named) : choose_flight_file(held.kept);
    if (file.empty()) return;
    mw::begin_load(w);
    FlightDisplay& d = held.rows();
    d.ntrj_c = d.ndeg_c = 0;
    d.nseldif = d.ndem = 0;
    d.xw1 = d.xw2 = d.yw1 = d.yw2 = 0.0f;
    // The window reads the flight's airspace into its own store, for its display and the check, in the
    // flight's frame, without the zones its plan disables and in its working window (its read takes
    // them from its records).
    held.kept.read_airspace = [&w](const UtmFrame& frame, const rd_fpl_5_t& disabled, const WindowRecords& window) {
        window_takes_frame(frame);
        rd_fpl_5 = disabled;
        window_takes_terrain(window);
        return mw::flight_airspace(w);
    };
    // Loaded up to its check, then checked as a batch checks its flights, what the check again takes
    // kept first.
    LoadResult load = open_file(file, d, held.kept, settings_wind, LoadUpTo::check_inputs);
    window_takes_frame(load.frame);
    window_takes_flight(load.flight);
    window_takes_terrain(load.window_records);
    files_into_records(load.files);
    window_takes_wind(load.wind);
    if (load.status == LoadStatus::loaded) {
        held.landscape = load.pending.landscape;
        held.instead = load.pending.instead;
        held.met = met_but_airspace(load.shortfalls, *load.airspace);
        load = check_loaded(std::move(load), d);
        note_checked_terrain(load, held.kept);
    }
    held.kept.read_airspace = nullptr;
    log_pass_threads(held.threads_told, load.pass_threads);
    held.check = std::move(load.check);
    mw::keep_flight(w, std::move(load.flight));
    const int32_t r = load.status == LoadStatus::checked ? 1 : 0;
    if (r == 1) {
        // The flight's own values (its plan's airspace, wind, profile top, ...) for the window.
        OptionVector v;
        int32_t last = 0;
        param_list_2(v, last);
        mw::take_flight_settings(w, mw::decode(v));
        note_shortfalls(load.outcome, held.check.settings, mw::loaded_flight(w).file, load.terrain,
                        answer_gaps(in_use.shortfalls(), load.shortfalls, load.lacking, mw::loaded_flight(w).file),
                        load.warnings);
    }
    mw::take_flight(w, results_of(r, d, true, load.escapes));
}

// Checks the loaded flight again with the settings in force, as a batch run with those settings
// checks it (one check case, its notes and result line); the view keeps its zoom and pan. It goes
// through the load's steps before a check: no CUP file for a flight without a landscape of its own is
// said and one offered (ask_for_field_files), the terrain is loaded again when the working glide ratio
// changed and the landing zones gathered again (prepare_recheck), and a table without any landing
// field is refused as the load does (no_landing_field_refusal): the window then ends as after a
// refused load. The airspace is the one the settings name, as the file is now: the window's store
// reads it again when another file is named or the file changed (begin_recheck), and the check takes
// the store's zones with the classes and zones its user left selected and active; none when the
// settings name no file or neither show nor check airspace, as in a batch.
void ReCompute(mw::MapWindow& w, LoadRows& held, const SettingsInUse& in_use) {
    const mw::RecheckStart start = mw::begin_recheck(w);
    if (!start.begun) return;
    FlightDisplay& d = held.rows();
    d.ntrj_c = 0;
    d.ndeg_c = 0;
    ask_for_field_files(rguard00.qigc && !rguard00.qigc_condor);
    const CheckSettings settings = check_settings_in_force();
    // The load's working glide ratio, with the margins and wind of the settings in force.
    GlideParams glide = glide_params(held.check.glide.fcalc);
    auto airspace = std::make_shared<Airspace>();
    if (!trimmed(as000c.aspfile).empty() && (as0003.qshowas || as0003.qcheckas))
        *airspace = airspace_in_force(start.airspace ? *start.airspace : mw::flight_airspace(w)->read);
    const LoadedFlight& flight = mw::loaded_flight(w);
    RecheckPrep prep = prepare_recheck(flight, held.landscape, fields_of(lz0000), glide, settings, rguard00.qfc_chg,
                                       held.kept.terrain_cache);
    lz0000 = prep.fields;  // the window's table: the one gathered again
    if (prep.terrain_reloaded) {
        window_takes_frame(prep.frame);
        window_takes_terrain(prep.records);
        rguard00.qfc_chg = false;
        held.landscape = prep.landscape;
        held.check.glide = prep.glide;
        d.xw1 = prep.xw1;
        d.xw2 = prep.xw2;
        d.yw1 = prep.yw1;
        d.yw2 = prep.yw2;
    }
    glide = prep.glide;
    held.check.settings = settings;
    CaseAnswer a;
    if (prep.go) {
        std::vector<Shortfall> met = held.met;
        met.insert(met.end(), prep.fields_lost.begin(), prep.fields_lost.end());
        const CheckCase c = prepare_check_case(
            {held.landscape, prep.fields, airspace, glide, settings, held.instead, std::move(met), flight.file});
        a = check_case(c, mw::loaded_flight(w), d);
        if (a.check.result == 1)
            note_shortfalls(a.check.outcome, settings, c.file, c.landscape.trnfile,
                            answer_gaps(in_use.shortfalls(), a.shortfalls, a.lacking, c.file), a.warnings);
    }
    prep.pass_threads.add(a.check.pass_threads);
    log_pass_threads(held.threads_told, prep.pass_threads);
    mw::take_flight(w, results_of(a.check.result, d, false, a.check.escapes));
}

}  // namespace

void install_window_load(mw::WindowServices& s, const SettingsInUse& in_use) {
    const auto held = std::make_shared<LoadRows>();
    s.read_and_compute = [held, &in_use](mw::MapWindow& w, const std::string& named) {
        ReadAndCompute(w, *held, in_use, named);
    };
    s.re_compute = [held, &in_use](mw::MapWindow& w, int) { ReCompute(w, *held, in_use); };
}

}  // namespace mw_app
