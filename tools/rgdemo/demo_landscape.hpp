// The demo world: a landscape "RGDemo" of 138 km by 138 km in the simulator's layout, with an airfield
// in an eastern valley, a north-south ridge west of it and a second valley behind the ridge with no
// landable field, hills around; outlanding fields, one airspace zone, a settings file, a fake Wine
// prefix with a Condor 2 installation holding the landscape, and two flights: a Condor track that stays
// within gliding range of the airfield, and an IGC file that glides west over the ridge, sinks low
// behind it (out of gliding range once) and climbs back home.
//
// Positions are landscape metres: x grows westward from the terrain's east edge, y northward from its
// south edge.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rg_demo {

inline constexpr const char* kLandscape = "RGDemo";
inline constexpr int kCells = 1536;          // columns and rows of the terrain, 90 m each
inline constexpr float kCell = 90.0f;
inline constexpr float kSouthEastE = 600000.0f;  // UTM zone 32 north, south-east corner
inline constexpr float kSouthEastN = 5000000.0f;

// Terrain elevation (m) at a landscape position.
float terrain_z(float x, float y);

struct Place {
    std::string name;
    float x, y;  // landscape metres
};
// The airports of the landscape (.apt) and the outlanding fields of the CUP file.
std::vector<Place> airports();
std::vector<Place> outlanding_fields();

// One fix of a generated flight: seconds after the start, position, altitude (m).
struct Fix {
    int t;
    float x, y, z;
};
// The flight that stays local (around the airfield) and the one that crosses the ridge.
std::vector<Fix> flight_in_range();
std::vector<Fix> flight_behind_ridge();
// A long local flight for benchmarks: take-off from the airfield, `secs` seconds in all, most of it on
// a wide circle of `radius_m` metres around the airfield at about 1500 m, then the landing.
std::vector<Fix> flight_circling(int secs, float radius_m);

// What was written, for the caller to print.
struct DemoFiles {
    std::filesystem::path wine_prefix;
    std::filesystem::path landscape_dir;
    std::filesystem::path settings;
    std::filesystem::path cup;
    std::filesystem::path airspace;
    std::filesystem::path track;  // .ftr
    std::filesystem::path igc;
};

// Writes the whole demo below `out` (created when missing; files of an earlier run are replaced).
// Throws std::runtime_error when a file cannot be written.
DemoFiles write_demo(const std::filesystem::path& out);

}  // namespace rg_demo
