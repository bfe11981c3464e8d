// Phases of a loaded flight: the tow release where the check starts, the entry into the landing
// circuit where it ends, the end of the final glide at the last task point, and the correction of
// the recorded altitudes from a stretch where the glider stood still.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/check_records.hpp"
#include "shared/farray.hpp"
#include "shared/flight_records.hpp"
#include "shared/landing_records.hpp"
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
// The start and landing fields are looked for among `fields` (the check's table); the altitude
// correction is measured against them.
// set: the check's settings (its interval, the final-glide and recalibration settings, the run's kind).
void start_end(LoadedFlight& flight, const TerrainGrid& zp, const Fields& fields, const CheckSettings& set,
               int32_t& n_rel, int32_t& n_circ, int32_t& n_fin);

// A file may hold several flights one after the other (a logger left on between them, or switched off
// between them, or recordings joined). A flight ends at a touchdown: the glider at rest on the ground
// for kStandTime s or more. At rest: where the glider stays over a span, not how fast each interval
// is (a logger on the ground may jump 10-20 m every fix): every fix of the span within a square of
// kStandSpread m and kStandClimb m of altitude. On the ground: the span's mean altitude at the ground
// level under its centre (the terrain plus the logger's offset, measured where the glider stood
// before its first release), at most kGroundAbove m above it or kGroundBelow m below it; within
// kLaunchRadius m of where it stood before its first release, the altitude it stood at stands for the
// ground level too (the same band). A glider hovering or circling slowly more than kGroundAbove m
// over the ground is flying. A stretch without fixes (an interval longer than gap_limit) lies
// between two flights only when the glider is at rest on the ground at both its ends (the fixes
// within kGapRestSpan s of the end inside the square, the end on the ground); otherwise it is time
// without fixes inside the flight. A flight lies between two stops (or the file's ends) and reaches
// more than kFlownHeight m above the ground level; the stops with no flight between them are one
// stop. A flight ends with its touchdown (the first kStandTime s of the first stop after it, or the
// fix before the stretch without fixes), also when no flight follows (the time on the ground after
// it, a road retrieve after it, is no flight); its landing circuit is found over its own fixes, the
// stop seen as the glider standing still at its mean place. The next begins where the last stop
// before it begins, its release found over its own fixes. The fixes from a circuit entry to the next
// release, and after the last flight's circuit entry, are no flight time.
inline constexpr float kStandSpread = 60.0f;
inline constexpr float kStandClimb = 30.0f;
inline constexpr float kStandTime = 60.0f;
inline constexpr float kGroundAbove = 8.0f;
inline constexpr float kGroundBelow = 30.0f;
inline constexpr float kLaunchRadius = 1000.0f;
inline constexpr float kGapRestSpan = 20.0f;
inline constexpr float kFlownHeight = 150.0f;
struct GroundStop {
    int32_t circ;    // the circuit entry of the flight before the stop
    int32_t landed;  // the end of that flight's touchdown (the fix before a stretch without fixes)
    int32_t rel;     // the release of the flight after it
};
// The flights of the file: the stops between them, in the order of the file (none for a file of one
// flight), the release of the first and the circuit entry of the last one (n_rel and n_circ when
// there is one flight that no stop ends; the circuit entry found up to its touchdown when one does).
struct FileFlights {
    std::vector<GroundStop> stops;
    int32_t n_rel = 0, n_circ = 0;
};
// n_rel, n_circ: the release and the circuit entry start_end found over the whole file; fields: the
// check's table; set: the check's settings.
FileFlights ground_stops(const LoadedFlight& flight, const TerrainGrid& zp, const Fields& fields,
                         const CheckSettings& set, int32_t n_rel, int32_t n_circ, float gap_limit);

// Console description of the first and the last 20 fixes of the flight; changes nothing.
void baselines(const LoadedFlight& flight, const TerrainGrid& zp);
