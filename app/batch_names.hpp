#pragma once
// What a batch run names its flights and their outputs by: the flight file a name given to the run
// loads, the names each flight's outputs and report line take in the run, and the flights each taken
// once.
#include <string>
#include <vector>

#include "check/check_reports.hpp"

// What a flight's outputs and its report line are named in the run when another flight of the run has
// the same file name (X.igc from two folders): the outputs the run writes into one folder for every
// flight (the Tracks folder's profiles and escape routes) take a name no other flight of the run takes,
// and the report line's file column gives the flight as it was named to the run. A flight whose file
// name is its own in the run keeps every name it has in a run of its own.
struct NamesInRun {
    std::string stem;   // the stem of its outputs in the Tracks folder ("": its own, OutputNames::profile_stem)
    std::string shown;  // the report line's file column ("": its file name)
};

// The flight file a name given to the run loads (a name without an extension is a track: ".ftr"
// appended); "" for a name the load refuses.
std::string flight_as_loaded(const std::string& name);

// The file name without its folder.
std::string base_name(const std::string& path);

// The names of each flight of the run (`flights`, each file once), by one rule: the first flight of a
// stem keeps it; a later flight whose stem an earlier one has (in any case) takes the stem followed by
// "_2", "_3", ..., the first that no flight of the run has or takes. Every flight whose file name
// another flight of the run has (in any case) is shown in the report as it was named to the run.
std::vector<NamesInRun> names_in_run(const std::vector<std::string>& flights);

// The outputs the check of flight `flight` writes with the settings `set`, under their first names, as
// the run names them (`names`).
std::vector<PlannedOutput> flight_outputs(const std::string& flight, const NamesInRun& names, const CheckSettings& set);

// The flights, each named once: a flight named again (the same file through any path: "a/../a.igc",
// a hard link) is checked once, and said once on standard output and in the log.
std::vector<std::string> each_flight_once(const std::vector<std::string>& flights);
