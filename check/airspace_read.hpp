// The airspace read of a flight's check, and whether it could be made: every airspace load (the map
// window's, a batch run's, a run without a window) reads through here, so that the check and its
// reports know when the file named in the settings gave nothing.
#pragma once

#include <cstdint>
#include <string>

#include "airspace/airspace_store.hpp"

// Reads the airspace file of the settings (as000c.aspfile) into the arrays as read_airspace does,
// and notes the outcome in as_read: a read that meets no zone at all in the file (the file missing,
// not a regular file, too large, unreadable, or no "AC" line in it) failed, with the reason in
// words; a file whose zones all lie away from the flight was read. Returns read_airspace's result.
int32_t read_airspace_noted(AsPens& sp, AsBrushes& sb, int32_t& nbzon, AsZones& zon, AsPoints& pp, int32_t maxzon,
                            int32_t maxpts);
// Notes a read that could not be made at all (no room for the arrays), with the reason.
void note_airspace_unread(const std::string& reason);

// True when airspace checking is asked for (as0003.qcheckas) and a file is named, but the last read
// of that file failed: airspace is then not checked for the flight in hand.
bool airspace_unreadable();
