// The local-flight check of the loaded flight: from tow release to the landing-circuit entry, one
// check step per check interval, every selected landing field is evaluated over the terrain; every
// fix gets its check value (row 4 of ppsec), the time out of gliding range, below the minimum height
// and in airspace is summed, escape paths are recorded and the reports are written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/check_reports.hpp"
#include "foundation/threads.hpp"
#include "shared/airspace_records.hpp"
#include "shared/check_records.hpp"

// What the check is given beside the loaded flight, its terrain and the settings.
struct CheckInputs {
    // The glide parameters of the check (from the flight's load, or the settings in force for a
    // re-computation); every field evaluation and glide of the check uses them, and its reports write
    // them.
    GlideParams glide;
    // The airspace read of the load (the map window's last read for a re-computation): when airspace
    // checking is on and that read failed, airspace is not checked for the flight and the reports say
    // why. The check reads no airspace itself.
    AirspaceRead airspace;
    // The IGC reader's word on the fixes' times ("": none), for the head of the summary file.
    std::string time_line;
};

// What one check gives back.
struct CheckResult {
    int32_t result = 0;    // 1 done; 0 failed (no flight, flight too short, allocation failure, internal
                           // fault), with a message
    CheckOutcome outcome;  // its totals and what it used (result 1)
    // What the answer lacks, the flight being checked all the same (result 1), on one line each: the
    // fixes after a step back of the logger's clock that could not be checked.
    std::vector<std::string> lacking;
    PassThreads pass_threads;  // threads its steps (and a terrain reload) used, and why
};

// nrcmp 0: first check after loading the flight; 1: re-computation (the landing-zone table is
// rebuilt, and the terrain reloaded first when the working glide ratio changed: the working rectangle
// then comes back in xw1 .. yw2, display frame, and the reload's glide parameters replace those given).
// ntrj_c, trj_c and ndeg_c, deg_c: the display store's track rows and escape rows (interactive runs
// only; trj_c and deg_c may be null in batch runs). A batch run's report line is written by the batch
// from the outcome.
CheckResult check_local(int32_t nrcmp, const CheckInputs& in, int32_t& ntrj_c, float* trj_c, int32_t& ndeg_c,
                        float* deg_c, float& xw1, float& xw2, float& yw1, float& yw2);
