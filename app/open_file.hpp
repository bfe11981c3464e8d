// The load-and-check road of one flight: choosing and reading the flight file (a Condor track or an IGC
// file), settling its landscape or a terrain that covers it, projecting it into the landscape frame,
// loading terrain and airspace, running the check and handing the results to the map window.
#pragma once

#include "records/read_igc.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_local.hpp"
#include "foundation/logfile.hpp"
#include "foundation/utm.hpp"
#include "records/read_igc.hpp"
#include "settings/read_local.hpp"
#include "terrain/geogra.hpp"
#include "shared/shortfall.hpp"
#include "shared/airspace_records.hpp"
#include "shared/farray.hpp"
#include "shared/flight_records.hpp"
#include "shared/projection_records.hpp"

// What became of one flight put through the load road.
enum class LoadStatus {
    checked,           // loaded and checked: the outcome holds the check's totals
    not_loaded,        // the load stopped before the check (file refused or unreadable, no terrain, ...)
    not_checked,       // loaded, but not checked: no landing field known, or the check refused the flight
    line_not_written,  // checked, but its line could not be written to the batch run's report
    loaded,            // loaded up to its check (LoadUpTo::check_inputs): check_loaded checks it
    asks,              // stopped before a question, the load being one that may not ask
                       // (LoadQuestions::left_to_the_run): nothing was asked, nothing of it told
};

// The zones of a flight's airspace chosen after its load, from what the load took in its turn (see
// LoadMemory::take_airspace): on any thread, what the read tells told there.
using AirspaceChoice = std::function<std::shared_ptr<const Airspace>()>;

// The terrain the settings name could not serve a flight, checked over another one: what the flight's
// answer says of it (which was named, which is used, why: `text`, "" when the named one served) and
// what the input gave less of (`input`, the same for every flight that meets it).
struct TerrainInstead {
    std::string text;
    Shortfall input;
};

// What a flight loaded up to its check keeps for the check and the steps after it, taken from the
// load (and the records it wrote) before the check.
struct PendingCheck {
    Landscape landscape;     // the landscape the check runs over (let go once it is checked)
    std::string terrain;     // the terrain file it is checked over
    TerrainInstead instead;  // the terrain the settings name, passed over
    std::string file;        // the flight file as loaded
    std::string last_heard;  // the last error or warning the load heard: the reason of a check that fails
                             // without telling one
    std::string fields_line, read_line, rect_line;  // the console lines of the load told after the check
    float t_load = 0.0f, t_map = 0.0f;              // the stopwatch at the load's start and map hand-over
    AirspaceChoice airspace;  // the flight's zones still to be chosen, first thing of its check (null: none)
};

// What one load gives back.
// The files a load settles for its flight and what it found of them, as values. A load starts from
// those in force when it begins (files_in_force: the settings', or what the map window's last load
// put in its records), works on its own copy and writes no record of them; the map window puts the
// load's in its records once the load is done (files_into_records), a batch run never does.
struct LoadFiles {
    std::string terrain;   // the flight's terrain file (trn00c.trnfile's form)
    std::string map;       // its map image (rguard01.mapfile's)
    std::string airport;   // the landscape's airport file, "" for a foreign IGC (rguard01.aptfile's)
    bool igc = false;         // the flight file is an IGC file (rguard00.qigc)
    bool condor_igc = false;  // an IGC of the simulator read with its landscape (rguard00.qigc_condor)
    bool dem = false;         // the terrain file is a grid, .DEM or .asc (rguard00.qdem)
    bool asc = false;         // the terrain file is an ESRI ASCII grid (rguard00.qasc)
    int32_t relief_shading = 0;  // the relief shading in force (rguard00.nrelsha): 1 over a catalogue grid
    std::string landscapes;      // the landscapes folder of the flight's generation (rguard01.lnd_path's)
};
// The files in force: the records as they stand (read, never written).
LoadFiles files_in_force();
// The records take a load's files (the map window's load step).
void files_into_records(const LoadFiles& files);

struct LoadResult {
    LoadStatus status = LoadStatus::not_loaded;
    // Why it was not loaded or not checked, on one line: the cause given by the step that stopped the
    // load, else the last error or warning told while it ran ("" when none was, as when the open
    // dialog was cancelled). When no terrain serves the flight, "No terrain covers this flight: " and
    // why (the download declined, the map-area editor gave no area or could not be run, the download
    // failed).
    std::string reason;
    // What the pilot must know of the flight read, its answer being whole: the IGC reader's word on the
    // fixes' times; the terrain the flight was checked over when it differs from the one of the flight
    // checked before it (that one named too).
    std::vector<std::string> warnings;
    // What the answer lacks, the flight being checked all the same (its report line is written, but
    // the run tells it and ends with the status of an answer that is not whole): the terrain the
    // settings name could not be used and another one served, a landing-field file could not be read,
    // the flight runs far below its terrain.
    std::vector<std::string> lacking;
    // What the flight's inputs gave less of than asked, met by the load whatever became of the flight:
    // the landing-field files and the landing-area list read for it (get_lz), its airspace read. Each
    // is a line of a batch report's trailer, and the run's answer is not whole (see rg_batch).
    std::vector<Shortfall> shortfalls;
    // Not loaded at a question that had no answer (a terrain download the dialog script had no answer
    // left for): a batch run tells it as such.
    bool question_unanswered = false;
    // What the load handed the check: the glide parameters of the terrain load and the IGC reader's
    // word for the summary (a re-computation of the flight starts from it).
    CheckInputs check;
    // The landing fields gathered for the flight (its terrain loaded), as the check was handed them.
    Fields fields;
    // The flight's airspace as the check was given it: the zones its read kept (none when no airspace
    // was read), and that read (the file, and why it gave nothing when it failed). Never null.
    std::shared_ptr<const Airspace> airspace = std::make_shared<const Airspace>();
    // The check's totals and what it used (checked).
    CheckOutcome outcome;
    // The check's track with escape paths and escape records (checked): the map window keeps them.
    EscapeTrack escapes;
    // The terrain file the flight was checked over (checked; "" otherwise).
    std::string terrain;
    // The flight as far as it was read (its fixes, checked: with the check's values in row 4): the
    // run that loaded it keeps it (the map window's store, a batch run's flight).
    LoadedFlight flight;
    // The frame of the flight's terrain (its terrain loaded; none otherwise), which its fixes, task
    // points, landscape and airspace are in. The load puts it in force nowhere: a run that reads the
    // frame records after the load (the map window) puts it there itself.
    std::optional<UtmFrame> frame;
    // The working window of the flight's terrain load in the form of the map window's records (none: no
    // terrain load ran): the load writes no such record; the map window fills its own from this.
    std::optional<WindowRecords> window_records;
    // Threads the passes of its grid load and check used, and why: the run tells them in its log.
    PassThreads pass_threads;
    // Loaded up to its check (LoadStatus::loaded): what the check takes besides the flight and `check`.
    PendingCheck pending;
    // The files the load settled for the flight, as far as it went.
    LoadFiles files;
    // The flight's wind (its plan's, or the settings' for a foreign IGC without a plan of its own),
    // once its file is read (none before): the load puts it in force nowhere; the map window shows it.
    std::optional<SettingsWind> wind;
};

// The box a terrain file covers, from its header, in degrees.
struct TerrainBox {
    int32_t status = 1;  // 0: the box holds (get_latlon_lim's status)
    float lat_min = 0, lat_max = 0, lon_min = 0, lon_max = 0;
};
class FieldFilesKept;

// What a load found in the header of the last terrain file it looked at before settling the flight's
// terrain (why the file cannot serve, the box it covers), with what the reading told (told again when
// the finding serves again), kept while the file is unchanged: the same path, size and modification
// time, the file not written in the two seconds before it was read, the same language of the messages.
struct TerrainHeaderKept {
    std::vector<std::string> told_missing;  // a batch run's current terrains told missing or unusable (once a run)
    bool valid = false;
    std::string path;
    std::uintmax_t size = 0;
    int64_t mtime_ns = 0;
    bool french = false;
    std::optional<std::string> problem;  // why it cannot serve, in words ("" when its header reads)
    std::vector<LoggedText> problem_told;
    std::optional<TerrainBox> box;
    std::vector<LoggedText> box_told;
};
// Why the terrain file `name` cannot serve ("" when its header reads): from `kept` when it is the same
// file unchanged (what its reading told, told again), else read, and kept when the file allows it.
std::string terrain_problem_seen(const std::string& name, TerrainHeaderKept& kept);
// The box of the terrain file `name` (a .DEM or .asc; a .trn's box comes from its frame:
// get_latlon_lim), from `kept` or read as terrain_problem_seen.
TerrainBox terrain_box_seen(const std::string& name, TerrainHeaderKept& kept);

// The frame of the last load (the projection its terrain set up) and the inputs its working window
// was computed from (the terrain's extent and cells, the glide ratio, the settings), which the reads
// done ahead of the loads' turns read on any thread to project a flight's fixes and compute its window
// before its turn.
class FrameKept {
public:
    void set(const Projection& p) {
        const std::lock_guard<std::mutex> lock(m_);
        p_ = p;
    }
    std::optional<Projection> get() const {
        const std::lock_guard<std::mutex> lock(m_);
        return p_;
    }
    void set_overlap_inputs(const OverlapInputs& in) {
        const std::lock_guard<std::mutex> lock(m_);
        overlap_ = in;
    }
    std::optional<OverlapInputs> overlap_inputs() const {
        const std::lock_guard<std::mutex> lock(m_);
        return overlap_;
    }

private:
    mutable std::mutex m_;
    std::optional<Projection> p_;
    std::optional<OverlapInputs> overlap_;
};

// What the load road keeps from one load to the next for the whole run (both start blank); its
// owner is the run (the map window's loads, a batch run).
// The airspace settings a third-generation landscape's own airspace file (L/L.air) stood in for during a
// flight's load: the settings' file and switches before, and what the landscape set them to.
struct LandscapeAirspace {
    std::string file_before;
    bool check_before = false, show_before = false;
    std::string file_set;
};

struct LoadMemory {
    std::string ftrpath;  // folder of the last flight picked in the open dialog; both dialogs open there
    std::string fplfile;  // the last flight plan picked for a tracker IGC
    std::string terrain;  // the terrain the last flight checked was checked over
    IgcReader igc_reader;  // the IGC reader, its working memory kept for the next flight
    // How the run reads a flight's airspace, once the flight's terrain is loaded (the zones kept depend
    // on the flight's window and plan): a batch's read, which takes an unchanged file's text from what
    // it kept; the map window's own read into its store. Asked only when the settings name a file and
    // airspace is shown or checked, with the frame of the flight's terrain, the zones the flight's plan
    // disables and its working window (the load's, in the records' form). None: no airspace is read
    // (the flight is checked without zones).
    std::function<std::shared_ptr<const Airspace>(const UtmFrame&, const rd_fpl_5_t&, const WindowRecords&)>
        read_airspace;
    // The batch's read of a flight loaded up to its check, in two steps: what it gives, taken in the
    // load (with the same three), chooses the zones when the flight's check begins (check_loaded), out
    // of the loads' turn. None: read_airspace reads them in the load.
    std::function<AirspaceChoice(const UtmFrame&, const rd_fpl_5_t&, const WindowRecords&)> take_airspace;
    TerrainCache terrain_cache;  // the terrain grids read, kept for the next flight on the same terrain
    // The landing-field files' readings kept for the next flight while the files are unchanged (a
    // batch's; none: each flight reads them afresh).
    std::shared_ptr<FieldFilesKept> field_files;
    TerrainHeaderKept terrain_header;  // the last terrain header looked at before a terrain load
    // Whether a load may ask whatever its flight (loads_may_ask), taken at the run's first load that may
    // not ask and kept for the run: the web settings it depends on are read once.
    std::optional<bool> may_ask;
    // The frame of the last load, for the reads ahead of the loads' turns (the one member a read ahead
    // reads, on its own thread).
    FrameKept frame;
    // The settings' airspace a landscape's own airspace file replaced in the last load: the next load
    // starts from the settings' again (while the records still hold what the landscape set), so that
    // each flight is checked against the airspace of its own run.
    std::optional<LandscapeAirspace> landscape_airspace;
};

// A flight file read ahead of its load's turn, on any thread (read_flight_ahead): an IGC file's read,
// and its fixes projected in the frame of the load before (none when there was none). The load takes
// the read (see IgcReader::read_from), and the projected fixes when its own frame is that one and its
// fixes are those projected; otherwise it projects them itself. Its working window, computed from the
// projected fixes with the overlap inputs of the load before when the flight stays on that terrain,
// serves the terrain load when that load's inputs and fixes are those (overlap_window_serves).
struct FlightReadAhead {
    IgcReadAhead igc;
    std::optional<Projection> frame;         // the frame the fixes were projected in
    std::vector<float> lat, lon, x, y;       // fix k - 1: its latitude and longitude, and x and y
    std::optional<OverlapWindow> overlap;    // the working window (none: left to the load)
};
// Reads the flight file `name` ahead of its load's turn (an IGC file; nothing for another kind): the
// read as read_igc_ahead does it (qgpsa the same), its fixes projected in the frame `frame` keeps,
// and its working window computed with the overlap inputs kept there.
FlightReadAhead read_flight_ahead(const std::string& name, bool qgpsa, const FrameKept& frame);

// The open dialog of a flight: the chosen file, "" when the dialog was cancelled.
std::string choose_flight_file(LoadMemory& kept);

// How far a load goes: through the check, or up to it (a batch checking several flights at once loads
// them one after the other, and checks each later with check_loaded, on any thread).
enum class LoadUpTo { checked, check_inputs };

// Whether a load may ask the user (a dialog, the map-area editor): a batch loads its flights on its
// work line, where nothing is asked; such a load that comes to a question (a Condor tracker's flight
// plan, the landing-field file of a foreign IGC, a terrain download when one is configured) stops
// before it with LoadStatus::asks, and the run loads the flight again where it may ask.
enum class LoadQuestions { asked, left_to_the_run };

// Whether a load, whatever its flight, may come to a question that cannot be told from the flight's
// file before it is loaded: a terrain download is configured (asked when no terrain covers a flight),
// or the glider polar table is refreshed from the web with a confirmation (Auto L/D).
bool loads_may_ask();

// Loads and checks the flight `file` (blank: the one picked in the open dialog); the flight comes back
// in the result. A flight without a wind of its own (a foreign IGC without a plan) is checked with the
// wind of the settings in use. With LoadUpTo::check_inputs a flight the check would take comes back
// with the status LoadStatus::loaded and what the check needs, unchecked. `read_ahead`: the flight's
// file read ahead of the load (read_flight_ahead), which the load takes instead of reading the file
// when it is a read of that file; null: none.
LoadResult open_file(const std::string& file, FlightDisplay& out, LoadMemory& kept, const SettingsWind& settings_wind,
                     LoadUpTo up_to = LoadUpTo::checked, LoadQuestions questions = LoadQuestions::asked,
                     FlightReadAhead* read_ahead = nullptr);

// Checks a flight loaded up to its check (LoadStatus::loaded), its airspace zones chosen first when
// its load left them to choose, and gives back the load's result as a load through the check gives it (checked, or not checked with the reason), but for the note of the terrain
// it was checked over against the flight checked before it (note_checked_terrain). Its messages are
// told on the calling thread (a batch keeps them in the flight's buffer). `out`: the map window's
// display outputs (scratch in a batch run).
LoadResult check_loaded(LoadResult loaded, FlightDisplay& out);
// A checked flight whose terrain differs from that of the flight checked before it in the run (`kept`)
// is told so in its warnings (both terrains named); the run's flights pass here in their order.
void note_checked_terrain(LoadResult& checked, LoadMemory& kept);

// The area a terrain must cover for a flight whose fixes span the box min_lat..max_lat,
// min_lon..max_lon (degrees): the box with 30 km to spare on each side, kTerrainMarginLat degrees of
// latitude and the same distance in longitude at the box's middle latitude (kTerrainMarginLat divided
// by its cosine: 0.39 degrees near 46 degrees north).
constexpr float kTerrainMarginLat = 0.27027026f;
struct TerrainNeed {
    float fixes_min_lat = 0, fixes_max_lat = 0, fixes_min_lon = 0, fixes_max_lon = 0;  // the fixes' box
    float lat_margin = 0, lon_margin = 0;                                              // degrees, each side
    float min_lat = 0, max_lat = 0, min_lon = 0, max_lon = 0;                          // the area needed
    // True when a terrain whose box is latmin..latmax, lonmin..lonmax covers the area needed.
    bool covered_by(float latmin, float latmax, float lonmin, float lonmax) const;
};
TerrainNeed terrain_need(float min_lat, float max_lat, float min_lon, float max_lon);
// The fixes' box and the area needed, in words: the bounds with two decimals, the area needed rounded
// outward (a terrain made to the bounds written covers it), the margins rounded up.
std::string terrain_need_text(const TerrainNeed& need, bool french);

// The step of a load, and of the window's check again of the loaded flight, before the landing fields
// are gathered: a flight without a landscape of its own (`foreign`: a logger's IGC) and no CUP file
// named says so and offers to add one (the landscape's airports stand in for none then).
void ask_for_field_files(bool foreign);

// The time the fixes first..last of the flight (ppsec, landscape metres) spend more than `depth`
// metres below the terrain grid zp, each fix counting half the time to each neighbour within the span
// (fixes off the terrain are not counted), and the deepest such fix's depth.
struct BelowTerrain {
    float seconds = 0.0f;
    float deepest = 0.0f;  // m below the terrain
};
BelowTerrain time_below_terrain(const LoadedFlight& flight, const TerrainGrid& zp, int32_t first, int32_t last,
                                float depth);

// The kind of a flight file from the extension of its file name (not of the folders above it):
// "ftr" or "igc" in any case ("FTR", "Igc"); `ext` is the extension as written. A name without "."
// is a track and gets ".ftr" appended to `name`; anything else is refused (false).
bool flight_file_kind(std::string& name, std::string& ext);
