// The L records that carry what a simulator track holds beyond its fixes, appended to the IGC file
// the IGC writer is writing: the whole flight plan of a generation-2 track ("LCONFPL" lines rebuilt
// from the track's header block and the plan records), the flight result of the track's trailer
// ("LCONFlightInfo" lines) and the closing record "LCONFHALVENOR".
#pragma once

#include <ostream>
#include <string_view>

#include "shared/flight_records.hpp"
#include "shared/plan_records.hpp"

// Writes on out (each line ended by eol), from the track's plan and values: unless qtrailonly, the
// generation-2 plan (its glider's name and masses from the glider records); then the ten
// flight-information lines and the closing record. Values beyond the bytes the header block or the
// trailer holds read as 0; the turnpoint and penalty-zone counts are taken within the track's tables
// (31 task points, 8 penalty zones) and the count lines say what was written; a player status outside
// 1..10 is written as the unknown status "??????".
void write_igc_fpl(std::ostream& out, bool qtrailonly, const FlightPlan& plan, const FtrTrackValues& track,
                   std::string_view eol = "\r\n");
