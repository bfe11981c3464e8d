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

// Traces the route from the reach origin to the map point (x, y) along the grid's links into the
// manual route points (ppman); returns the number of points (0 or less: none). Installed as the
// input unit's trace_reach_route.
int trace_route_through_reach(float x, float y);

}  // namespace mw
