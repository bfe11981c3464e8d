// What the load road of a flight asks of its neighbours: the gliding-range check with its
// start-and-end diagnostic, the landing-zone gathering of the terrain loader, the airspace reading of
// a batch run, the map-area editor of a terrain download and the add-CUP dialog. Each routine here is
// the one place the road calls.
#pragma once

#include <cstdint>

#include "shared/check_records.hpp"
#include "shared/farray.hpp"

// The gliding-range check of the loaded flight with the glide parameters of its load (rcmp 0: first
// computation). Fills the display rows through its arguments. Result 1 when results are present, 0 or
// below when the flight is refused or not checked (with the check's own messages).
int32_t run_flight_check(int32_t rcmp, const GlideParams& glide, int32_t& ntrj, FArray<float, 2>& trj, int32_t& ndeg,
                         FArray<float, 2>& deg, float& xw1, float& xw2, float& yw1, float& yw2);
// The same for a re-computation: with the glide parameters of the settings in force.
int32_t run_flight_check(int32_t rcmp, int32_t& ntrj, FArray<float, 2>& trj, int32_t& ndeg, FArray<float, 2>& deg,
                         float& xw1, float& xw2, float& yw1, float& yw2);
// True when the gliding-range check is part of this build.
bool flight_check_available();
// Console diagnostic of the flight's stationary start and end (changes no data).
void flight_baselines();
// Connects the terrain loader to the landing-zone gathering and to the polar table's refresh and
// reading (once, at start).
void wire_load_neighbours();
// Reads the airspace file of the settings for the check of a batch run (the map window reads it for
// itself in an interactive run). True when the airspace was read.
bool read_flight_airspace();
// The map-area editor on the flight's box (mapmap02): 0 nothing changed, 32 a set-up problem, another
// positive value the download box was chosen, -1 the editor was not started.
int32_t map_area_editor();
// Lets the user add an outlanding-field file (the add-CUP dialog).
void add_cup_file();
