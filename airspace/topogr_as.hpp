// Zone tests on the airspace store: the per-fix test of the check and the zones under a map point.
#pragma once

#include <cstdint>

#include "shared/terrain_records.hpp"

// The zone code of a fix that lies in no zone.
inline constexpr int32_t kAsNoZone = -999;

// Tests one fix (landscape metres, altitude in metres above sea level) against the active zones of
// the selected classes, floors and ceilings included (a limit below 0 is a height above the ground
// under the fix, from the grid zp). True when the fix is clear: outside the terrain window (k_typ unchanged), in no
// zone, or in some zone of class G or GSEC. Otherwise false, k_typ the zone's index when one zone
// holds the fix or -n for n zones; each zone holding it gets the highlight code 1 (unless qnav) and
// dt, the time the fix stands for in the check (s), added to its time inside. qfast is not used.
bool check_as_wn(const TerrainGrid& zp, float xx, float yy, float zz, bool qfast, bool qnav, int32_t& k_typ, float dt);

// Reports (trig_as(k, 100)) every zone whose outline holds the map point (xx, yy): map frame, x
// measured from the terrain's west edge. Classes, activity and limits play no part.
void in_as_2d(float xx, float yy);
