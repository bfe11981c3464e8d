// The load-and-check road of one flight: choosing and reading the flight file (a Condor track or an IGC
// file), settling its landscape or a terrain that covers it, projecting it into the landscape frame,
// loading terrain and airspace, running the check and handing the results to the map window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_local.hpp"
#include "settings/read_local.hpp"
#include "shared/farray.hpp"

// Where a load leaves the display outputs (scratch values in a batch run).
struct FlightDisplay {
    int32_t ntrj_c = 0;               // track rows handed to the map window
    FArray<float, 2> trj_c;           // (0:6, 0:n)
    int32_t ndeg_c = 0;               // escape-track rows
    FArray<float, 2> deg_c;           // (0:5, 0:n)
    OffsetArray<int32_t, 0, 4> uza{};  // use flags of the five landing-field classes
    int32_t nseldif = 0;              // landing-zone selection flag, 0 or 1
    int32_t ndem = 0;                 // 1 when the terrain is an elevation grid (no map image)
    float xw1 = 0, xw2 = 0, yw1 = 0, yw2 = 0;  // working rectangle in display metres
};

// What became of one flight put through the load road.
enum class LoadStatus {
    checked,           // loaded and checked: the outcome holds the check's totals
    not_loaded,        // the load stopped before the check (file refused or unreadable, no terrain, ...)
    not_checked,       // loaded, but not checked: no landing field known, or the check refused the flight
    line_not_written,  // checked, but its line could not be written to the batch run's report
};

// What one load gives back.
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
    // Not loaded at the answer to a question (a terrain download declined): a batch run tells one that
    // its dialog script left without an answer as such.
    bool stopped_at_question = false;
    // What the load handed the check: the glide parameters of the terrain load, the airspace read and
    // the IGC reader's word for the summary (a re-computation of the flight starts from it).
    CheckInputs check;
    // The check's totals and what it used (checked).
    CheckOutcome outcome;
    // Threads the passes of its grid load and check used, and why: the run tells them in its log.
    PassThreads pass_threads;
};

// What the load road keeps from one load to the next for the whole run (both start blank); its
// owner is the run (the map window's loads, a batch run).
struct LoadMemory {
    std::string ftrpath;  // folder of the last flight picked in the open dialog; both dialogs open there
    std::string fplfile;  // the last flight plan picked for a tracker IGC
    std::string terrain;  // the terrain the last flight checked was checked over
};

// The open dialog of a flight: the chosen file, "" when the dialog was cancelled.
std::string choose_flight_file(LoadMemory& kept);

// Loads and checks the flight `file` (blank: the one picked in the open dialog). The file's name also
// fills loca_c.infile, where the check and its reports find it. A flight without a wind of its own (a
// foreign IGC without a plan) is checked with the wind of the settings in use.
LoadResult open_file(const std::string& file, FlightDisplay& out, LoadMemory& kept, const SettingsWind& settings_wind);

// The time the fixes first..last of the loaded flight (ppsec, landscape metres) spend more than
// `depth` metres below the terrain loaded (zp), each fix counting half the time to each neighbour
// within the span (fixes off the terrain are not counted), and the deepest such fix's depth.
struct BelowTerrain {
    float seconds = 0.0f;
    float deepest = 0.0f;  // m below the terrain
};
BelowTerrain time_below_terrain(int32_t first, int32_t last, float depth);

// The kind of a flight file from the extension of its file name (not of the folders above it):
// "ftr" or "igc" in any case ("FTR", "Igc"); `ext` is the extension as written. A name without "."
// is a track and gets ".ftr" appended to `name`; anything else is refused (false).
bool flight_file_kind(std::string& name, std::string& ext);
