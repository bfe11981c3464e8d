// The terrain catalogue: every terrain file the program can use for a flight that does not name its
// own landscape, with the latitude/longitude box it covers (trn_list, trn_coord, nb_trn).
//
// Scanned in this order: the simulator's generation-2 and generation-3 landscapes (a subfolder of
// "<install>/Landscapes" holding "<subfolder>.trn"), the .trn files of the program folder and of its
// Maps folder, the .asc then .DEM files of the program folder, the same of Maps, and the .DEM files
// of the LK8000 map folder; within a folder, names in the order a Windows listing gives them
// (letters compared without case).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Candidates one build takes at most; the rest are left out (logged).
inline constexpr int32_t max_trn_candidates = 512;

// Rebuilds the catalogue. Leaves the projection set up for the last .trn examined.
void get_trn_list();

// Appends the candidates of one folder to defs (terrain file) and defl (a landscape's folder; blank
// for plain files), raising ndir1 by their number. defdir is the folder, or the folder followed by
// "____" and an extension (e.g. ".asc"). A folder any of whose components begins
// with "Condor2" or "Condor3" (letters compared without case) is scanned for landscapes; otherwise
// for files whose name ends with the extension (".trn" by default), letters compared without case.
void read_dir(std::string_view defdir, int32_t& ndir1, std::vector<std::string>& defs,
              std::vector<std::string>& defl);

// True when the landscape's terrain exists: nam itself when it holds ".trn", else dir/nam/nam.trn.
bool is_landscape(std::string_view dir, std::string_view nam);

// Replaces each blank, backslash and colon (up to the last non-blank character) by an underscore.
void cleanup_filename(std::string& deff);
