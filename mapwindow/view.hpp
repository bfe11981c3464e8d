// The world windows of the three panels: the flight's extents, the framed map area, zoom and pan,
// metres per pixel, the scale bar, the barogram and profile windows. This unit computes the view
// record from the store, the layout and the profile's extents.
#pragma once

#include <array>
#include <string>

#include "mapwindow/window_state.hpp"

namespace mw {

// Hours:minutes:seconds of a time of day in seconds ("10:17:00").
std::string s2hms(float t);
// Extents and time grid from the track rows (ignoreXY is always 0).
void getminmax(MapWindow& w, int ignoreXY);
// Every window value from the extents, the layout, the zoom, the pan and the profile extents.
void set_ortho(MapWindow& w);
// The scale bar's box in map-panel pixels (x0, y0, x1, y1) at the bottom right corner; all 0 without
// a bar.
std::array<float, 4> scale_box_pixels(const MapWindow& w);

}  // namespace mw
