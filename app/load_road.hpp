// The steps of a flight's load (open_file.cpp) that its parts share: the reading of the flight file
// (flight_read.cpp) and the choice of the terrain that serves it (flight_terrain.cpp). The load road's
// own; nothing outside app/open_file*.cpp and app/flight_*.cpp uses it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/open_file.hpp"
#include "foundation/utm.hpp"

namespace load_road {

// The messages are French.
bool qfr();
// Tells the message in the language of the messages; gives it back on one line (the cause of a step that
// stops with it).
std::string message(int32_t level, const std::string& en, const std::string& fr);
bool file_exists(const std::string& name);
// The landscape named by the flight's plan.
std::string landscape_name(const FlightPlan& plan);
// True unless the flight's simulator generation (2 or 3) has no install folder on this computer.
bool generation_installed(int32_t generation);
// The landscapes folder of the simulator's generation (`current` when it is not installed).
std::string landscapes_folder(int32_t generation, const std::string& current);
// A file of the landscape L the plan names: landscapes/L/L + ext ("" when L is not a safe file name).
std::string landscape_file(const FlightPlan& plan, const std::string& ext, const std::string& landscapes);
// The airspace file of the landscape a third-generation flight's plan names stands in for the
// settings' (kept in `held`).
void third_generation_airspace(const FlightPlan& plan, const std::string& landscapes,
                               std::optional<LandscapeAirspace>& held);
// The files of the landscape the plan names are missing (and why): told, and given back on one line.
std::string landscape_not_installed(const FlightPlan& plan, int32_t level);
std::string memory_problem(const char* what);
std::string no_fix(const std::string& name);
bool is_grid_name(std::string_view n);
// The wind of the flight plan (told on the console trace; nothing put in force).
SettingsWind plan_wind(const FlightPlan& plan);
// The flight's task points from its plan, and its glider.
void take_plan_and_glider(LoadedFlight& flight);
// The latitude/longitude box of a flight's fixes (nothing in it: the minima at 1000, the maxima at
// -1000).
struct FlightBox {
    float min_lat = 1000.0f, max_lat = -1000.0f, min_lon = 1000.0f, max_lon = -1000.0f;
};
// The flight's box from rows 1 and 2 of fixes 1..ntot, in degrees.
FlightBox flight_box(const LoadedFlight& flight);

// How a step of the load went: on (ok), or stopped with its cause.
struct StepOutcome {
    bool ok = false;
    // Stopped: the cause, on one line, where the step knows it better than the last message told ("":
    // that message is the cause).
    std::string why;
    // Stopped at a question the dialog script left without an answer (a terrain download).
    bool unanswered = false;
    // Stopped before a question, which this load may not ask (LoadQuestions::left_to_the_run).
    bool asks = false;
    // On: the terrain the settings name could not serve the flight, checked over another one (which was
    // named, which is used, why), on one line; empty otherwise.
    TerrainInstead instead;
    // On, for the reading of the flight: its terrain file (at most 200 characters).
    std::string terrain;
    // On, for the reading of the flight: its wind (its plan's, or the settings' for a foreign IGC
    // without a plan), which its glide parameters take.
    SettingsWind wind;
    // On, for the reading of the flight: the frame of its terrain file, which its fixes and task points
    // are in (none: the terrain's header gave none, told).
    std::optional<UtmFrame> frame;
    // On, for the reading of an IGC file: the box of its fixes, taken in degrees before they were
    // projected (that of a download).
    FlightBox box;
};


StepOutcome stopped_by(std::string why, bool unanswered = false);
// "No terrain covers this flight", then why (and what the routine that failed said, in brackets).
std::string no_terrain(const std::string& why, const std::string& said = {});
// A damaged terrain file is named, with the reason, before anything else is asked: the text told ("":
// the file serves).
std::string tell_damaged_terrain(const std::string& name, TerrainHeaderKept& kept);
// The map-area editor on the flight's box `box`, then the download of the chosen area: on when a grid
// was downloaded.
StepOutcome choose_area_and_download(const FlightBox& box, LoadFiles& files);
// The terrain of a foreign IGC: the current terrain (files.terrain) when it covers the flight, else the
// first catalogue terrain that covers it, else a download; `files` take the one chosen.
StepOutcome foreign_terrain(const LoadedFlight& flight, LoadFiles& files, TerrainHeaderKept& kept);

// Reads the track flight.file into the flight; on with its terrain file, or stopped. `files`: the
// load's files, which take the flight's terrain.
StepOutcome read_track(LoadedFlight& flight, LoadFiles& files, TerrainHeaderKept& kept_header,
                       std::optional<LandscapeAirspace>& landscape_airspace);
// Reads the IGC file flight.file into the flight and settles its landscape or terrain and its
// projection; on with its terrain file, or stopped; the reader's warnings in `warnings`. `files`: the
// load's files, which take the flight's terrain, map image and whether it is read with its landscape.
StepOutcome read_igc_flight(LoadedFlight& flight, LoadFiles& files, LoadMemory& kept, const SettingsWind& settings_wind,
                            LoadQuestions questions, FlightReadAhead* ahead, std::vector<std::string>& warnings);

}  // namespace load_road
