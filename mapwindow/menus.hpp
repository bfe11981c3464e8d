// The map window's menu bar (File, Setup, Display, Help), its dispatch and the parameters action.
#pragma once

#include <string>

namespace mw {

// Menu numbers of the kit: the bar, its four menus (File, Display, Help, Setup), a spare menu made
// at start and never filled, and the airspace pop-up of the keys and mouse.
inline int topmenu0 = 0, submenu0 = 0, submenu1 = 0, submenu2 = 0, submenu3 = 0, submenu4 = 0, popmenu0 = 0;

// Entry ids handed to the kit; every separator carries kMenuSeparator.
enum MenuId : int {
    kMenuFile = 100, kMenuDisplay = 300, kMenuHelp = 400, kMenuSetup = 500,
    kOpen = 101, kQuit = 102, kSaveIgc = 103, kScreenshot = 104, kReCompute = 105,
    kParams = 215,
    kShowBaro = 301, kShowMap = 302, kShowBoth = 303, kShoDeg = 305, kChangeMap = 306, kAutoCenter = 307,
    kReliefShading = 308, kAirspace = 309, kAirspaceAct = 310, kTask = 311, kGlideRatio = 312,
    kCondorMap = 314, kGrid = 318,
    kAbout = 401, kManual = 402,
    kTerrain = 501, kMap = 502, kAddCup = 503, kSaveSetup = 504, kSaveSetupAs = 505, kLoadSetup = 506,
    kAirspaceFile = 507, kLoadList = 508, kSaveList = 509,
    kMenuSeparator = 999,
};

// Builds the menu bar in the user's language and attaches it to the map window.
void define_menus();
// The kit's menu callback for the menu bar and the airspace pop-up.
void menuselect(int winid, int menuid, int entryid);
// Runs the settings program and applies its result.
void do_params(int winid);
// The window after its settings were taken anew (the settings program, Load setup): the Display
// menu's marks, the layout when the panels changed from panels_before, a shown reach area whose grid
// size changed (hidden, the grid made anew), the display units.
void settings_taken(int winid, int panels_before);

// The entries of the airspace pop-up that the keys and mouse build under the cursor: 701 / 702 every
// zone active / inactive, 703 / 704 the zones under the cursor (CZ) active / inactive, 10000 + zone
// flips that zone and takes the pop-up off the right button. Each marks the results stale.
void airspace_popup_select(int winid, int entryid);

// Check mark of a menu-bar entry: set or cleared; read back as 1, 0, or -1 when the entry has none
// (or the menus are not built).
void menu_check(int id, bool on);
int menu_checked(int id);

// The About box's text: program name, version, maker's notice and support contact, one a line.
std::string about_text(const std::string& version);

}  // namespace mw
