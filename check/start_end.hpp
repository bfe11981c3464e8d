// Phases of a loaded flight: the tow release where the check starts, the entry into the landing
// circuit where it ends, the end of the final glide at the last task point, and the correction of
// the recorded altitudes from a stretch where the glider stood still.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/farray.hpp"
#include "shared/flight_records.hpp"
#include "shared/terrain_records.hpp"

// The longest time a fix stands for in the check (the larger of a minute and three check intervals of
// dt_chk s): a fix stands for the time to the next one up to it; the rest is time without fixes.
inline float fix_gap_limit(float dt_chk) { return dt_chk * 3.0f > 60.0f ? dt_chk * 3.0f : 60.0f; }

// Finds the phases of the flight (ppsec rows 0..3, fixes 1..ntot):
//  n_rel  the tow-release fix (1 for a recording that starts in the air; the take-off fix when no
//         release is found);
//  n_circ the entry into the landing circuit (ntot when none is found);
//  n_fin  the fix nearest the last task point at the end of the final glide (0 when the final glide
//         is not exempt or the plan has no task point).
// May ask whether to correct the altitudes (never in a batch run) and then shifts row 3 of every fix.
// Intervals between fixes with equal (or decreasing) times count as standing still: no speed and no
// climb, so they never qualify as moving, climbing or flying, and the climb filter takes them as 0.
void start_end(LoadedFlight& flight, const TerrainGrid& zp, int32_t& n_rel, int32_t& n_circ, int32_t& n_fin);

// A file may hold several flights one after the other (a logger left on between them, or recordings
// joined). Between the release and the circuit entry, the glider standing still on the ground for a
// minute or more (its fixes within kStandSpread m of each other and kStandClimb m of altitude, at most
// kStandHeight m above the terrain under them), having flown before and flying after (higher than
// kStandHeight above the terrain), ends one flight; the next starts there. Each stop gives the entry
// into the landing circuit of the flight before it and the release of the flight after it, found as
// for a whole flight over that flight's own fixes; the fixes from the one to the other are no flight
// time. In the order of the flight; none for a file of one flight.
inline constexpr float kStandSpread = 100.0f;
inline constexpr float kStandClimb = 15.0f;
inline constexpr float kStandTime = 60.0f;
inline constexpr float kStandHeight = 150.0f;
struct GroundStop {
    int32_t circ;  // the circuit entry of the flight before the stop
    int32_t rel;   // the release of the flight after it
};
std::vector<GroundStop> ground_stops(const LoadedFlight& flight, const TerrainGrid& zp, int32_t n_rel,
                                     int32_t n_circ);

// Console description of the first and the last 20 fixes of the flight; changes nothing.
void baselines(const LoadedFlight& flight, const TerrainGrid& zp);
