#include "app/window_load.hpp"

#include <memory>

#include "airspace/airspace_store.hpp"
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

// What the inputs of a checked flight gave less of than asked (the settings in use, then what its load
// met), on the window's result line after its verdict: the first one whole, how many more, each one in
// the log. The line is kept whole (the window lays a long one out in lines).
void note_shortfalls(const CheckOutcome& outcome, const CheckSettings& settings, const std::string& flight,
                     const std::vector<Shortfall>& lost) {
    if (lost.empty()) return;
    const bool fr = cmndta001.qfr;
    for (const Shortfall& s : lost) log_message_f("{W}" + slash_safe(s.file) + (fr ? " : " : ": ") + slash_safe(s.what));
    std::string line = end_of_check_message(outcome, settings) + (fr ? " -- réponse incomplète : " : " -- answer not whole: ") + lost[0].file +
                       (fr ? " : " : ": ") + lost[0].what;
    if (lost.size() > 1)
        line += " (+" + std::to_string(lost.size() - 1) + (fr ? ", voir le journal)" : " more, see the log)");
    // Through the window's message hook, as the check gives it the verdict.
    std::string folder, name;
    extract_path_name(trn00c.trnfile, folder, name);
    add_c_msg(line, flight, folder);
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
    // The window reads the flight's airspace into its own store, for its display and the check.
    held.kept.read_airspace = [&w] { return mw::flight_airspace(w); };
    LoadResult load = open_file(file, d, held.kept, settings_wind);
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
        std::vector<Shortfall> lost = in_use.shortfalls();
        lost.insert(lost.end(), load.shortfalls.begin(), load.shortfalls.end());
        note_shortfalls(load.outcome, held.check.settings, mw::loaded_flight(w).file, lost);
    }
    mw::take_flight(w, results_of(r, d, true, load.escapes));
}

// Checks the loaded flight again with the current settings; the view keeps its zoom and pan. It goes
// through the load's steps before a check: no CUP file for a flight without a landscape of its own is
// said and one offered (ask_for_field_files), the terrain is loaded again when the working glide ratio
// changed and the landing zones gathered again (prepare_recheck), and a table without any landing
// field is refused as the load does (no_landing_field_refusal): the window then ends as after a
// refused load. With
// airspace checking on, the check is given the window's airspace read (the window reads the file
// again when its last read kept no zone): the file is read once per re-check, and a file that cannot
// be read is told once.
void ReCompute(mw::MapWindow& w, LoadRows& held) {
    const mw::RecheckStart start = mw::begin_recheck(w);
    if (!start.begun) return;
    FlightDisplay& d = held.rows();
    d.ntrj_c = 0;
    d.ndeg_c = 0;
    ask_for_field_files(rguard00.qigc && !rguard00.qigc_condor);
    CheckInputs in = held.check;
    in.glide = glide_params_in_force();
    in.settings = check_settings_in_force();
    AirspaceRead read;
    if (as0003.qcheckas && !trimmed(as000c.aspfile).empty())
        read = start.airspace ? *start.airspace : mw::flight_airspace(w)->read;
    // The zones of the window's store, with the classes and zones its user left selected and active.
    const Airspace airspace = airspace_in_force(std::move(read));
    // The terrain again when the working glide ratio changed since the last check, and the landing
    // zones again: then the same check as a load's.
    const Landscape in_force = landscape_in_force();
    RecheckPrep prep =
        prepare_recheck(mw::loaded_flight(w), in_force, fields_of(lz0000), in.glide, in.settings, rguard00.qfc_chg,
                        held.kept.terrain_cache);
    lz0000 = prep.fields;  // the window's table: the one gathered again
    if (prep.terrain_reloaded) {
        rguard00.qfc_chg = false;
        d.xw1 = prep.xw1;
        d.xw2 = prep.xw2;
        d.yw1 = prep.yw1;
        d.yw2 = prep.yw2;
    }
    in.glide = prep.glide;
    CheckResult r;
    if (prep.go)
        r = run_flight_check(in, prep.terrain_reloaded ? prep.landscape : in_force, prep.fields, airspace,
                             mw::loaded_flight(w), d);
    prep.pass_threads.add(r.pass_threads);
    log_pass_threads(held.threads_told, prep.pass_threads);
    mw::take_flight(w, results_of(r.result, d, false, r.escapes));
}

}  // namespace

void install_window_load(mw::WindowServices& s, const SettingsInUse& in_use) {
    const auto held = std::make_shared<LoadRows>();
    s.read_and_compute = [held, &in_use](mw::MapWindow& w, const std::string& named) {
        ReadAndCompute(w, *held, in_use, named);
    };
    s.re_compute = [held](mw::MapWindow& w, int) { ReCompute(w, *held); };
}

}  // namespace mw_app
