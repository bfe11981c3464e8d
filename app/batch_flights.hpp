#pragma once
// A batch run's flights loaded and checked, several at once, and reported in their order: a progress
// line each on standard output, a report line each checked, what each one told.
#include <deque>
#include <string>
#include <vector>

#include "app/batch_kept.hpp"
#include "app/open_file.hpp"
#include "check/check_reports.hpp"

// What checking the flights gave.
struct FlightsChecked {
    std::deque<BatchFlight> results;  // each flight reported, in the flights' order
    std::string last_terrain;         // the terrain the last flight checked was checked over ("": none was)
    bool run_stopped = false;         // the memory ran out where the run itself needed it: the flights left
                                      // were not checked
    int memory_given_up = 0;          // flights not checked because the memory ran out even with each one
                                      // loaded and checked alone
};

// Loads and checks the flights (each named once), writing each checked flight's line into `report`,
// the loads starting from what `kept` holds, a flight without a wind of its own checked with
// `settings_wind`; the texts of the flights reported kept in `texts`. When the memory runs out in a
// flight's load or check, the flights under way are done first, then that flight is loaded and checked
// again alone, and the run goes on with fewer flights at once; a flight that cannot be checked alone
// either is named with the reason, and the run goes on with the next.
FlightsChecked check_flights(ReportFile& report, LoadMemory& kept, KeptTexts& texts,
                             const std::vector<std::string>& flights, const SettingsWind& settings_wind);
