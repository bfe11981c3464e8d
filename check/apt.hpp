// Evaluation of the landing fields at one check step: every selected field is classified (KO,
// untested, GD, LO, OK) with its route over the terrain, the step's missing height is computed and
// the field the escape path goes to is chosen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reach/topogr.hpp"
#include "shared/farray.hpp"
#include "shared/landing_records.hpp"

// Field statuses.
inline constexpr int32_t za_unsel = -999999;
inline constexpr int32_t za_ko = -1;
inline constexpr int32_t za_untested = -99;
inline constexpr int32_t za_gd = 0;
inline constexpr int32_t za_ok = 1;
inline constexpr int32_t za_lo = 2;

// Work arrays of the evaluation, one set per worker: the per-field results and the two route
// stores (straight routes and detours), sized for nb_lnd fields at construction.
struct AptWork {
    FArray<int32_t, 1> za_sta;
    FArray<float, 1> za_dhg;
    FArray<float, 1> za_dis;
    FArray<bool, 1> za_crb;
    FArray<int32_t, 1> nstore_d, noffset_d, nstore_c, noffset_c;  // straight (d), detour (c)
    FArray<float, 2> pppst_d, pppst_c;
    RoutePoints ppp{};
    // The changes to the step's missing height not yet made (see apt): a search toward a field, or
    // a lower value.
    struct MissingHeightChange {
        int32_t field = 0;  // the field searched toward; 0 for a lower value
        float value = 0.0f;
    };
    std::vector<MissingHeightChange> missing_changes;
    // Allocates everything for nb_lnd fields and stores of `capacity` points; on failure the name of
    // the array that could not be had (as the allocation message names it), else nullptr.
    const char* allocate(int32_t nb_lnd, int32_t capacity);
};

// What one step needs: the fix point (altitude: the energy altitude with total energy on), the start
// point moved off the slope and the gradient steps taken, the landing-zone table in the step's order.
struct AptInput {
    float x = 0, y = 0, z = 0;
    float xx01 = 0, yy01 = 0, zz01 = 0;
    int32_t nslope = 0;
    const airport* table = nullptr;  // table[i - 1] is field i
    int32_t nb_lnd = 0;
    float t = 0;                     // fix time, for the debug lines
    bool want_route = false;         // keep the chosen field's route (an escape record follows)
    bool debug = false;              // debug lines (the check's settings)
    bool debug_file = false;         // verbose debug lines, for the debug text file
};

struct AptResult {
    int32_t nb_ok = 0, nb_lo = 0, nb_gd = 0, nb_ko = 0;
    int32_t na_ok = 0, na_lo = 0, na_gd = 0;
    float dhg_ok = 0.0f;
    float dhmismin = 1111.0f;
    // With want_route: the escape field (OK, else LO, else GD; 0 when none), its route and whether
    // the route is a detour.
    int32_t target = 0;
    bool target_crb = false;
    int32_t nndd = 0;
    // With want_route and an escape field: its route's points 1..nndd, x, y and altitude point after
    // point (route_points gives the whole route); else empty.
    std::vector<float> route;
    // Debug runs: the reached fields, each as the first five characters of its name and its
    // straight-line energy margin in 4 characters.
    std::string reached;
    // Verbose debug runs: one line per field given a route, for the debug text file: "HIT GND" with
    // the point where the straight glide was blocked (when no route reached the field), or "GND OK"
    // with the route's arrival; latitude and longitude, terrain height and clearance there, then the
    // field's number and name.
    std::string field_lines;
};

// The route of a step's result as apt made it: its points 1..nndd, the rest of the route's room zero.
RoutePoints route_points(const AptResult& r);

// Classifies every field of the table, in table order, with the glide parameters of the check over the
// landscape land (its grid), and
// chooses the escape field. Keeps no state of its own; debug lines only with the debug switches (then
// callers run steps one at a time).
void apt(const GlideParams& glide, const AptInput& in, AptWork& w, const Landscape& land, AptResult& r);
