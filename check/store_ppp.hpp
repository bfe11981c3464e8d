// Escape paths: the packed per-field route stores of one check step, the escape records and the
// splice of an escape path into the track with escape paths.
//
// A route point list is any type read as ppp(k, i) (k 1..3: x, y, altitude; i 1..n2 points) that
// tells its capacity as Route::n2.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "check/markers.hpp"
#include "foundation/logfile.hpp"
#include "foundation/numtext.hpp"
#include "foundation/utm.hpp"
#include "shared/constants.hpp"
#include "shared/farray.hpp"

// Kinds of escape records.
inline constexpr int32_t deg_ok = 4;
inline constexpr int32_t deg_low = 3;
inline constexpr int32_t deg_crash = 2;
inline constexpr int32_t deg_lndarea = 6;

namespace rg_check {
// Makes room for `need` points in pppstore (1:3, 1:cap), keeping what it holds (the caller reports
// the new capacity: this may run on several threads at once). Throws std::bad_alloc when the memory
// cannot be had.
void grow_store(FArray<float, 2>& pppstore, int32_t need);
}  // namespace rg_check

// Stores points 1..nndd of ppp as the route of field na: noffset(na) = noffset(na-1) + nstore(na-1)
// (0 for the first field), nstore(na) = nndd. A store that is too small is grown.
template <class Route>
void store_ppp(int32_t na, int32_t nndd, const Route& ppp, FArray<int32_t, 1>& nstore, FArray<int32_t, 1>& noffset,
               FArray<float, 2>& pppstore) {
    noffset(na) = na > 1 ? noffset(na - 1) + nstore(na - 1) : 0;
    nstore(na) = std::max(nndd, 0);
    if (nndd <= 0) return;
    const int32_t off = noffset(na);
    if (off + nndd > pppstore.ubound(2)) rg_check::grow_store(pppstore, off + nndd);
    for (int32_t i = 1; i <= nndd; ++i)
        for (int32_t k = 1; k <= 3; ++k) pppstore(k, off + i) = ppp(k, i);
}

// The route of field na back into ppp; nndd receives its point count.
template <class Route>
void unload_ppp(int32_t na, int32_t& nndd, Route& ppp, const FArray<int32_t, 1>& nstore,
                const FArray<int32_t, 1>& noffset, const FArray<float, 2>& pppstore) {
    nndd = std::min(nstore(na), int32_t(Route::n2));
    const int32_t off = noffset(na);
    for (int32_t i = 1; i <= nndd; ++i)
        for (int32_t k = 1; k <= 3; ++k) ppp(k, i) = pppstore(k, off + i);
}

// Completes escape record n_deg from the route (nndd points) and the outcome nb_rch: the end marker
// after point nndd (a 200 m square for a reached field or a blocked route, a 200 m triangle for a
// field reached low, a 500 m square for a landing area), then points 1..nndd + 4 (as far as the
// record holds) as latitude, longitude and altitude, the record's further points 0.
template <class Route>
void finish_deg(const Projection& proj, int32_t n_deg, int32_t nndd, int32_t nb_rch, Route& ppp, FArray<float, 3>& deg_pos,
                FArray<int32_t, 1>& deg_typ, FArray<int32_t, 1>& deg_len) {
    if (nb_rch >= 1) {
        add_sq_1(nndd, ppp, 200.0f);
        deg_typ(n_deg) = deg_ok;
    } else if (nb_rch == 0) {
        add_sq_1(nndd, ppp, 200.0f);
        deg_typ(n_deg) = deg_crash;
    } else if (nb_rch == -1) {
        add_tr_1(nndd, ppp, 200.0f);
        deg_typ(n_deg) = deg_low;
    } else if (nb_rch == -99) {
        add_sq_1(nndd, ppp, 500.0f);
        deg_typ(n_deg) = deg_lndarea;
    }
    const int32_t last = std::min({nndd + 4, int32_t(Route::n2), deg_pos.ubound(2)});
    for (int32_t i = 1; i <= last; ++i) {
        float lat = 0.0f, lon = 0.0f;
        xytolatlon(proj, ppp(1, i), ppp(2, i), lat, lon);
        deg_pos(1, i, n_deg) = lat;
        deg_pos(2, i, n_deg) = lon;
        deg_pos(3, i, n_deg) = ppp(3, i);
    }
    // The rest of the record reads 0: the record is written whole (the array is not cleared first).
    for (int32_t i = std::max(last, 0) + 1; i <= deg_pos.ubound(2); ++i)
        for (int32_t k = 1; k <= 3; ++k) deg_pos(k, i, n_deg) = 0.0f;
    deg_len(n_deg) = nndd;
}

namespace rg_check {
// The columns copy_deg adds to the track for a route of nndd points and the end marker `code`: out
// and back along the route, the marker (add_sq and add_x 6 columns, add_tr 5) and the fix itself.
constexpr int32_t deg_columns(int32_t code, int32_t nndd) {
    const int32_t marker = nndd < 1 ? 0 : code >= 1 || code == 0 ? 6 : code == -1 ? 5 : 0;
    return std::max(nndd - 1, 0) + marker + std::max(nndd - 2, 0) + 1;
}
}  // namespace rg_check

// Splices the route of fix n_dt into ppsec_dg after column n_dg: out along points 2..nndd, the end
// marker (code >= 1 a 500 m square, 0 a 200 m cross, -1 a 200 m triangle, otherwise none), back along
// points nndd-1..2, then the fix itself; every column carries the fix's time and check value.
template <class Route>
void copy_deg(int32_t n_dt, int32_t& n_dg, int32_t nb_rch, int32_t nndd, const Route& ppp,
              const FArray<float, 2>& ppsec, FArray<float, 2>& ppsec_dg) {
    for (int32_t i = 2; i <= nndd; ++i) rg_check::append_dg(n_dg, n_dt, ppsec, ppsec_dg, ppp(1, i), ppp(2, i), ppp(3, i));
    if (nndd >= 1) {
        const float xe = ppp(1, nndd), ye = ppp(2, nndd), ze = ppp(3, nndd);
        if (nb_rch >= 1) add_sq(n_dg, n_dt, 4, ppsec, ppsec_dg, xe, ye, ze, 500.0f);
        else if (nb_rch == 0) add_x(n_dg, n_dt, 4, ppsec, ppsec_dg, xe, ye, ze, 200.0f);
        else if (nb_rch == -1) add_tr(n_dg, n_dt, 4, ppsec, ppsec_dg, xe, ye, ze, 200.0f);
    }
    for (int32_t i = nndd - 1; i >= 2; --i) rg_check::append_dg(n_dg, n_dt, ppsec, ppsec_dg, ppp(1, i), ppp(2, i), ppp(3, i));
    rg_check::append_dg_fix(n_dg, n_dt, ppsec, ppsec_dg);
}
