// The map window's two long operations, on the application side: loading a flight with its check
// (the Open entry, Ctrl+O and the flight named on the command line) and checking the loaded flight
// again (Re-compute, F5, the parameters action). They run inside the window's callbacks; the window
// stays alive through the progress hook.
#pragma once

namespace mw_app {

// Loads a flight through the load road and checks it, then frames the view and lays the background.
void ReadAndCompute();
// Checks the loaded flight again with the current settings; the view keeps its zoom and pan.
void ReCompute(int winid);
// Puts both into the window's services (read_and_compute, re_compute).
void install_window_load();
// Forgets the map image remembered as loaded (tests).
void reset_window_load();

}  // namespace mw_app
