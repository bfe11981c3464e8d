// The file choices of the map window's Setup menu, each an open dialog whose choice is tested and
// stored in the settings records for the next load or re-computation of a flight: the terrain for
// IGC flights (and with it the map image of the same name), its map image, one more outlanding-field
// file, and the airspace file. A file that is not what the dialog asked for is refused with an error
// message; the program goes on.
#pragma once

#include <string_view>

#include "mapwindow/window_state.hpp"

// The terrain file trnf_00, and for a Condor terrain mapf_00 with it (the .bmp of the same name when
// it exists, else the map dialog); an elevation grid (.DEM, .asc) needs no map image. 1 when a
// terrain was chosen and stored, 0 when not.
int new_trn();
// The landscape map image mapf_00 for the terrain in use: `terrain`, the terrain of the flight the
// window shows, or when it is empty the terrain setting trnf_00. Only an image whose pixel size is
// that terrain's grid size is taken. With no terrain at all, a message says to choose one with
// Setup > Terrain (IGC) and no dialog opens. 1 when a map was chosen and stored, 0 when not.
int new_map(std::string_view terrain = {});
// One more outlanding-field file cupfile(nbcup + 1). 1 when added, 0 when not (cancelled, the list
// full, the file already in it, or no CUP file).
int add_cup();
// The airspace file aspfile (and no more web address aspurl: the chosen file is written back). 1 when
// one was chosen, 0 when cancelled.
int change_asp();

// True when `chosen` names the same file as `stored` (paths compared as paths: the same existing file,
// or the same absolute path once normalised).
bool same_file_path(std::string_view chosen, std::string_view stored);

// Puts the four routines into the map window's services.
void install_file_dialogs(mw::WindowServices& s);
