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

// Reads the file's text: the four numbers of line 1 (separated by blanks or commas), line 2 whole
// (trailing blanks removed), the whole number of line 3 (absent: false). False with `error` when
// line 1 does not hold four numbers or line 3 is not a whole number.
bool parse_map_area(const std::string& text, MapArea& a, std::string& error);
// The file's three lines, each ended by a line feed.
std::string format_map_area(const MapArea& a);

// The area proposed for a download: the flight's box widened on every side by the margin a terrain
// must leave around a flight (0.27027026 degrees of latitude, the same distance in longitude),
// rounded outward to 0.01 degree and kept within -90..90 and -180..180.
MapArea widened_area(const MapArea& flight_box);

// Why the area cannot be saved ("" when it can): limits out of range or not in order, a terrain name
// that does not end in ".trn" or whose folder, or that folder's parent, does not exist.
std::string map_area_problem(const MapArea& a, bool fr);

// Makes the terrain file's folder when it is missing; false when it could not be made.
bool make_terrain_folder(const MapArea& a);

// The terrain file proposed when the user asks for one: Maps/NEW_TERRAIN_FILE.trn in the program folder.
std::string default_terrain_name(const std::string& program_folder);

}  // namespace setup
