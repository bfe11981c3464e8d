// The map-area editor run by the load road when a terrain must be downloaded: the flight's box goes
// to rangeguard-map-setup through a three-line file, and the area to download comes back.
#pragma once

#include <cstdint>
#include <string>

#include "app/setup_exchange.hpp"

// Runs the map-area editor on the flight's box (mapmap02 min_lat .. max_lon), the terrain to
// generate (new_trnfile when qgentrn) and qdelasc. Result: -1 when the editor could not be run;
// 0 when nothing is to be downloaded (cancelled, or the exchange file could not be written or read);
// otherwise the editor's exit code (32: setup problem, told in a box naming Map_Setup_Logfile.txt).
// Only a positive code other than 32 with a file the editor replaced is read back: the download area
// min_lat_map .. max_lon_map, new_trnfile, qdelasc, and qgentrn (a terrain name was given). A positive
// code with the file unchanged (an editor that failed) gives 0 and a message: nothing is downloaded.
// Within one load (qgot_srtm set: an area was already downloaded and did not cover the flight), the
// editor runs once more; that second area must hold the flight and its margin, else 0 with a message;
// a third round gives 0 with a message at once.
int32_t get_map_coord();

// The same, with whether the editor ran: a caller that must tell "the map-area editor is missing"
// from "nothing was chosen" reads `launch`. In an interactive run an editor that did not run is
// named in an error message; a batch run only logs it.
struct MapAreaRun {
    int32_t result = -1;  // as get_map_coord
    SetupLaunch launch = SetupLaunch::missing;
    std::string program;  // the editor's full path, when it was looked for
};
MapAreaRun run_map_area_editor();
