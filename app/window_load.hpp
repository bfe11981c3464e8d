// The map window's two long operations, on the application side: loading a flight with its check
// (the Open entry, Ctrl+O and the flight named on the command line) and checking the loaded flight
// again (Re-compute, F5, the parameters action). They run inside the window's callbacks; the window
// stays alive through the progress hook, and takes what they produce through its public calls.
#pragma once

#include "mapwindow/window_state.hpp"
#include "settings/read_local.hpp"

namespace mw_app {

// Puts both into the window's services: read_and_compute loads a flight through the load road and
// checks it (the window takes the flight's settings and results, frames the view and lays the
// background); re_compute checks the loaded flight again with the current settings (the view keeps
// its zoom and pan). The rows they fill are held by the services.
// A flight without a wind of its own is loaded with the wind of `in_use` as it stands then (the
// settings in use, owned by the caller for as long as the window runs).
void install_window_load(mw::WindowServices& s, const SettingsInUse& in_use);

}  // namespace mw_app
