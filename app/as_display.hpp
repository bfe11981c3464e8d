// The airspace display arrays while no map window holds them (batch runs, the probe, tests): one
// owner, and the airspace load of such runs.
#pragma once

#include "airspace/airspace_store.hpp"

// The display arrays (room for 2000 zones and 50000 points once loaded).
AsDisplayArrays& as_display();
// True once a load kept at least one zone; until as_display_unload().
bool as_display_loaded();
// Loads the airspace unless it is loaded: default class pens, an empty zone table, then
// read_airspace of as000c.aspfile (check/airspace_read.hpp notes a file that could not be read: the
// check then leaves airspace out and says so; the settings' switches stay as set). Install it with
// set_airspace_loader for runs without a window.
void load_airspace_display();
// Forgets the loaded airspace (another file, another landscape): the next load reads again.
void as_display_unload();
