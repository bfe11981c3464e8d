// One frame of the window: the splash screen, or the panels the window shows with the profile
// panel, and the progress overlay during long work.
#pragma once

#include "mapwindow/window_state.hpp"

namespace mw {

// One frame into the back buffer (no swap).
void drawWindowOne(const MapWindow& w);
// One frame drawn and shown at once (between the passes of long work, after a reach computation).
void show_frame(const MapWindow& w, int id);

}  // namespace mw
