// What the load road of a flight asks of its neighbours: the gliding-range check with its
// start-and-end diagnostic, the landing-zone gathering of the terrain loader, the airspace reading of
// a batch run, the map-area editor of a terrain download and the add-CUP dialog. Each routine here is
// the one place the road calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "airspace/airspace.hpp"
#include "app/get_map_coord.hpp"
#include "check/check_local.hpp"
#include "foundation/threads.hpp"
#include "shared/farray.hpp"
#include "terrain/geogra.hpp"

// The gliding-range check of `flight` over the landscape `land` against the landing fields `fields`
// and the airspace `airspace` with what it is given; the checked fixes are stored into `flight`. In an
// interactive run the map window is shown the check (show_check: the landing fields, the track and
// escape rows of `out`, the end-of-check message) and the window's landing-zone table becomes the
// check's, in its order. Result 1 when results are present (with the check's outcome), 0 when the
// flight is refused or not checked (with the check's own messages).
struct FlightDisplay;
CheckResult run_flight_check(const CheckInputs& in, const Landscape& land, const Fields& fields,
                             const Airspace& airspace, LoadedFlight& flight, FlightDisplay& out);
// What the map window's re-check does before its check, so that it runs the check as a load does:
// the terrain of `land` loaded again when the working glide ratio changed (reload_terrain; its glide
// parameters then serve the check, its working rectangle the display), and the landing-zone table
// rebuilt from the window's table in force `in_force` keeping the user's choices, refused when it is
// left without any field. Nothing is prepared for a check that cannot start (check_can_start: the
// check says why): the table is then the one in force. A reload keeps its grids in `kept`, the
// window's run's.
struct RecheckPrep {
    bool go = true;                 // false: refused (refusal told), no check
    bool terrain_reloaded = false;  // the terrain was loaded again: landscape, glide and rectangle
    Landscape landscape;            // the reloaded landscape
    std::optional<UtmFrame> frame;  // the reloaded terrain's frame
    WindowRecords records;          // the reloaded working window, in the map window's records' form
    GlideParams glide;              // the glide parameters of the check (as given, or the reload's)
    float xw1 = 0, xw2 = 0, yw1 = 0, yw2 = 0;  // the reload's working rectangle, display metres
    PassThreads pass_threads;       // threads the reload's passes used
    Fields fields;                  // the landing-zone table of the check, for the window's too
    std::vector<Shortfall> fields_lost;  // what the landing-field files gathered again could not give
};
RecheckPrep prepare_recheck(const LoadedFlight& flight, const Landscape& land, const Fields& in_force,
                            const GlideParams& glide, const CheckSettings& set, bool reload_terrain,
                            TerrainCache& kept);
// True when the gliding-range check is part of this build.
bool flight_check_available();
// Console diagnostic of the flight's stationary start and end over the grid of `land` (changes no data).
void flight_baselines(const LoadedFlight& flight, const Landscape& land);
// What the terrain loader asks of its neighbours in this program: the landing-zone gathering, which
// keeps the class flags and choices of the table `in_force` and takes the field files' readings the
// run keeps in `files_kept` (none: read afresh), and the polar table's refresh and reading. A flight's
// load hands the flight's own files (`flight`): the landscape's airport file the gathering reads, and
// whether the glider's polar may give the working glide ratio; none: the records say (the map window's
// flight, checked again).
class FieldFilesKept;
struct FlightFieldFiles {
    std::string airport;  // the landscape's airport file ("": none, a foreign IGC)
    bool polar_applies = true;
};
TerrainNeighbours load_neighbours(const Fields& in_force, FieldFilesKept* files_kept = nullptr,
                                  const std::optional<FlightFieldFiles>& flight = std::nullopt);
// Reads the airspace file of the settings for the check of a batch run (the map window reads it for
// itself in an interactive run): its text from `keep`, the run's, which reads an unchanged file once
// (the log says "Airspace file read: " and the file each time it is read from disk). Gives back what
// the read found (result 1: zones kept), the zones as the check's value, the file's failure and why,
// and its shortfalls among it. `frame`: the frame of the flight's terrain; `disabled`: the zones the
// flight's plan disables; `window`: its working window (the terrain load's, in the records' form).
AsReadInfo read_flight_airspace(AirspaceTextKeep& keep, const Projection& frame, const rd_fpl_5_t& disabled,
                                const WindowRecords& window);
// Where a flight's zones are kept from: the place of the records in force without the zones `disabled`
// (airspace_place), its terrain, rectangles and airspace window those of the flight's terrain load
// (`window`).
AirspacePlace flight_airspace_place(const Projection& frame, const rd_fpl_5_t& disabled, const WindowRecords& window);
// The same read in two steps, for a flight checked after its load: what the load takes of the run's
// keep, of the records in force and of the frame (the file's text decoded for the flight's frame, the place of its
// zones, the room), telling nothing; then the zones chosen from it, on any thread, telling what the
// read in one step tells, in the same order. Not for a read that writes files (the airspace list, the
// debug listing): the one-step read makes those.
struct FlightAirspaceTaken {
    AirspaceTextTaken text;
    AirspacePlace place;
    AsRoom room;
};
FlightAirspaceTaken take_flight_airspace(AirspaceTextKeep& keep, const Projection& frame, const rd_fpl_5_t& disabled,
                                         const WindowRecords& window);
AsReadInfo read_flight_airspace(const FlightAirspaceTaken& taken);
// The map-area editor on the flight's box (mapmap02): result 0 nothing changed, 32 a set-up problem,
// another positive value the download box was chosen, -1 the editor was not started (launch says why).
MapAreaRun map_area_editor();
// Lets the user add an outlanding-field file (the add-CUP dialog).
void add_cup_file();
// Writes in the run's log how many threads the passes of `used` took and why, for each family whose
// figure `told` (the run's) has not told yet, with the thread setting in use.
void log_pass_threads(PassThreadsTold& told, const PassThreads& used);
