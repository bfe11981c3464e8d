// Names of the terrain files around a terrain generation or a map image, and of the files of the
// flight's landscape in the simulator's landscapes folder.
#pragma once

#include <string>

// Terrain-generation run (rguard02.qgentrn): a map image always follows (qgenmap set); an open dialog
// asks for the elevation grid to convert (trn00c.trnfile, blank when cancelled: nothing more is asked
// and the result is false) and a save dialog for the .trn to write (rguard01.new_trnfile, proposed as
// the grid's name up to its first ".dem", else its first ".asc", followed by ".trn").
// Terrain-generation or map-image run (qgenmap): a save dialog asks for the map image to write
// (rguard01.new_mapfile, proposed as the .trn's name up to its last ".trn" followed by ".bmp"). A
// cancelled save dialog leaves its name as it was. Neither run: nothing happens. True unless the grid
// was not chosen.
bool get_new_filenames();

// The landscape's .trn, .bmp and .apt (landscapes/L/L.trn, with L the landscape name `land` a flight's
// plan gives, in the landscapes folder `landscapes`), as values (no record is written), and whether all three exist. A landscape name that
// would leave the landscapes folder (a separator, "..") is refused with an error message: the three
// names are then blank and `there` false.
struct LandscapeFiles {
    std::string trn, map, apt;
    bool there = false;
};
LandscapeFiles check_lnd(const std::string& land, const std::string& landscapes);
