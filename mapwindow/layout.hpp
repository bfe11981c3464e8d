// The window's layout: where and how big the window opens, the sizes of its panels from the window
// size and the fonts, and the display units of the settings.
#pragma once

#include "mapwindow/window_state.hpp"

namespace mw {

// Where and how big the window opens.
struct WindowPlacement {
    bool fullscreen = false;
    int x = 0, y = 0, width = 0, height = 0;
};
// The size and position rules: width below 0 full screen; width 0 half the screen, at least 912;
// height below 1 half the screen, at least 720; x below -99999 centred (halves taken as unsigned);
// a coordinate beyond 10000 in magnitude becomes 0; a window that would lie wholly off the screen
// on an axis is brought back to 0 on that axis.
WindowPlacement window_placement(int wsize_x, int wsize_y, int wpos_x, int wpos_y, int screen_w, int screen_h);

// Layout values from the window size, the panels shown and the fonts: the label height and the
// barogram's plot limits from "UTC: 00:00:00" at 12 points, the barogram band, the map panel, and
// the row pitch of the airspace class legend from "A" in the bold face at 16 points.
void wnd_dim(MapWindow& w);
// The panels shown (1 barogram, 2 map, 3 both), kept in the settings record for "Save setup"; the
// layout and the view follow.
void set_panels(MapWindow& w, int display_map);

// Unit labels and factors from the unit codes (0 the metric unit, 1 the other, any other code
// leaves the quantity as it is).
void DefineUnits(DisplayUnits& u);
// The unit system of the settings made current, then its labels and factors.
void take_units(MapWindow& w);

}  // namespace mw
