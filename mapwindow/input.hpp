// Keys and mouse of the map window: the kit callbacks registered at start, and the rules behind them
// (scrubbing the flight on the barogram and on the map, zoom and pan, escape-track and landing-field
// selection, class switches, the airspace pop-up, the manual route, the wind measurement and the
// reach-area keys).
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "mapwindow/map_window.hpp"

namespace mw {

// Points a manual route holds at most; "m" and Insert add none beyond.
inline constexpr int kManRoute = 200;

void keyboard(int id, unsigned char key, int state, int x, int y);
void syskeyboard(int id, int key, int state, int x, int y);
void mouseclick(int id, int buttonstate, int button, int x, int y);
void mousemove(int windowid, int x, int y);
void mousedrag(int windowid, int button, int x, int y);

// Distance from (x0, y0) to the line through (x1, y1) and (x2, y2); to (x1, y1) when the two coincide.
float dist_segment(float x0, float y0, float x1, float y1, float x2, float y2);

// Height the glider's speed above best glide is worth (m), with total energy on; 0 otherwise.
float energy_height(float v_mps);

// Traces the escape route from the reach origin to the map point (x, y) through the reach grid into
// the route points (ppman, nman); returns the number of points (below 2: no route). Filled by the
// reach unit that owns the grid; while it is empty a click into the reach area traces nothing.
inline std::function<int(float x, float y)> trace_reach_route;

}  // namespace mw
