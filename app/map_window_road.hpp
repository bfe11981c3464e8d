// The one road from the driver into the map window. A build with the window (map_window_road.cpp)
// opens it; a build without it (map_window_absent.cpp: the build for Windows until the window has a
// Windows back-end) opens nothing, and the driver says so (run_selection.cpp).
#pragma once

#include <string>

#include "app/param_list.hpp"
#include "settings/read_local.hpp"

// Whether this build has the map window.
bool map_window_in_build();

// The version text and the program folder as the window takes them, then the window (or, in a
// terrain run, its map image rendered without a window) until it ends; its exit status. Called only
// when map_window_in_build().
int open_map_window(const OptionVector& c_opt, SettingsInUse& in_use, const std::string& first_flight);
