// A flight plan (its glider's values from the glider records), written back in the simulator's generation-3
// plan syntax: as a plan text of its own, or as the "LCONFPL" L records that follow the fixes of an
// IGC file. The plan reader reads either form back to the same values.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "shared/plan_records.hpp"

// Writes the plan `plan` on nunit, where the plan is to go.
//  - qigc true: the IGC form, every line tagged "LCONFPL" and no blank lines; false: the plain form,
//    with a blank line before "[Task]", "[Weather]", each "[WeatherZone<n>]", "[Plane]",
//    "[GameOptions]" and "[Description]".
//  - new_landscape: the name written after "Landscape=".
//  - iost (in and out): the larger of its value on entry and the status of the writes (0 when every
//    line up to the end of the description was written, 1 when the output failed).
//  - eol: the line ending (CR LF in an IGC file, and for a plan file as the simulator writes it).
// The counts are taken within the tables (31 task points, 11 penalty zones, 17 weather zones of 17
// points, 16 description lines, disabled zones 0..8192); the count lines say what was written.
// The window azimuth is written in radians, the unit in which plans hold it.
void write_fpl_V3(std::ostream& nunit, int32_t& iost, bool qigc, const FlightPlan& plan,
                  std::string_view new_landscape, std::string_view eol = "\r\n");

// A real value as plan text: the shortest text under the fixed-point format fstr ("(F16.6)") that
// f2b writes; when that text would not read back as the same value (six decimals are not enough for
// every single-precision value), the shortest fixed-point text that does.
std::string fpl_real_text(float v, std::string_view fstr = "(F16.6)");
