// The window's requests to the kit that every action makes (a redisplay, the cursor) and the ways
// the program ends from the window: the stop question and the end of the process.
#pragma once

#include "mapwindow/window_state.hpp"

namespace mw {

// A redisplay of the window, when it is open.
void redisplay(const MapWindow& w);
// The mouse cursor over the window, when it is open.
void set_cursor(const MapWindow& w, kit::Cursor c);

// The stop question ("Do you really want to stop ?", OK and Cancel); OK ends the program.
void check_stop(MapWindow& w);
// The window destroyed, the main loop told to stop, the process ended with status 0.
[[noreturn]] void Do_Exit(MapWindow& w);
// The end of the process with a status (the application's exit, std::exit when it gave none).
[[noreturn]] void end_process(const MapWindow& w, int status);

}  // namespace mw
