// The reach area on demand: the grid around the glider, the engine's passes from a coarse to a fine
// step, and the arrival heights over the landing fields.
#pragma once

#include <array>
#include <cstdint>

namespace mw {

// One computation from the current origin into the grid; id is the window redrawn between passes.
// The grid is allocated first when it does not exist; when it cannot be had nothing is computed and
// the reach area is hidden.
void Compute_Rch(int id);
// Allocates or resizes the grid to the size the settings ask for. A grid that cannot be had leaves
// no grid (RchAllocated 0) and writes the console line; the program goes on.
void alloc_Rch();
// The arrival heights of the landing fields from the grid.
void Reachable_Apts();

// The reach settings of the option vector (slots 1, 39, 44 to 49, 54 to 56, 90).
void take_reach_options(const std::array<int32_t, 201>& f_opt);

// Energy height (m) of a glider at v_mps with the total-energy switch tez and the best-glide speed
// vf_max: (v² - vf²) / (2 g) when tez and v > vf, else 0.
float energy_height(int tez, float v_mps, float vf_max);

// The reach computation keys ("r" 2 finest grid only, "t" 0 normal, "y" 1 every pass shown, "u" -1
// fifty computations), on their release, with ctrl for the kept origin. Hides a shown area instead
// (and drops a manual route traced through it). Returns 1 when a computation ran, else 0.
int reach_key(int mode, bool ctrl);
// The mode of a reach key character, or -99 for any other character.
int reach_key_mode(int key);

}  // namespace mw
