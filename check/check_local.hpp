// The local-flight check of the loaded flight: from tow release to the landing-circuit entry, one
// check step per check interval, every selected landing field is evaluated over the terrain; every
// fix gets its check value (row 4 of ppsec), the time out of gliding range, below the minimum height
// and in airspace is summed, escape paths are recorded and the reports are written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/check_reports.hpp"
#include "foundation/logfile.hpp"
#include "foundation/threads.hpp"
#include "reach/topogr.hpp"
#include "shared/airspace_records.hpp"
#include "shared/check_records.hpp"
#include "shared/farray.hpp"
#include "shared/flight_records.hpp"
#include "shared/landing_records.hpp"
#include "shared/terrain_records.hpp"

// What the check is given beside the flight and its landscape.
struct CheckInputs {
    // The glide parameters of the check (from the flight's load, or those of the map window's re-check:
    // the settings in force, or its terrain reload's); every field evaluation and glide of the check uses them, and its reports write
    // them.
    GlideParams glide;
    // The settings the check reads (check_settings_in_force of the run that checks).
    CheckSettings settings;
};

// The display outputs of one flight, for the map window (scratch values in a batch run): show_check
// writes the track rows and escape rows into the arrays the caller allocated (none when unallocated);
// the load writes the class use flags, the selection flag, the grid flag and the working rectangle,
// and the window's re-check the working rectangle of a terrain it loaded again.
struct FlightDisplay {
    int32_t ntrj_c = 0;               // track rows handed to the map window
    FArray<float, 2> trj_c;           // (0:6, 0:n)
    int32_t ndeg_c = 0;               // escape-track rows
    FArray<float, 2> deg_c;           // (0:5, 0:n)
    OffsetArray<int32_t, 0, 4> uza{};  // use flags of the five landing-field classes
    int32_t nseldif = 0;              // landing-zone selection flag, 0 or 1
    int32_t ndem = 0;                 // 1 when the terrain is an elevation grid (no map image)
    float xw1 = 0, xw2 = 0, yw1 = 0, yw2 = 0;  // working rectangle in display metres
};

// An escape route as the map window draws it: the fix it leaves from, its number among the escape
// records, what it reached (>= 1 fields in range, -1 only below the arrival height, 0 none) and its
// points (landscape frame).
struct EscapeRoute {
    int32_t fix = 0;
    int32_t record = 0;
    int32_t reach = 0;
    int32_t points = 0;
    RoutePoints route{};
};

// What one check gives back.
struct CheckResult {
    int32_t result = 0;    // 1 done; 0 failed (no flight, flight too short, allocation failure, internal
                           // fault), with a message
    CheckOutcome outcome;  // its totals and what it used (result 1)
    // What the answer lacks, the flight being checked all the same (result 1), on one line each: the
    // fixes off the flight's time line and the time without fixes within the checked part, which could
    // not be checked.
    std::vector<std::string> lacking;
    // The same outside the checked part: said, the answer being whole.
    std::vector<std::string> told;
    PassThreads pass_threads;  // threads its steps (and a terrain reload) used, and why
    // The track with escape paths and the escape records (result 1).
    EscapeTrack escapes;
    // The landing-field table as the check left it: in the order of its last sort by distance from
    // the flight when it re-sorted the fields (the order in which the map window shows them), else as
    // it was given. The check sorts its own copy; the table it is given stays as it was.
    Fields fields;
    // The flight as checked: a copy of the flight given, with each fix's check value (row 4), its
    // altitudes corrected (row 3) when the pilot or the settings asked (recal_done then set), and no
    // fixes (ntot 0) when the flight was refused as too short. The flight given is left as it was;
    // the caller stores this one into its flight, so that every reader after the check sees it.
    LoadedFlight checked;
    // For the map window (show_check): the airspace code of each fix (1:ntot; kAsNoZone outside every
    // zone; unallocated in a batch run, which shows nothing), the escape routes in the order the check made them (none in a batch run, which draws
    // nothing), and the end-of-check message.
    FArray<int32_t, 1> assec;
    std::vector<EscapeRoute> routes;
    std::string message;
};

// The refusal of a check against no landing field at all (a share of time out of range against no
// field is no answer): "" when the landing-zone table `fields` holds a field; else the refusal naming
// the flight file, told in an error box (a batch's standard error), in French when `french`. The load
// of a flight refuses by it before its check, and the map window's re-check after it rebuilt the
// table: one rule for both.
std::string no_landing_field_refusal(const Fields& fields, const std::string& flight_file, bool french);

// Whether the check has something to work on: a loaded flight and a check interval above 0. When not,
// check_flight refuses at once with its message, and a re-check prepares nothing.
bool check_can_start(const LoadedFlight& flight, const CheckSettings& set);

// Checks `flight` (its fixes in the landscape frame) over the landscape land (its projection, and its
// terrain grid with its frame) against the landing fields `fields` (the check works on its own copy)
// with the glide parameters `glide` and the settings `set`. The flight given is
// left as it was: the checked fixes come back in the result (checked). The check writes no record of
// the process: its track with escape paths, its zone times and its totals come back in the result,
// with what the map window shows of it (show_check). A batch run's report line is written by the batch
// from the outcome. The memory running out (the escape records, the track with escape paths, the
// check's arrays) is the run's: std::bad_alloc leaves it, the summary closed. airspace: the zones
// tested with airspace checking on (the load's read, the map window's store for its re-check); when
// its read failed, airspace is not checked for the flight and the reports say why. The check reads no
// airspace itself.
//
// What the check tells (its log lines and trace, its errors and warnings with their counts and the
// journals' share, its notices) is kept in `messages`, in order, and nothing of it is told at once,
// even when the check ends by an exception: its caller gives it out (give_out, foundation/messages.hpp)
// when it chooses, on one thread at a time. So the check reads and writes no counter of the run, and
// checks run side by side on several threads, each with a buffer of its own, are safe: a buffer is
// never shared by two checks under way (a box asked for a question, which no batch shows, is still
// shown at once).
CheckResult check_flight(const LoadedFlight& flight, const Landscape& land, const Fields& fields,
                         const Airspace& airspace, const GlideParams& glide, const CheckSettings& set,
                         MessageBuffer& messages);

// The same check of a flight its caller gives up: the check works on it in place of a copy (a flight
// under way holds its fixes once), and the checked fixes come back in the result (checked) as above.
// The flight given is left empty; when the memory runs out (std::bad_alloc), it is given back with
// the check values the check had written.
CheckResult check_flight(LoadedFlight&& flight, const Landscape& land, const Fields& fields, const Airspace& airspace,
                         const GlideParams& glide, const CheckSettings& set, MessageBuffer& messages);

// The map window's share of a check that gave its results (interactive runs; nothing in a batch run):
// the landing fields in the check's order, the track rows of `checked` (the checked flight) with their
// x mirrored into the display frame and the escape rows, into the display's arrays when they are
// allocated, then the end-of-check message with the folder of the terrain file. land: the landscape
// checked over (its grid, its terrain file and its display frame).
void show_check(const CheckResult& r, const LoadedFlight& checked, const Landscape& land, const CheckSettings& set,
                FlightDisplay& display);
