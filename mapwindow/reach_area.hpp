// The reach area on demand: the grid around the glider, the engine's passes from a coarse to a fine
// step, and the arrival heights over the landing fields.
#pragma once

namespace mw {

// One computation from the current origin into the grid; id is the window redrawn between passes.
void Compute_Rch(int id);
// Allocates or resizes the grid to the size the settings ask for.
void alloc_Rch();
// The arrival heights of the landing fields from the grid.
void Reachable_Apts();

}  // namespace mw
