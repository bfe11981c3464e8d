// End markers of escape paths: a square, a diagonal cross or a triangle around the path's last
// point, either appended as columns of the track with escape paths (ppsec_dg) or written as bare
// corners after the last point of a route point list.
#pragma once

#include <cstdint>

#include "shared/farray.hpp"

namespace rg_check {
// Apex height of the triangle for a size aa: a little flatter than an equilateral triangle.
inline float triangle_height(float aa) { return aa * 0.5f * 1.115f; }

// Appends one column (time and check value of fix n_dt, the point x, y, altitude z) after column
// n_dg of ppsec_dg, growing ppsec_dg when it is full (the new size goes to the log); n_dg += 1.
void append_dg(int32_t& n_dg, int32_t n_dt, const FArray<float, 2>& ppsec, FArray<float, 2>& ppsec_dg,
               float x, float y, float z);
// Appends fix n (all its rows) after column n_dg; n_dg += 1.
void append_dg_fix(int32_t& n_dg, int32_t n, const FArray<float, 2>& ppsec, FArray<float, 2>& ppsec_dg);
}  // namespace rg_check

// Closed square of side aa around (xx, yy), then its centre: 6 columns.
void add_sq(int32_t& n_dg, int32_t n_dt, int32_t nvar, const FArray<float, 2>& ppsec, FArray<float, 2>& ppsec_dg,
            float xx, float yy, float zz, float aa);
// Both diagonals of the square of side aa, each followed by the centre: 6 columns.
void add_x(int32_t& n_dg, int32_t n_dt, int32_t nvar, const FArray<float, 2>& ppsec, FArray<float, 2>& ppsec_dg,
           float xx, float yy, float zz, float aa);
// Closed triangle of base aa from its apex, then the centre: 5 columns.
void add_tr(int32_t& n_dg, int32_t n_dt, int32_t nvar, const FArray<float, 2>& ppsec, FArray<float, 2>& ppsec_dg,
            float xx, float yy, float zz, float aa);

// The four corners of the square of side aa around route point nndd, written as points nndd + 1 ..
// nndd + 4 at the centre's altitude; nndd is unchanged. Corners that would fall beyond the list's
// last point are not written.
template <class Route>
void add_sq_1(int32_t nndd, Route& ppp, float aa) {
    const float a = aa / 2.0f;
    const float xc = ppp(1, nndd), yc = ppp(2, nndd), zc = ppp(3, nndd);
    const float off[4][2] = {{-a, -a}, {+a, -a}, {+a, +a}, {-a, +a}};
    for (int k = 0; k < 4; ++k) {
        if (nndd + 1 + k > Route::n2) break;
        ppp(1, nndd + 1 + k) = xc + off[k][0];
        ppp(2, nndd + 1 + k) = yc + off[k][1];
        ppp(3, nndd + 1 + k) = zc;
    }
}

// The three corners of the triangle of base aa around route point nndd: base left, base right,
// apex, as points nndd + 1 .. nndd + 3.
template <class Route>
void add_tr_1(int32_t nndd, Route& ppp, float aa) {
    const float a = aa / 2.0f;
    const float h = rg_check::triangle_height(aa);
    const float xc = ppp(1, nndd), yc = ppp(2, nndd), zc = ppp(3, nndd);
    const float off[3][2] = {{-a, -h / 2.0f}, {+a, -h / 2.0f}, {0.0f, +h}};
    for (int k = 0; k < 3; ++k) {
        if (nndd + 1 + k > Route::n2) break;
        ppp(1, nndd + 1 + k) = xc + off[k][0];
        ppp(2, nndd + 1 + k) = yc + off[k][1];
        ppp(3, nndd + 1 + k) = zc;
    }
}
