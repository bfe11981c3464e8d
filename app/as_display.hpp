// The airspace display arrays of a run without a map window (the developer's probe, tests): one
// owner and its load.
#pragma once

#include "airspace/airspace.hpp"
#include "airspace/airspace_store.hpp"

class AirspaceDisplay {
public:
    // Loads unless loaded: default class pens, an empty zone table, then read_airspace of
    // as000c.aspfile, its zones then in the store's records (fill_airspace_records) as the map window
    // keeps them. Gives back what that read found (the loaded one's when loaded), its zones as the
    // value a check is given: a file that could not be read is told in its `read`, for the check,
    // which then leaves airspace out and says so; the settings' switches stay as set.
    const AsReadInfo& load();
    // True once a load kept at least one zone; until unload().
    bool loaded() const { return loaded_; }
    // Forgets the loaded airspace (another file, another landscape): the next load reads again.
    void unload() { loaded_ = false; }
    // The display arrays (grown to what the last load kept).
    AsDisplayArrays& arrays() { return d_; }

private:
    AsDisplayArrays d_;
    bool loaded_ = false;
    AsReadInfo info_;
};
