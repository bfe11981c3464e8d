/*
 * Joins a flight's load and check to the routines that gather landing fields, load terrain,
 * refresh polars and read airspace. The check replaces the flight it is given with the checked
 * one, and a re-check first goes through a preparation that settles its terrain, glide parameters
 * and landing fields. The terrain loader receives its field and polar work as callbacks, which run
 * later, inside the load. Airspace is read either in one step or as a take followed by a read of
 * what was taken, and both ways log the same lines. Language, thread and update settings come from
 * shared records at the moment each routine or callback runs.
 */
#include "app/load_services.hpp"

#include "app/get_map_coord.hpp"
#include "app/map_file_dialogs.hpp"
#include "app/open_file.hpp"

#include "airspace/airspace.hpp"
#include "airspace/airspace_store.hpp"
#include "check/check_local.hpp"
#include "check/start_end.hpp"
#include "check/trace.hpp"
#include "reach/get_lz.hpp"
#include "settings/update_webfile.hpp"
#include "settings/web_config.hpp"
#include "tasks/polars.hpp"
#include "terrain/geogra.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/text.hpp"
#include "shared/shared_state.hpp"

CheckResult run_flight_check(const CheckInputs& in, const Landscape& land, const Fields& fields,
                             const Airspace& airspace, LoadedFlight& flight, FlightDisplay& out) {
    // A batch's flight is given up to its check (nothing else reads it meanwhile, and it holds its fixes
    // once); the map window's stays whole while the window may draw it during its check.
    // What the check tells, given out here as it ends, on the thread that runs it (a batch's flight on a
    // helper thread tells into its flight's buffer, given out in the flights' order).
    MessageBuffer told;
    // Declared outside the try block because the result is still needed once the messages have
    // been given out.
    CheckResult r;
    try {
        r = in.settings.batch ? check_flight(std::move(flight), land, fields, airspace, in.glide, in.settings, told)
                              : check_flight(flight, land, fields, airspace, in.glide, in.settings, told);
    } catch (...) {
        // Messages gathered before the exception would be lost with the local buffer, so they are
        // given out before it travels on. In a batch the caller's flight may already have been
        // moved from by then.
        give_out(told);
        throw;
    }
    give_out(told);
    // This restores a flight that a batch gave up, and must come before show_check, which is
    // handed `flight`. The `checked` member of the returned result is moved from here, so callers
    // read the fixes from `flight`.
    flight = std::move(r.checked);
    if (r.result == 1) show_check(r, flight, land, in.settings, out);
    // A check that shows the map window its rows also showed it the landing fields, in the order of
    // its own copy of the table: the window's field list indexes the table in that order.
    if (out.trj_c.allocated()) lz0000 = r.fields;
    return r;
}

// The order matters: a reload replaces both the landscape and the glide parameters, and the
// landing fields are then gathered with those. Gathering first would use the old terrain and
// glide.
RecheckPrep prepare_recheck(const LoadedFlight& flight, const Landscape& land, const Fields& in_force,
                            const GlideParams& glide, const CheckSettings& set, bool reload_terrain,
                            TerrainCache& kept) {
    RecheckPrep p;
    p.glide = glide;
    p.fields = in_force;
    // Returns with `go` still true and the table in force, so the caller goes on to the check,
    // which tells why it cannot start.
    if (!check_can_start(flight, set)) return p;
    const Landscape* checked_over = &land;
    if (reload_terrain) {
        rg_check::trace("CALL GEOGRA");
        // No kept field files and no flight files are passed, so the loader's callback reads the
        // field files afresh and the polar setting keeps its default.
        TerrainLoad load = geogra_flight(flight, land.trnfile, kept, load_neighbours(in_force));
        p.glide = load.glide;
        p.records = std::move(load.records);
        p.landscape = std::move(load.landscape);
        p.frame = load.utm;
        p.pass_threads.add(load.pass_threads);
        p.terrain_reloaded = true;
        // Points into the local result, after the landscape has been moved there; the pointer is
        // used only within this function.
        checked_over = &p.landscape;
        p.xw1 = p.landscape.flip_x(p.landscape.window.xmin_r);
        p.xw2 = p.landscape.flip_x(p.landscape.window.xmax_r);
        p.yw1 = p.landscape.window.ymin_r;
        p.yw2 = p.landscape.window.ymax_r;
        rg_check::trace("WRK RCT", p.xw1, p.xw2, p.yw1, p.yw2);
    }
    LandingFieldsRead read = get_lz(*checked_over, in_force, true, p.glide);
    p.fields = std::move(*read.table);
    p.fields_lost = std::move(read.shortfalls);
    // An empty refusal text means the check may go on; any text turns `go` off.
    p.go = no_landing_field_refusal(p.fields, flight.file, set.french).empty();
    return p;
}

bool flight_check_available() { return true; }

void flight_baselines(const LoadedFlight& flight, const Landscape& land) { baselines(flight, land.grid()); }

// The table is captured by value, so the callback does not depend on the caller's copy.
// `files_kept` is captured as a plain pointer and must outlive the returned callbacks.
TerrainNeighbours load_neighbours(const Fields& in_force, FieldFilesKept* files_kept,
                                  const std::optional<FlightFieldFiles>& flight) {
    TerrainNeighbours with;
    // The class flags of the table in force (the settings', and the window's choices) decide the
    // selection.
    std::optional<std::string> airport;
    // Without flight files `airport` stays unset, which differs from an empty name: empty says the
    // flight has no airport file, unset leaves the choice to the records.
    if (flight) {
        airport = flight->airport;
        with.polar_applies = flight->polar_applies;
    }
    with.fields = [in_force, files_kept, airport](const Landscape& land, const GlideParams& glide) {
        return get_lz(land, in_force, false, glide, files_kept, airport);
    };
    with.polar_refresh = []() -> std::optional<Shortfall> {
        const WebCopyResult r =
            update_webfile(polars_url(), polar_table_refresh_folder(), polar_table_comment(), "Polars_data.txt",
                           rguard00.qupdconf, verdbg00.qdis_wrn, WebCopyAccess::shared, web_file_checks().polars);
        // A blank `lost` text counts as success and yields no shortfall; otherwise the copy result
        // is turned into one for the loader to report.
        if (trimmed(r.lost).empty()) return std::nullopt;
        return r.shortfall();
    };
    with.polar_read = [](std::string_view polfile, std::string_view glider) { return read_pol(polfile, glider); };
    return with;
}

AirspacePlace flight_airspace_place(const Projection& frame, const rd_fpl_5_t& disabled, const WindowRecords& window) {
    // Starts from the records in force, then replaces the window, terrain and rectangles with
    // those of this flight's load, so zones are not chosen against another flight's window.
    AirspacePlace p = airspace_place(frame, disabled);
    p.window = window.airspace_window;
    p.terrain = window.terrain;
    p.rects = window.rects;
    return p;
}

AsReadInfo read_flight_airspace(AirspaceTextKeep& keep, const Projection& frame, const rd_fpl_5_t& disabled,
                                const WindowRecords& window) {
    log_message_f("\"Airspace for this flight: " + trimmed(as000c.aspfile) + "\"");
    AsDisplayArrays a;
    init_airspace_col(a.sp, a.sb);
    const AsRoom room = airspace_room();
    // The count of disk reads is taken before and compared after: if it went from 3 to 4 the file
    // was read now and is logged, if it stayed at 3 the kept text served.
    const int reads = keep.reads();
    const AsReadInfo info = read_airspace_at(flight_airspace_place(frame, disabled, window), a.sp, a.sb, a.nbzon, a.zon,
                                             a.pp, room.zones, room.points, &keep);
    if (keep.reads() != reads)
        log_message_f("\"" + std::string(cmndta001.qfr ? "Fichier d'espace aérien lu : " : "Airspace file read: ") +
                      info.read.file + "\"");
    // The zone count is trusted only with result 1: 12 zones kept out of 40 logs "12 / 40", while
    // any other result logs "0 / 40".
    log_message_f("\"" + std::string(cmndta001.qfr ? "Zones d'espace aérien retenues : " : "Airspace zones kept: ") +
                  std::to_string(info.result == 1 ? a.nbzon : 0) + " / " + std::to_string(info.zones_in_file) + "\"");
    return info;
}

FlightAirspaceTaken take_flight_airspace(AirspaceTextKeep& keep, const Projection& frame, const rd_fpl_5_t& disabled,
                                         const WindowRecords& window) {
    FlightAirspaceTaken t;
    // The room comes first because its zone and point limits are passed to the taking of the text,
    // and the later read uses the same limits.
    t.room = airspace_room();
    t.text = take_airspace_text(keep, frame, t.room.zones, t.room.points);
    t.place = flight_airspace_place(frame, disabled, window);
    return t;
}

// Works from the taken values without touching the run's keep, so `read_from_disk`, recorded at
// the take, replaces the comparison of read counts.
AsReadInfo read_flight_airspace(const FlightAirspaceTaken& taken) {
    log_message_f("\"Airspace for this flight: " + taken.text.named + "\"");
    AsDisplayArrays a;
    init_airspace_col(a.sp, a.sb);
    const AsReadInfo info = read_airspace_taken(a.sp, a.sb, a.nbzon, a.zon, a.pp, taken.room.zones, taken.room.points,
                                                taken.text, taken.place);
    if (taken.text.read_from_disk)
        log_message_f("\"" + std::string(cmndta001.qfr ? "Fichier d'espace aérien lu : " : "Airspace file read: ") +
                      info.read.file + "\"");
    log_message_f("\"" + std::string(cmndta001.qfr ? "Zones d'espace aérien retenues : " : "Airspace zones kept: ") +
                  std::to_string(info.result == 1 ? a.nbzon : 0) + " / " + std::to_string(info.zones_in_file) + "\"");
    return info;
}

MapAreaRun map_area_editor() { return run_map_area_editor(); }

void add_cup_file() { add_cup(); }

void log_pass_threads(PassThreadsTold& told, const PassThreads& used) {
    // `told` carries what was already logged from one call to the next, so the same object must be
    // passed throughout a run to avoid repeated lines.
    for (const std::string& line : told.news(used, rguard00.num_threads, cmndta001.qfr))
        log_message_f("\"" + line + "\"");
}
