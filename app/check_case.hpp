// One flight's check case, made from values for both roads to the gliding-range check: the check of a
// flight after its load (a batch's, the map window's) and the map window's check again of its loaded
// flight (F5). Both hand the check the same kind of case and tell its answer with the same notes, so
// that the same files and settings give the same report line, notes and status on either road.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/open_file.hpp"

// What a check is handed, and what the notes after it need: the landscape it runs over, the
// landing-zone table, the airspace zones (with their read), the glide parameters and settings, the
// terrain the settings named and that was passed over, what its inputs gave less of than asked, and
// the flight file as loaded (named by the notes).
struct CheckCase {
    CheckInputs inputs;
    Landscape landscape;
    Fields fields;
    std::shared_ptr<const Airspace> airspace;  // never null once prepared
    TerrainInstead instead;
    std::vector<Shortfall> shortfalls;
    std::string file;
};

// The values a case is made from.
struct CheckCaseValues {
    Landscape landscape;
    Fields fields;
    std::shared_ptr<const Airspace> airspace;  // null: no airspace read
    GlideParams glide;
    CheckSettings settings;
    TerrainInstead instead;
    std::vector<Shortfall> met;  // what the inputs read for the flight gave less of (fields, polar, ...)
    std::string file;
};

// The case of those values: the airspace read's own shortfalls join what the inputs met, each once,
// in the order met.
CheckCase prepare_check_case(CheckCaseValues v);

// What a case's check answers, its notes made: the check's result (outcome, escapes, ...); what is
// said of it, its answer being whole (the check's word on fixes outside its checked part, the terrain
// the settings named passed over); what its answer lacks (the check's gaps, a flight that runs far
// below its terrain); and what its inputs gave less of (the case's, the terrain passed over, the
// airspace file that could not be read for a check of airspace). A check that did not give results
// (result 0) has no notes.
struct CaseAnswer {
    CheckResult check;
    std::vector<std::string> warnings;
    std::vector<std::string> lacking;
    std::vector<Shortfall> shortfalls;
};

// Checks `flight` as the case says (run_flight_check: the flight holds the checked fixes afterwards,
// the map window is shown the check in an interactive run) and makes the notes after the check.
CaseAnswer check_case(const CheckCase& c, LoadedFlight& flight, FlightDisplay& out);

// What an answer is not whole by, as the map window's result line and log tell it: the settings' own
// (`settings`), then what the flight's inputs gave less of (`inputs`), then what its answer lacks
// (`lacking`, each named by the flight file).
std::vector<Shortfall> answer_gaps(const std::vector<Shortfall>& settings, const std::vector<Shortfall>& inputs,
                                   const std::vector<std::string>& lacking, const std::string& flight_file);
