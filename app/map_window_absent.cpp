// The driver's road into the map window in a build without the window: there is none.
#include "app/map_window_road.hpp"

#include "app/run_selection.hpp"

bool map_window_in_build() { return false; }

int open_map_window(const OptionVector&, SettingsInUse&, const std::string&) { return kNoDisplayStatus; }
