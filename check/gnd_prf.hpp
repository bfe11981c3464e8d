// Vertical profiles of glide routes: the route's altitude against the distance flown along it and
// the terrain beneath it, as a CSV file of the Tracks folder (debug runs) and as the rows of the map
// window's profile panel.
#pragma once

#include <cstdint>
#include <string>

#include "reach/topogr.hpp"
#include "shared/farray.hpp"
#include "shared/flight_records.hpp"
#include "shared/terrain_records.hpp"

// Rows of the profile panel's arrays (route rows of 2 values, ground samples of 6) and points of a
// hand-drawn or reach route (3 values: display x, y, altitude).
inline constexpr int32_t kProfileRows = 5555;
inline constexpr int32_t kManPoints = 200;

// The profile CSV of a route of deg_len points over the terrain grid zp: fnam is the proposed name
// ("Tracks/..."), replaced by its next numbered version. Route lines (distance; altitude), then ground
// lines (distance;;terrain) every 200 m at most, decimal commas in every language. Nothing is written
// when the file cannot be created (no Tracks folder).
void write_deg(const TerrainGrid& zp, int32_t deg_len, const RoutePoints& ppp, std::string fnam);

// Samples the terrain grid zp along one leg from (x1, y1) by (dx, dy), of length dd, every dxy9 m at most,
// into p2gnd rows ng.. (distance along the route, terrain; the four airspace values are left alone);
// dgd_c is the distance at the leg's start and comes back at its end. Samples beyond the panel's
// rows are dropped.
void gnd_prf(const TerrainGrid& zp, float x1, float y1, float dx, float dy, float dd, float dxy9, float& dgd_c,
             int32_t& ng, float* p2gnd);

// The panel profiles below sample the map window's grid (the records').
// The panel profile of escape record n_deg (from 1) of a check's escape records `escapes`: route rows
// in p2deg (and after them the time of the record's fix), ground samples in p2gnd; na the target
// field's index from 0 (-1 none), nd the route points, ng the samples, nt 1 OK, 2 LOW, 0 CRASH. The
// record's route points (latitude and longitude) are taken into the landscape frame `frame`.
void get_gnd_prof(const EscapeTrack& escapes, const Projection& frame, int32_t n_deg, float* p2deg, float* p2gnd,
                  int32_t& na, int32_t& nd, int32_t& ng, int32_t& nt);

// The panel profile of the first nm points of ppman (display frame); nrch non-zero: the altitudes are
// the route's own (reach map), 0: they follow a glide from the first point (hand-drawn route).
void man_gnd_prof(const GlideParams& glide, int32_t nrch, int32_t nm, const float* ppman, float* p2deg, float* p2gnd,
                  int32_t& ng);
