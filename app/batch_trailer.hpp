#pragma once
// The end of a batch run's report: its trailer (the terrain and landing-field files, what the answer
// lacks, the flights not checked), what of it is said on standard error, and the run's last log line.
#include <deque>
#include <string>
#include <vector>

#include "app/batch_kept.hpp"
#include "check/check_reports.hpp"
#include "shared/shortfall.hpp"

// What a checked flight's answer lacks: each output asked for that could not be written.
std::vector<std::string> flight_warnings(const CheckOutcome& o);

// What the run's trailer is made of besides its flights: the terrain the last flight checked was
// checked over ("" when none was), the report's move (the file chosen and kept, and what was said of
// it; "" when the report took the name chosen), and what the settings in use gave less of than asked
// (see rg_batch).
struct TrailerInputs {
    std::string last_terrain;
    std::string kept_file, report_moved;
    const std::vector<Shortfall>* run_lost = nullptr;
    const std::vector<Shortfall>* settings_said = nullptr;
    const std::vector<Shortfall>* settings_whole = nullptr;
};

// One line of the trailer ("Not checked :" or "Warning :").
struct TrailerLine {
    bool not_checked = false;
    int flight = 0;  // 0: the run's
    std::string name, text;
    bool whole = false;  // a note on an answer that is whole: in the report only
    bool said = false;   // said on standard error already (the settings' lines, when read)
};

// What the trailer told: its lines, the flights not checked and those whose answer is not whole, and
// whether any input or answer gave less than asked.
struct TrailerTold {
    std::vector<TrailerLine> lines;
    int not_checked = 0, warned = 0;
    bool gaps = false;
};

// Writes the report's trailer for the flights reported (`results`, their texts in `texts`).
TrailerTold write_trailer(ReportFile& report, const std::deque<BatchFlight>& results, const KeptTexts& texts,
                          const TrailerInputs& in);

// Says on standard error each line of the trailer not said there yet.
void say_trailer(const std::vector<TrailerLine>& lines);
