// The terrain loader: working glide ratio, projection, working window, the elevation grid zp on
// 90 m cells, .trn generation, landing zones, and removal of a converted download.
//
// What a flight load reads is kept, in the run's TerrainCache, for the next flight on the same terrain
// file (the same path, size and modification time, the file not written in the two seconds before it
// was read): a .trn grid whole, a .DEM or .asc grid and the 90 m cells resampled from it, in tiles of
// 64 x 64 cells computed when a window first needs them. Resampling runs on the threads of the run's thread setting; the
// cells are the same whatever the thread count and whether they were kept or computed afresh.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/threads.hpp"
#include "foundation/utm.hpp"
#include "settings/read_local.hpp"
#include "shared/airspace_records.hpp"
#include "shared/check_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/glider_records.hpp"
#include "shared/landing_records.hpp"
#include "shared/shortfall.hpp"
#include "shared/terrain_records.hpp"
#include "terrain/map_overlap.hpp"

// What the landing-zone gathering gives back: its table, and what it could not use of the field files
// and of the landing-area list, each named as the user named it (a web address for the copy of one): a
// field file that cannot be read (with why), a CUP file without a landable field, lines or values
// ignored, fields past a capacity; a list that cannot be read, names of it that name no field, a list
// that selects none of the fields near the flight.
struct LandingFieldsRead {
    // The landing fields gathered (none when no gathering ran).
    std::optional<Fields> table;
    std::vector<Shortfall> shortfalls;
    // A landing-area list is named and selects no field of the table, which holds some: no field takes
    // part in the check.
    bool list_selects_none = false;
};

// What the terrain load asks of its neighbours, handed in by its caller with each load (the
// application's: load_neighbours(), app/load_services.hpp; a test its own). Each one left empty is not
// asked: no landing-zone table is gathered, the polar table is neither refreshed nor read.
struct TerrainNeighbours {
    // Gathers the landing zones of the window just loaded (the landing-zone engine's get_lz) with the
    // load's glide parameters, and tells which field files it could not read.
    std::function<LandingFieldsRead(const Landscape& land, const GlideParams& glide)> fields;
    // Refreshes the glider polar table "Polars_data.txt" from the maker's server, in
    // polar_table_refresh_folder(), and gives back what the run could not get from the server (the
    // refresh's shortfall: its address, and the failure with the copy used instead), or nothing.
    std::function<std::optional<Shortfall>()> polar_refresh;
    // Reads the glider's reference polar and best glide ratio from the polar table, as a value (status
    // 1 found, 0 table unreadable or line refused, -1 glider absent). Empty: the table counts as
    // unreadable.
    std::function<PolarRead(std::string_view polfile, std::string_view glider)> polar_read;
    // Whether the glider's polar may give the flight's working glide ratio: a track, or a simulator IGC
    // read with its landscape, not a foreign IGC (none: the records say, rguard00.qigc and qigc_condor).
    std::optional<bool> polar_applies;
};

// The working window of a terrain load in the form the map window's records hold it: the terrain and
// window (trn001's fields), its rectangles (trn002's), the airspace window (as0002's as_xmin..as_ymax,
// set only when the load set the flight's window), the grid (altitude.zp's, shared with the landscape)
// and the working glide ratio (loca00.fcalc's). A load writes none of those records: the runs that
// read them (the map window, the terrain runs) fill them from this value (window_records_take).
struct WindowRecords {
    trn001_t terrain;
    trn002_t rects;
    bool airspace_window_set = false;
    as0002_t airspace_window;  // its as_xmin..as_ymax (the rest as it was in force when the load began)
    std::shared_ptr<FArray<float, 2>> grid = std::make_shared<FArray<float, 2>>();
    float fcalc = 0.0f;
};
// The records of the map window (trn001, trn002, the airspace window of as0002, altitude, loca00.fcalc)
// take the window of a load; the highest ground around each cell (altitude.zp_mx5) is let go.
void window_records_take(const WindowRecords& v);

// What one terrain load gives back.
struct TerrainLoad {
    // 1 the terrain is loaded; 0 failed (with its own messages) or the flight leaves the terrain and
    // the user declined a terrain download; -1 the user asked for a download.
    int32_t result = 0;
    // Result 0 with no message of its own: why ("" otherwise). The flight leaves the terrain and the
    // download was declined.
    std::string why;
    // That download question had no answer (the dialog script had none left).
    bool question_unanswered = false;
    // The glide parameters of the load: the working glide ratio chosen here, the margins and the wind in force; the
    // landing-zone gathering gets them, and the load road hands them on to the check.
    GlideParams glide;
    // What the landing-zone gathering could not read (result 1).
    LandingFieldsRead fields;
    // What of the glider polar table the working glide ratio could not take: its refresh that failed
    // (named by its address), and the glider's polar the table does not give, so that Working_L/D is
    // used (named by the table). Each is the input's: a run tells it once.
    std::vector<Shortfall> polar_shortfalls;
    // The flight's glider's polar as the table gave it (none when the table was not read for it, or
    // gave none): the working glide ratio was made from its best glide ratio.
    std::optional<ReferencePolar> polar;
    // The landscape loaded (result 1): what the check is handed.
    Landscape landscape;
    // The working window as the map window's records hold it (whatever the result: a load that ended
    // early leaves what it had set).
    WindowRecords records;
    // The frame of the terrain file, set up from its header (none when it has none), as a value: the
    // load puts it in force nowhere (see geogra_flight).
    std::optional<UtmFrame> utm;
    // Threads its grid passes used, and why (none when the grid was kept from the flight before).
    PassThreads pass_threads;
    // The inputs the flight's working window was computed from (none when no window was computed
    // for the flight's fixes), and whether the window computed ahead of the load served.
    std::optional<OverlapInputs> overlap_from;
    bool overlap_ahead_taken = false;
};

// A terrain grid (.DEM or .asc) read ahead of the flight load that needs it (a batch run reads the grid
// its settings name while its first flight is read), on any thread, telling nothing: the file as it was
// read, its header and its values. Empty when the file is no such grid, cannot be read whole, or is one
// a run does not keep (see the head of this file): the load then reads the file itself and tells why.
class TerrainGridAhead {
public:
    TerrainGridAhead();
    ~TerrainGridAhead();
    TerrainGridAhead(TerrainGridAhead&&) noexcept;
    TerrainGridAhead& operator=(TerrainGridAhead&&) noexcept;
    bool read() const { return grid != nullptr; }
    struct Grid;
    std::unique_ptr<Grid> grid;
};
// Reads the grid `trnfile` (as the settings name it, trimmed). Throws std::bad_alloc when the memory
// runs out.
TerrainGridAhead read_terrain_grid_ahead(const std::string& trnfile);

// What a run keeps from one terrain load to the next for the flights on the same terrain file (see
// the head of this file): owned by the run (the map window's loads, a batch run) and handed to each
// load; a load given none reads its terrain afresh and keeps nothing. Loads on several threads may
// share one: a load holds it under its lock while it reads or keeps a header, a grid or tiles, and the
// grid it gets is its own or shared and never written again.
class TerrainCache {
public:
    TerrainCache();
    ~TerrainCache();
    TerrainCache(TerrainCache&&) noexcept;
    TerrainCache& operator=(TerrainCache&&) noexcept;
    struct Kept;
    Kept* kept() { return kept_.get(); }
    // A grid being read ahead (read_terrain_grid_ahead on a thread of its own): the load that first
    // looks at what is kept waits for it and keeps it, in place of the grid kept before; the load that
    // takes it then tells nothing of a grid kept, as if it had read the file itself.
    void take_later(std::future<TerrainGridAhead> grid);

private:
    std::unique_ptr<Kept> kept_;
};

// Loads the terrain file `trnfile` for the flight (its working window around the flight's fixes),
// with what the run keeps in `kept`. The landscape, the terrain's frame and the window in the records'
// form come back in the result; the load writes no record of the terrain, the window, the grid or the
// working glide ratio (trn00c, trn001, trn002, altitude, the airspace window, loca00.fcalc), and the
// frame records (utm000) are left as they were. A terrain run (-chk or -trn or a map image) loads
// it for no flight: the working glide ratio is Working_L/D, no polar table is looked for. Throws
// std::bad_alloc when the memory runs out, in the landing-zone gathering too.
// `ahead`: the flight's working window computed before the load (null: none), which the load takes
// when it was computed from the terrain values, settings and fixes the load has, to the bit.
// `wind`: the flight's wind, which its glide parameters take (none: the wind in force, loca00).
// `with`: what the load asks of its neighbours.
TerrainLoad geogra_flight(const LoadedFlight& flight, const std::string& trnfile, TerrainCache& kept,
                          const TerrainNeighbours& with, const OverlapWindow* ahead = nullptr,
                          const std::optional<SettingsWind>& wind = std::nullopt);
// The same for the terrain file of trn00c, keeping nothing, its window put in the records
// (window_records_take; rguard00.qasc says whether the file is an ESRI ASCII grid) and the terrain's frame in force
// (utm_set; forgotten when the terrain has none): the form of the runs that read those records after it (terrain runs,
// tools).
TerrainLoad geogra_flight(const LoadedFlight& flight, const TerrainNeighbours& with = {});
// The same, giving its result and glide parameters alone.
int32_t geogra(GlideParams& glide, const LoadedFlight& flight, const TerrainNeighbours& with = {});
// The same without a flight and without neighbours, for the runs that need no glide parameters
// (terrain runs, tests).
int32_t geogra();

// The landscape the terrain records hold now (the last load's), as a value sharing their grid.
Landscape landscape_in_force();

// The glider polar table Polars_data.txt: the first found in the settings folder (the program folder
// of a portable copy), beside the program (or in the installed data folder), then in the current
// folder; "" when there is none. Without it the configured Working_L/D serves every glider, which a
// warning says once per run: once for the loads given one TerrainCache, at each load given none.
std::string polar_table_file();
// The folder the polar table is refreshed in: where polar_table_file() finds it when that folder may
// be written, else the settings folder.
std::string polar_table_refresh_folder();

// The working glide ratio given on the command line (-f:GR): while rguard00.qset_f is set, every
// terrain load takes it as the working glide ratio, over the glider's polar and over Working_L/D.
void set_command_line_glide_ratio(float gr);

// The refresh comment of the polar table, by language ("Données des planeurs" / "Glider data").
std::string_view polar_table_comment();

// Largest terrain, in 90 m cells, that a .DEM or .asc grid is resampled onto (512 MB of elevations).
inline constexpr int64_t max_resampled_cells = int64_t(1) << 27;
