// Zone tests on an airspace value: the per-fix test of the check and the zones under a map point.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/airspace_records.hpp"
#include "shared/terrain_records.hpp"

// The zone code of a fix that lies in no zone.
inline constexpr int32_t kAsNoZone = -999;

// Tests one fix (landscape metres, altitude in metres above sea level) against the active zones of
// the selected classes of `as`, floors and ceilings included (a limit below 0 is a height above the
// ground under the fix, from the grid zp). True when the fix is clear: outside the terrain window
// (k_typ unchanged), in no zone, or in some zone of class G or GSEC. Otherwise false, k_typ the zone's
// index when one zone holds the fix or -n for n zones; each zone holding it gets the highlight code 1
// (unless qnav) and dt, the time the fix stands for in the check (s), added to its time inside,
// as_dt[k] for zone k (the caller's, one per zone of `as`; a zone beyond its size keeps no time).
// qfast is not used. With `debug`, each zone's highlight is traced. Reads no record.
bool check_as_wn(const Airspace& as, const TerrainGrid& zp, float xx, float yy, float zz, bool qfast, bool qnav,
                 bool debug, int32_t& k_typ, float dt, std::vector<float>& as_dt);

// The zones of `as` whose outline holds the map point (xx, yy), in increasing order: map frame, x
// measured from the terrain's west edge, x_scn_mx the terrain's width (m). Classes, activity and
// limits play no part.
std::vector<int32_t> in_as_2d(const Airspace& as, float x_scn_mx, float xx, float yy);
