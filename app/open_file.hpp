// The load-and-check road of one flight: choosing and reading the flight file (a Condor track or an IGC
// file), settling its landscape or a terrain that covers it, projecting it into the landscape frame,
// loading terrain and airspace, running the check and handing the results to the map window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/read_local.hpp"
#include "shared/farray.hpp"

// Where a load leaves the display outputs (scratch values in a batch run).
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

// The open dialog of a flight: true with the chosen file in infile and gotfile set (the next
// open_file reads it without asking again); false when the dialog was cancelled, with nothing changed.
bool choose_flight_file();

// Loads and checks one flight. The file is infile when gotfile is 1 (no dialog), else the one picked in
// the open dialog. A flight without a wind of its own (a foreign IGC without a plan) is checked with
// the wind of the settings in use. 1: loaded and checked; 0: nothing loaded or the load stopped; below
// 0: the check's own result.
int32_t open_file(FlightDisplay& out, const SettingsWind& settings_wind);

// The kind of a flight file from the extension of its file name (not of the folders above it):
// "ftr", "FTR", "igc", "IGC"; a name without "." is a track and gets ".ftr" appended to `name`;
// anything else is refused (false).
bool flight_file_kind(std::string& name, std::string& ext);

// Forgets the folder and flight-plan file kept from one load to the next (tests).
void reset_open_file_state();
