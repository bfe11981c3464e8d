// The menu bar's entry ids and its check marks, as every unit that changes a switch sets them.
#pragma once

#include "mapwindow/window_state.hpp"

namespace mw {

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

// Check mark of a menu-bar entry: set or cleared (the mark lives in the kit); read back as 1, 0,
// or -1 when the entry has none or the menus are not built.
void menu_check(const MapWindow& w, int id, bool on);
int menu_checked(const MapWindow& w, int id);

}  // namespace mw
