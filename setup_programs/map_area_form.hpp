// What the map-area editor edits: the three-line map-area file (the box, the terrain file to
// generate, the delete-grid flag), its reading, checks and writing.
//
//   line 1  minimum latitude, maximum latitude, minimum longitude, maximum longitude in degrees,
//           each right-aligned in 16 characters with 7 decimals and followed by one blank
//   line 2  the terrain file to generate, or a single blank for none
//   line 3  " 0" or " 1": delete the downloaded elevation grid after its conversion
#pragma once

#include <string>

namespace setup {

struct MapArea {
    double lat_min = 0, lat_max = 0, lon_min = 0, lon_max = 0;
    std::string terrain;  // terrain file to generate; empty: none
    bool delete_grid = false;
};

// Reads the file's text, its lines split as every settings text is (split_settings_text: LF, CRLF or CR
// alone, a byte-order mark, UTF-16): the four numbers of line 1 (separated by blanks or commas), line 2 whole
// (trailing blanks removed), the whole number of line 3 (absent: false). False with `error` when
// line 1 does not hold four numbers or line 3 is not a whole number.
bool parse_map_area(const std::string& text, MapArea& a, std::string& error);
// The file's three lines, each ended by a line feed.
std::string format_map_area(const MapArea& a);

// The area proposed for a download: the flight's box widened on every side by the margin a terrain
// must leave around a flight (0.27027026 degrees of latitude, the same distance in longitude),
// rounded outward to 0.01 degree and kept within -90..90 and -180..180.
MapArea widened_area(const MapArea& flight_box);

// The largest area the elevation service delivers in one download, in square kilometres.
inline constexpr double kMaxAreaKm2 = 4050000.0;
// The area of the box on the Earth (a sphere of 6371 km), in square kilometres.
double map_area_km2(const MapArea& a);

// Why the area cannot be saved ("" when it can): limits out of range or not in order, an area larger
// than the elevation service delivers, a terrain name that does not end in ".trn" or whose folder, or
// that folder's parent, does not exist.
std::string map_area_problem(const MapArea& a, bool fr);
// What the user is warned of before an area is saved ("" when nothing): the area leaves out part of
// the flight's box, or less than the margin a terrain must leave around it (the program could not
// use the download for this flight).
std::string map_area_warning(const MapArea& a, const MapArea& flight_box, bool fr);

// One latitude or longitude typed in a field: "" with x set, or why it is refused. The field holds
// one number and nothing else: "45,5" is refused (the decimal point is '.'), never read as 45.
std::string read_degrees(const std::string& text, double& x, bool fr);
// The four limits typed on one line (minimum and maximum latitude, minimum and maximum longitude,
// separated by blanks or commas) into a: "" when there are exactly four numbers, else why not.
std::string read_four_limits(const std::string& text, MapArea& a, bool fr);

// Makes the terrain file's folder when it is missing; false when it could not be made.
bool make_terrain_folder(const MapArea& a);

// The map-area file of the last terrain download (the flight's box, the terrain and the delete flag
// chosen), which rangeguard keeps in the folder it puts its downloads in, and which the editor opens when
// it is started without -F: (from the menu).
inline constexpr const char* kKeptMapAreaName = "Map_area.txt";
std::string kept_map_area_file(const std::string& downloads_folder);

// The terrain file proposed when the user asks for one: Maps/NEW_TERRAIN_FILE.trn in the folder the
// program puts its downloads in (downloads_folder() of foundation/paths.hpp).
std::string default_terrain_name(const std::string& downloads_folder);

}  // namespace setup
