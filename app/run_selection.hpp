// The one run the program makes after its start-up: the outlanding-field check (-chk), the terrain
// generation (-trn), the batch run (-B), or the interactive run with the map window.
#pragma once

#include "app/command_line.hpp"
#include "settings/read_local.hpp"

// Files of a terrain-generation or map-image run, asked for before the installation is looked for.
// False when a terrain generation's elevation grid was not chosen (its dialog cancelled).
bool prepare_generation_files();

// Exit status of an interactive run that cannot open the map window: no display, or an unattended
// run (dialogs switched off) without an event script to drive the window.
inline constexpr int kNoDisplayStatus = 3;

// Runs the run the options chose, with the settings in use that the start-up read (the settings
// editor and "Load setup" of the window update them). Returns the exit status.
int rangeguard_run(const CommandLine& cl, SettingsInUse& in_use);
