// What the map window asks of a finished reach grid: the route back from a clicked point, the
// radial outline of straight glides and the height of the arrival over a map point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "reach/reach_parts.hpp"
#include "reach/reachable.hpp"
#include "reach/topogr.hpp"
#include "shared/reach_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"
#include "terrain/topogr.hpp"

using reach_parts::dist2d;

// Follows the cells' connections from the clicked point back to the glider, reverses that list and
// drops the points a straight glide can skip. nman is 0 when the glider is off the terrain grid
// and -1 when the clicked point has no route. ppp_rch must already hold heights above the terrain,
// since the ground is added back here.
void get_reach_prof(const GlideParams& glide, float xx0, float yy0, float zz0, float xx9, float yy9, int32_t nrcdim1,
                    int32_t nrcdim2, const ReachCells& ppp_rch, const ReachStates& n_rch, int32_t& nman,
                    ReachRoute& ppman) {
    const float x0 = frame_flip_x(xx0), y0 = yy0, z0 = zz0;
    int32_t ic = 0, jc = 0;
    if (!rechxy(grid_in_force(), x0, y0, ic, jc)) {
        nman = 0;
        return;
    }
    const float x9 = frame_flip_x(xx9), y9 = yy9;
    int32_t i9 = 0, j9 = 0;
    rechxy(grid_in_force(), x9, y9, i9, j9);
    int32_t ii = i9 - rch001.irch_1 + 1, jj = j9 - rch001.jrch_1 + 1;
    if (i9 == -999 || ii < 1 || ii > nrcdim1 || jj < 1 || jj > nrcdim2) {
        nman = -1;
        return;
    }
    // An unreached cell borrows the first reached corner of its lattice square, which need not be
    // the nearest. With a step of 4, ii = 7 gives the corners 5 and 9; where the upper corner
    // would pass the array's edge, the lower one is used twice. If no corner is reached, the
    // clicked cell stays and its own height decides below.
    if (!(n_rch(ii, jj) > 0)) {
        const int32_t g = std::max(1, rguard00.ngri_cur);
        const int32_t ii1 = (ii - 1) / g * g + 1, jj1 = (jj - 1) / g * g + 1;
        const int32_t ii2 = ii1 > nrcdim1 - g ? ii1 : ii1 + g, jj2 = jj1 > nrcdim2 - g ? jj1 : jj1 + g;
        const int32_t cand[4][2] = {{ii1, jj1}, {ii2, jj1}, {ii2, jj2}, {ii1, jj2}};
        for (const auto& c : cand) {
            if (n_rch(c[0], c[1]) > 0) {
                ii = c[0];
                jj = c[1];
                i9 = ii + rch001.irch_1 - 1;
                j9 = jj + rch001.jrch_1 - 1;
                break;
            }
        }
    }
    if (ppp_rch(3, ii, jj) < 0.0f || i9 < 1 || i9 > trn001.ni_00 || j9 < 1 || j9 > trn001.nj_00) {
        nman = -1;
        return;
    }
    // Working list from the clicked point back to the glider.
    constexpr int32_t cap = 1000;
    std::vector<float> wx, wy, wz;
    wx.reserve(64), wy.reserve(64), wz.reserve(64);
    auto push = [&](float x, float y, float z) {
        if (int32_t(wx.size()) >= cap) return false;
        wx.push_back(x), wy.push_back(y), wz.push_back(z);
        return true;
    };
    auto terrain_at = [&](int32_t a, int32_t b) {
        const int32_t ti = a + rch001.irch_1 - 1, tj = b + rch001.jrch_1 - 1;
        return (ti >= 1 && ti <= trn001.ni_00 && tj >= 1 && tj <= trn001.nj_00) ? altitude.zp(ti, tj) : 0.0f;
    };
    const float h9 = ppp_rch(3, ii, jj) + altitude.zp(i9, j9);
    push(x9, y9, h9);
    push(frame_flip_x(ppp_rch(1, ii, jj)), ppp_rch(2, ii, jj), h9);
    int32_t cur_i = ii, cur_j = jj;
    const FArray<int32_t, 2>& lc = reachable_mod.l_connect;
    // The bound also ends a chain of connections that runs in a circle.
    for (int32_t guard = 0; guard < cap; ++guard) {
        const int32_t k = lc(cur_i, cur_j);
        if (k <= 0) break;
        // A connection is a flat index from 1 with i fastest: with nrcdim1 = 100, k = 250 gives pj
        // = 3 and pi = 50.
        const int32_t pj = (k - 1) / nrcdim1 + 1, pi = k - (pj - 1) * nrcdim1;
        if (pi < 1 || pi > nrcdim1 || pj < 1 || pj > nrcdim2) break;
        if (!push(frame_flip_x(ppp_rch(1, pi, pj)), ppp_rch(2, pi, pj), ppp_rch(3, pi, pj) + terrain_at(pi, pj))) break;
        cur_i = pi;
        cur_j = pj;
    }
    // A full list gives up its last point, so that the route still begins at the glider.
    if (int32_t(wx.size()) >= cap) {
        wx.back() = x0, wy.back() = y0, wz.back() = z0;
    } else {
        push(x0, y0, z0);
    }
    std::reverse(wx.begin(), wx.end());
    std::reverse(wy.begin(), wy.end());
    std::reverse(wz.begin(), wz.end());
    // Straighten.
    int32_t n = int32_t(wx.size());
    int32_t i = 2;  // 1-based
    // Point i goes when a straight glide from the point before it reaches the point after it, so
    // both ends of the route stay. After a removal i does not advance: in A, B, C, D, dropping B
    // leads next to the test from A to D.
    while (i < n) {
        float x = wx[i - 2], y = wy[i - 2], z = wz[i - 2], zg = 0, dhg = 0;
        if (ligne_droite(glide, false, x, y, z, wx[i], wy[i], grid_in_force(), zg, dhg)) {
            wx.erase(wx.begin() + (i - 1));
            wy.erase(wy.begin() + (i - 1));
            wz.erase(wz.begin() + (i - 1));
            --n;
            // The heights after a removed point belonged to the longer path, so they are worked
            // out again leg by leg, up to the clicked point.
            for (int32_t m = i; m <= n; ++m) {
                const float d = dist2d(wx[m - 2], wy[m - 2], wx[m - 1], wy[m - 1]);
                wz[m - 1] =
                    wz[m - 2] - d * glide.fcalc_inv * glide_factor(glide, wx[m - 2], wy[m - 2], wx[m - 1], wy[m - 1]);
            }
        } else {
            ++i;
        }
    }
    // A route that is too long loses points at the clicked end, not at the glider.
    nman = std::min(n, reach_route_capacity);
    for (int32_t m = 1; m <= nman; ++m) {
        ppman(1, m) = frame_flip_x(wx[m - 1]);
        ppman(2, m) = wy[m - 1];
        ppman(3, m) = wz[m - 1];
    }
}

// Sends out rays one degree apart, each losing the same dz per step whatever its direction. The
// 361st ray repeats the first and closes the outline.
void get_reach(const GlideParams& glide, int32_t& nrch, ReachOutline& ppp, float x0, float y0, float z0) {
    const float step = trn001.dxy;
    const float dz = step / glide.fcalc;
    nrch = 0;
    float th = 0.0f;
    for (int32_t k = 0; k < 361 && nrch < reach_outline_capacity; ++k) {
        float x = frame_flip_x(x0), y = y0, z = z0;
        const float sx = std::cos(th) * step, sy = std::sin(th) * step;
        // A ray stops at the window's edge at the latest: bounded by the window's diagonal in steps.
        const int64_t max_steps = int64_t(trn001.ni_00 + trn001.nj_00) * 2 + 4;
        for (int64_t s = 0; s < max_steps; ++s) {
            const float zg = z_ground_p(x, y, grid_in_force());
            // The test comes before the step, so a ray stopped here stores the first point that
            // fails the margin, not the last that keeps it. In this negated form a NaN height
            // stops the ray as well.
            if (!(zg + glide.sfty_g < z) || zg < -100.0f) break;
            z -= dz;
            x += sx;
            y += sy;
        }
        ++nrch;
        ppp(1, nrch) = frame_flip_x(x);
        ppp(2, nrch) = y;
        ppp(3, nrch) = z;
        ppp(4, nrch) = th;
        th += 0.017453292f;
    }
}

// Gives the lowest positive height among the four corners of a lattice square, or -9999 when the
// point is outside the reached range or no corner has one.
float get_reach_agl(float xx1, float yy1, int32_t nrcdim1, int32_t nrcdim2, const ReachCells& ppp_rch,
                    const ReachStates& n_rch) {
    int32_t i = 0, j = 0;
    if (!rechxy(grid_in_force(), frame_flip_x(xx1), yy1, i, j)) return -9999.0f;
    int32_t ii = i - rch001.irch_1 + 1, jj = j - rch001.jrch_1 + 1;
    const rch001_t& r = rch001;
    if (ii < r.irch_min || ii > r.irch_max || jj < r.jrch_min || jj > r.jrch_max) return -9999.0f;
    if (ii < 1 || ii > nrcdim1 || jj < 1 || jj > nrcdim2) return -9999.0f;
    const int32_t g = std::max(1, rguard00.min_gri);
    // A reached cell serves as the first corner itself. Any other is moved down to the lattice:
    // with a step of 4, (7, 10) becomes (5, 9) and the opposite corner is (9, 13).
    if (!(n_rch(ii, jj) > 0)) {
        ii = (ii - 1) / g * g + 1;
        jj = (jj - 1) / g * g + 1;
    }
    float best = -9999.0f;
    const int32_t cs[4][2] = {{ii, jj}, {ii + g, jj}, {ii + g, jj + g}, {ii, jj + g}};
    for (const auto& c : cs) {
        if (c[0] > nrcdim1 || c[1] > nrcdim2) continue;
        const float h = ppp_rch(3, c[0], c[1]);
        // A negative best means that nothing has been found yet.
        if (h > 0.0f && (best < 0.0f || h < best)) best = h;
    }
    return best;
}

