// The flight the tests and benchmarks work on, and the readers called the way the tests set their
// arrays up: one LoadedFlight per test process (reset with reset_flight), read_igc and the track
// reader's fixes unpacked into the caller's arrays and counts.
#pragma once

#include <cstdint>
#include <string>

#include "shared/constants.hpp"
#include "shared/farray.hpp"
#include "shared/flight_records.hpp"
#include "records/read_igc.hpp"

struct OpenFtrTrack;

namespace rg_test {

// The flight under test (empty at the start of a test process).
LoadedFlight& flight();
// Back to an empty flight.
void reset_flight();

// read_igc's result unpacked: the fixes into ppp (an array the caller allocated keeps its columns and
// receives at most that many fixes, as the reader's max_fixes), the header lines into hdr, the counts,
// and what the header lines tell into flight().found. Returns the reader's result without its arrays.
IgcReadResult read_igc_into(const std::string& file, bool gps, FArray<float, 2>& ppp,
                            OffsetArray<std::string, 1, maxhdr>& hdr, int32_t& nrec, int32_t& nhdr);

// The track reader's fixes of the open track `ftr` into pp5 (at most its columns when the caller
// allocated it, else all npts); nrec the fixes read.
void read_ftr_fixes_into(OpenFtrTrack& ftr, FArray<float, 2>& pp5, int32_t& nrec, int32_t npts, bool qverb,
                         bool v304 = false);

}  // namespace rg_test

struct LoadResult;
struct FlightDisplay;
struct LoadMemory;
struct SettingsWind;
namespace rg_test {
// open_file, its flight also kept as flight() and its frame and working window put in force (what the
// tests read after a load, as the map window takes them).
LoadResult open_flight(const std::string& file, FlightDisplay& out, LoadMemory& kept, const SettingsWind& wind);
}  // namespace rg_test
