// The local-flight check of the loaded flight: from tow release to the landing-circuit entry, one
// check step per check interval, every selected landing field is evaluated over the terrain; every
// fix gets its check value (row 4 of ppsec), the time out of gliding range, below the minimum height
// and in airspace is summed, escape paths are recorded and the reports are written.
#pragma once

#include <cstdint>

#include "check/check_reports.hpp"
#include "shared/check_records.hpp"

// nrcmp 0: first check after loading the flight; 1: re-computation (the landing-zone table is
// rebuilt, and the terrain reloaded first when the working glide ratio changed: the working rectangle
// then comes back in xw1 .. yw2, display frame, and the reload's glide parameters replace glide).
// glide: the glide parameters of the check (from the flight load, or the settings in force for a
// re-computation); every field evaluation and glide of the check uses them. ntrj_c, trj_c and ndeg_c, deg_c: the
// display store's track rows and escape rows (interactive runs only; trj_c and deg_c may be null in batch runs). Result
// 1 done; 0 failed (no flight, flight too short, allocation failure, internal fault), with a message.
int32_t check_local(int32_t nrcmp, const GlideParams& glide, int32_t& ntrj_c, float* trj_c, int32_t& ndeg_c,
                    float* deg_c, float& xw1, float& xw2, float& yw1, float& yw2);

// The totals of the last check that ran to its end.
const CheckOutcome& last_check_outcome();

