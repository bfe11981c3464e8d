// The map window's menu bar (File, Setup, Display, Help), its dispatch and the parameters action.
#pragma once

namespace mw {

inline int topmenu0 = 0, submenu0 = 0, submenu2 = 0, submenu3 = 0, submenu4 = 0, popmenu0 = 0;

// Builds the menu bar in the user's language and attaches it to the map window.
void define_menus();
// The kit's menu callback for the menu bar and the airspace pop-up.
void menuselect(int winid, int menuid, int entryid);
// Runs the settings program and applies its result.
void do_params(int winid);

}  // namespace mw
