// The map window's menu bar (File, Setup, Display, Help), its dispatch and the parameters action.
#pragma once

#include <string>

#include "mapwindow/window_state.hpp"

namespace mw {

// Builds the menu bar in the user's language and attaches it to the map window.
void define_menus(MapWindow& w);
// The kit's menu callback for the menu bar and the airspace pop-up.
void menuselect(MapWindow& w, int winid, int menuid, int entryid);
// Runs the settings program and applies its result.
void do_params(MapWindow& w, int winid);
// The window after its settings were taken anew (the settings program, Load setup): the Display
// menu's marks, the layout when the panels changed from panels_before, a shown reach area whose grid
// size changed (hidden, the grid made anew), the display units.
void settings_taken(MapWindow& w, int winid, int panels_before);

// The entries of the airspace pop-up that the keys and mouse build under the cursor: 701 / 702 every
// zone active / inactive, 703 / 704 the zones under the cursor (CZ) active / inactive, 10000 + zone
// flips that zone and takes the pop-up off the right button. Each marks the results stale.
void airspace_popup_select(MapWindow& w, int winid, int entryid);

// The About box's text: program name, version, maker's notice and support contact, one a line.
std::string about_text(const std::string& version, bool french);

}  // namespace mw
