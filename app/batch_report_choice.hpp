#pragma once
// A batch run's report chosen: asked for until one opens that is none of the files the run reads or
// writes, and the flights, given or picked in a dialog.
#include <optional>
#include <string>
#include <vector>

#include "check/check_reports.hpp"

// The files the settings name that the run opens only once a flight loads (the landing fields, the
// airspace, the terrain, the landing-area list): entered in the run's account now, as what they are,
// so that the report is refused for each of them as for every file the run has read already.
void note_named_inputs();

// What asking for the report gave.
struct ReportChoice {
    std::optional<int> ended;          // the run ends here, with this status (no report taken)
    std::vector<std::string> flights;  // the flights to check (the files given, or those picked)
    std::string kept_file;             // the file chosen, kept: the report took a numbered name beside it
};

// The report: asked for until one opens (held in `report`) that is none of the files the run reads or
// writes; cancelling before any attempt ends the run without a report (status 0), after a report that
// could not be opened or was refused with the failure status. The report is held (made or opened and
// locked) but emptied only once it is taken, so that a report named as one of the flights picked in
// the dialog destroys nothing. A report replaces only nothing or an earlier report: a file of another
// kind is kept, and the report takes a numbered name beside it. The flights: `files`, or those picked
// in the dialog (once the first report is held), asked for again after a cancel; a second cancel ends
// the run (its title says so, so nobody is caught in it). `settings_file`: the settings file, whose
// backup the run may write.
ReportChoice choose_report(ReportFile& report, const std::vector<std::string>& files, const std::string& settings_file);
