// The settings editor run from the map window (F2, "Parameters"): the current settings go to
// rangeguard-setup through an exchange file, and the settings it hands back are read in.
#pragma once

#include <cstdint>
#include <functional>

#include "settings/read_local.hpp"

// Runs the settings editor on the current settings and applies what it returns. Result: -1 when the
// editor could not be run (missing or not executable: an error message names it, and nothing changes);
// 0 when nothing changed (also when the settings could not be written for it);
// otherwise its exit code: 32 setup problem (told in a box naming Setup_Logfile.txt), or 1 plus the
// bits 2 (the check's results are stale) and 4 (a shown reach area must be computed again). A code
// below 0 (the editor ended by a signal) changes nothing. Test "result > 0" before the bits.
// The settings file is read back only when the editor returned a positive code other than 32 and
// replaced the file; a value the editor emptied takes its start-up value (a CUP file or the airspace
// file emptied is no longer used), as at the next start; then the option vector is rebuilt
// (set_prm_refresh), qfc_chg tells whether the
// working glide ratio moved by more than 0.01, and the task's sectors are rebuilt when the finish
// minimum altitude moved by more than 0.1 m.
// `in_use` names the settings file the editor shows as the source of these settings, and takes the
// wind of the settings read back.
int32_t set_prm(SettingsInUse& in_use);

// What set_prm calls after reading the settings back: the map window rebuilds its option vector
// and takes it (param_list, take_options). Nothing is called while none is installed.
void set_prm_refresh(std::function<void()> refresh);
