// The display toggles of the Display menu and their keys: each flips its switch (0 becomes 1, any
// other value 0), sets the entry's check mark to the final value and asks for a redraw; the escape
// tracks, airspace, penetrated-zones and grid switches also go to their settings mirrors. Airspace
// switched on after a check reads the airspace first when it is not loaded; a failed read leaves it
// off.
#pragma once

#include "mapwindow/window_state.hpp"

namespace mw {

void toggle_ShoCIR(MapWindow& w);
void toggle_ShoDeg(MapWindow& w);
void toggle_ShoAS(MapWindow& w);
void toggle_ShoAct(MapWindow& w);
void toggle_DrawGrid(MapWindow& w);
void toggle_ShoGGR(MapWindow& w);
// The screen position of the window's top left corner.
void get_window_pos(const MapWindow& w, int& x, int& y);

}  // namespace mw
