// The reach area on demand: the grid around the glider, the engine's passes from a coarse to a fine
// step, and the arrival heights over the landing fields.
#pragma once

#include "mapwindow/window_state.hpp"

namespace mw {

// One computation from the current origin into the grid; id is the window redrawn between passes.
// The grid is allocated first when it does not exist; when it cannot be had nothing is computed and
// the reach area is hidden.
void Compute_Rch(MapWindow& w, int id);
// Allocates or resizes the grid to the size the settings ask for, unfilled (a computation's starting
// call writes every cell before anything reads one). A grid that cannot be had leaves no grid
// (RchAllocated 0) and writes the console line; the program goes on.
void alloc_Rch(MapWindow& w);
// The arrival heights of the landing fields from the grid.
void Reachable_Apts(MapWindow& w);

// Traces the route from the reach origin to the map point (x, y) along the grid's links into the
// manual route points (ppman); returns the number of points (0 or less: none).
int trace_route_through_reach(MapWindow& w, float x, float y);

// Height the glider's speed above best glide is worth (m), with total energy on; 0 otherwise.
float energy_height(const WindowSettings& s, float v_mps);

}  // namespace mw
