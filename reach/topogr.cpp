/*
 * Finds glide paths over a terrain height grid, straight where possible and along the ridges where
 * not. ligne_droite samples one straight glide and is the test the others build on: get_miss_hei
 * bisects the starting altitude with it, store_pos uses it to drop route points that a direct
 * glide makes needless. ligne_crb_crete drives the search: it tries the target directly, moves off
 * ground that is too close with slope, or steps along the contour, and hands the points to
 * store_pos. The route lives in the caller's ppp and nndd, whose altitudes are worked out again
 * from the first point once the search ends.
 */
#include "reach/topogr.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/text.hpp"
#include "foundation/threads.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/settings_records.hpp"
#include "terrain/topogr.hpp"

namespace {

// Debug lines only from serial code: a share of a parallel pass stays silent.
bool may_trace() { return !in_parallel_pass(); }

void trace(const char* fmt, double a = 0, double b = 0, double c = 0, double d = 0, double e = 0, double f = 0,
           double g = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d, e, f, g);
    console_free(buf);
}

// One step along the contour of a ridge: three cells.
constexpr float contour_step = 3.0f * dxy_c;

float dist2d(float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Factor on the height lost between two points, from the unit vector of the flight direction, so
// swapping the end points can change it. Points closer than tiny have no direction and get 1.
float glide_factor(const GlideParams& glide, float x0, float y0, float x1, float y1) {
    if (!glide.qwind) return 1.0f;
    const float d = dist2d(x0, y0, x1, y1);
    if (!(d > tiny)) return 1.0f;
    return glide.wind((x1 - x0) / d, (y1 - y0) / d);
}

// Walks from the start to the target in steps of varying length, lowering z by the loss per metre
// and comparing the clearance with a margin at each sample. The start is tested too: one that is
// already within the margin is blocked at once. zg and dhg describe the last sample tested,
// whether the glide arrived or was blocked.
bool ligne_droite(const GlideParams& glide, bool qupd, float& xx0, float& yy0, float& zz0, float xxta, float yyta,
                  const TerrainGrid& zp, float& zg, float& dhg) {
    const float sfty_g = glide.sfty_g;
    const float sfty_h = glide.sfty_h;
    const float finv = glide.fcalc_inv;
    float x = xx0, y = yy0, z = zz0;
    float d = dist2d(x, y, xxta, yyta);
    float ux = 0.0f, uy = 0.0f, fw = 1.0f;
    if (d > tiny) {
        ux = (xxta - x) / d;
        uy = (yyta - y) / d;
        fw = glide.wind(ux, uy);
    }
    const float loss = finv * fw;  // height lost per metre flown
    float s = dxy_c;
    float c0 = 0.0f;
    bool first = true;
    bool last = false;
    bool reached = false;
    const bool verbose = verdbg00.qdbg_l_1 && may_trace();
    const HeightReader ground(zp);
    float h = dhg;  // the clearance, handed back in dhg (as it came when the first point is outside)
    for (;;) {
        const float zt = ground.height(x, y);
        // This exit skips the write-back below, so the start stays unchanged even with qupd;
        // ligne_crb_crete then sees no progress and goes on to its contour step.
        if (zt == z_outside || zt < -1000.0f) {
            zg = zt;
            dhg = h;
            return false;
        }
        h = z - zt;
        float m = sfty_g;
        // The margin shrinks close to the target so that a low arrival there is not refused. With
        // sfty_g 200 and sfty_h 50 it applies within 1500 m: 100 m is asked at 1000 m, nothing
        // more than a positive clearance at the target itself.
        if (sfty_g > sfty_h && d < 10.0f * (sfty_g - sfty_h)) m = 0.1f * d;
        if (!(h > m)) {
            zg = zt;
            break;  // blocked here (also for a clearance that is not a number)
        }
        // Tested after the clearance, so the target counts as reached only when its own ground is
        // cleared as well.
        if (last) {
            zg = zt;
            reached = true;
            break;
        }
        if (!(d > glide_near_target)) {
            // The target itself is next.
            z -= d * loss;
            x = xxta;
            y = yyta;
            d = 0.0f;
            last = true;
            continue;
        }
        if (!first) {
            const float c = h;
            // Change of clearance per metre over the last step; the 0.001 keeps the divisor off
            // zero.
            const float k = (c - c0) / (s + 0.001f);
            float lim = dxy_c;
            if (c >= 2.0f * sfty_g) {
                float raw = 0.0f;
                if (k == 0.0f) {
                    lim = 1000.0f;
                } else {
                    // Distance at which the clearance would fall to twice sfty_g at the present
                    // rate. With sfty_g 100, a clearance of 410 and k = -1 this is (200 - 410) /
                    // -1 = 210 m. A negative result means the ground is falling away, so the
                    // length is left to the clamp, between one and six cells.
                    lim = (2.0f * sfty_g - c) / k;
                    if (lim < 0.0f) lim = 10000.0f;
                }
                raw = lim;
                if (c < 3.0f * sfty_g && lim > 2.0f * dxy_c) lim = 2.0f * dxy_c;
                lim = std::clamp(lim, dxy_c, 6.0f * dxy_c);
                if (verbose) trace("LD c0 %.1f c %.1f s %.1f k %.5f L %.1f", c0, c, s, k, raw);
            }
            // The step grows by at most one cell at a time but shrinks at once, so terrain that
            // comes closer is sampled finely again without delay.
            s = std::min(s + dxy_c, lim);
        }
        first = false;
        c0 = h;
        if (s >= d) {
            // A step that would reach or pass the target ends on it: terrain beyond the target is
            // no part of the line.
            z -= d * loss;
            x = xxta;
            y = yyta;
            d = 0.0f;
            last = true;
            continue;
        }
        d -= s;
        x += s * ux;
        y += s * uy;
        z -= s * loss;
    }
    dhg = h;
    // The end point is the target after an arrival, else the sample that was blocked.
    if (qupd) {
        xx0 = x;
        yy0 = y;
        zz0 = z;
    }
    return reached;
}

// Extra altitude needed at the start for the glide to arrive, found by halving the range from z0
// to z0 + dhmismin. With dhmismin 1000 the first trial adds 500 m, the next 250 or 750.
float get_miss_hei(const GlideParams& glide, float x0, float y0, float z0, float xta, float yta, float dhmismin,
                   const TerrainGrid& zp) {
    float z1 = z0;
    float z2 = z0 + dhmismin;
    float zg = 0.0f, h = 0.0f;
    {
        float x = x0, y = y0, z = z2;
        // When even the full allowance does not arrive there is nothing to bisect, and dhmismin
        // comes back as the upper bound.
        if (!ligne_droite(glide, false, x, y, z, xta, yta, zp, zg, h)) return dhmismin;
    }
    const float sfty_h = glide.sfty_h;
    float zm = z0;
    for (int n = 0; n < 21; ++n) {
        zm = 0.5f * (z1 + z2);
        float x = x0, y = y0, z = zm;
        // The halving goes by h, the clearance at the last sample, not by the result of the call.
        // It ends early when h lies between sfty_h and 1.1 sfty_h, 50 to 55 m for a sfty_h of 50,
        // or when the range is under 10 m with h at least sfty_h.
        ligne_droite(glide, false, x, y, z, xta, yta, zp, zg, h);
        if (std::fabs(z2 - z1) < 10.0f && h >= sfty_h) break;
        if (h >= sfty_h && h <= 1.1f * sfty_h) break;
        if (h > 1.1f * sfty_h)
            z2 = zm;
        else
            z1 = zm;
    }
    return std::min(zm - z0, dhmismin);
}

// Moves the point downhill, against the gradient, until its clearance exceeds sfty, paying the
// glide's height loss on each move. A start off the grid leaves dhg at z_outside and nslope at 0.
void slope(const GlideParams& glide, float& xx0, float& yy0, float& zz0, float sfty, const TerrainGrid& zp, float& dhg,
           int32_t& nslope) {
    const float xs = xx0, ys = yy0;
    dhg = z_outside;
    nslope = 0;
    if (verdbg00.qdbg_l_1 && may_trace()) {
        char buf[200];
        std::snprintf(buf, sizeof buf, "SLOPE %d %.1f %.1f %.1f %.1f %.1f", nslope, dhg, sfty, xx0, yy0, zz0);
        console_free(buf);
    }
    const float tmin = 0.5f * zp.frame.dxy;
    const float tmax = 1.5f * zp.frame.dxy;
    for (;;) {
        int32_t ii = 0, jj = 0;
        float tx = 0.0f, ty = 0.0f;
        if (!rechxy_i(zp, xx0, yy0, ii, jj, tx, ty)) return;
        dhg = zz0 - z_ground_i(ii, jj, tx, ty, zp);
        // Bounds the walk where the ground falls no faster than the glide: at most 21 moves, and
        // none after the point is over 1000 m from its start.
        if (dhg > sfty || nslope > 20 || dist2d(xs, ys, xx0, yy0) > 1000.0f) return;
        float gx = 0.0f, gy = 0.0f, gn = 0.0f;
        grad(ii, jj, tx, ty, zp, gx, gy, gn);
        ++nslope;
        if (!(gn > tiny)) return;
        // Clearance over gradient gives the move, held to 0.5 to 1.5 cells: 40 m over a gradient
        // of 0.5 gives 80 m, within 45 to 135 on a 90 m grid. A point below the ground has a
        // negative quotient and moves by tmin.
        const float t = std::clamp(dhg / gn, tmin, tmax);
        const float fw = glide.wind(-gx, -gy);
        xx0 -= t * gx;
        yy0 -= t * gy;
        zz0 -= t * glide.fcalc_inv * fw;
    }
}

// Appends a point after removing the stored points that a direct glide can skip. When points are
// removed, zz is replaced by the arrival altitude of that glide, so callers that need their own
// altitude pass a copy.
bool store_pos(const GlideParams& glide, int32_t& nndd, RoutePoints& ppp, float xx, float yy, float& zz,
               const TerrainGrid& zp) {
    if (nndd >= 2 && std::max(std::fabs(xx - ppp(1, nndd)), std::fabs(yy - ppp(2, nndd))) <= 5.0f) return true;
    int32_t r = 0;
    // Looks back from the last but one point and stops at the first glide that fails. With five
    // points, if 4 and 3 see the new point and 2 does not, r is 2, points 4 and 5 go and the new
    // one becomes number 4.
    for (int32_t k = 1; nndd - k >= 1; ++k) {
        float x = ppp(1, nndd - k), y = ppp(2, nndd - k), z = ppp(3, nndd - k);
        float zg = 0.0f, dhg = 0.0f;
        if (!ligne_droite(glide, false, x, y, z, xx, yy, zp, zg, dhg)) break;
        r = k;
    }
    if (r > 0) {
        nndd -= r;
        const float x = ppp(1, nndd), y = ppp(2, nndd);
        zz = ppp(3, nndd) - dist2d(x, y, xx, yy) * glide.fcalc_inv * glide_factor(glide, x, y, xx, yy);
    }
    // Checked after the removal, so a full list can still take a point that shortens it.
    if (nndd < 0 || nndd >= route_points_max) {
        if (verdbg00.qdbg_l_0 && may_trace())
            console_free("store_pos: route point list full (" + std::to_string(route_points_max) + " points)");
        return false;
    }
    ++nndd;
    ppp(1, nndd) = xx;
    ppp(2, nndd) = yy;
    ppp(3, nndd) = zz;
    return true;
}

// Must run forward, as each altitude is derived from the one just written before it. The first
// point keeps its altitude; a list of fewer than two points is left alone.
void recompute_route_altitudes(const GlideParams& glide, int32_t nndd, RoutePoints& ppp) {
    for (int32_t k = 2; k <= std::min(nndd, route_capacity); ++k) {
        const float x0 = ppp(1, k - 1), y0 = ppp(2, k - 1);
        const float x1 = ppp(1, k), y1 = ppp(2, k);
        ppp(3, k) = ppp(3, k - 1) - dist2d(x0, y0, x1, y1) * glide.fcalc_inv * glide_factor(glide, x0, y0, x1, y1);
    }
}

// Moves P (xx, yy, zz) round by round toward the target, storing the points it turns at. qblock
// reports that the rounds or the route list ran out. A break leaves d at the distance measured in
// step 2, still above glide_near_target, so the final test fails unless the direct glide has set d
// to 0.
bool ligne_crb_crete(const GlideParams& glide, float& xx, float& yy, float& zz, RoutePoints& ppp, int32_t& nndd,
                     float xxta, float yyta, float zzta, const TerrainGrid& zp, float& zg, float& dhg, float& ddh,
                     bool& qblock) {
    const float sfty_g = glide.sfty_g;
    const float finv = glide.fcalc_inv;
    const bool dbg0 = verdbg00.qdbg_l_0 && may_trace();
    const bool dbg1 = verdbg00.qdbg_l_1 && may_trace();
    qblock = false;
    float d = 0.0f;
    bool arrived = false;  // leave through the closing with arrival
    int32_t iter = 0;
    int32_t kept_side = 0;
    bool turned = false;
    for (;;) {
        if (iter >= 333) {
            qblock = true;
            break;
        }
        ++iter;
        // 1. Where P stands.
        d = dist2d(xx, yy, xxta, yyta);
        const float zt = z_ground_p(xx, yy, zp);
        if (dbg0 && zt < -1000.0f) console_free("???? ligne_crb_crete");
        const float c = zz - zt;
        // Altitude left over zzta after a straight glide that ignores the terrain: 1500 m at 20
        // km, ratio 25 and no wind loses 800 m, which leaves 200 m over a zzta of 500.
        ddh = zz - zzta - d * finv * glide_factor(glide, xx, yy, xxta, yyta);
        float ux = 0.0f, uy = 0.0f;  // from the target toward P
        if (d > tiny) {
            ux = (xx - xxta) / d;
            uy = (yy - yyta) / d;
        }
        if (dbg1) trace("CRETE %.0f %.1f %.1f %.1f %.1f %.1f", nndd, xx, yy, zz, c, d);
        // 2. Out of reach even over flat ground, or close enough.
        if (ddh < 0.0f || !(d > glide_near_target)) {
            // Also set when the target is out of reach; d is then still large and the result
            // false, but the closing may add P as the last route point.
            arrived = true;
            break;
        }
        bool contour = false;
        // 3. Too low: off the slope first.
        if (c < sfty_g) {
            const float x0 = xx, y0 = yy, z0 = zz;
            float dhs = 0.0f;
            int32_t nsl = 0;
            // Aims for twice the margin but accepts one, so that P does not fall straight back
            // into this step after a little more glide.
            slope(glide, xx, yy, zz, 2.0f * sfty_g, zp, dhs, nsl);
            if (dhs < sfty_g) {
                if (dbg1) console_free("SL FAIL");
                xx = x0;
                yy = y0;
                zz = z0;
                break;
            }
            bool direct = false;
            if (nndd >= 1) {
                float lx = ppp(1, nndd), ly = ppp(2, nndd), lz = ppp(3, nndd);
                float zgl = 0.0f, dhl = 0.0f;
                direct = ligne_droite(glide, false, lx, ly, lz, xx, yy, zp, zgl, dhl);
                if (direct) {
                    const float px = ppp(1, nndd), py = ppp(2, nndd);
                    zz = ppp(3, nndd) - dist2d(px, py, xx, yy) * finv * glide_factor(glide, px, py, xx, yy);
                }
            }
            if (dbg1) console_free(direct ? "SL" : "SL NO LD");
            bool room = true;
            if (!direct) {
                // Without a direct glide from the last stored point, the low point itself must
                // stay in the route before the point off the slope. store_pos may overwrite the
                // altitude it is given, hence the copy.
                float zc = z0;
                room = store_pos(glide, nndd, ppp, x0, y0, zc, zp);
            }
            if (room) room = store_pos(glide, nndd, ppp, xx, yy, zz, zp);
            if (!room) {
                qblock = true;
                break;
            }
            contour = nsl > 0;
        }
        // 4. The field directly.
        if (!contour) {
            const float sx = xx, sy = yy, sz = zz;
            if (ligne_droite(glide, true, xx, yy, zz, xxta, yyta, zp, zg, dhg)) {
                float zs = sz;
                bool room = store_pos(glide, nndd, ppp, sx, sy, zs, zp);
                if (room) room = store_pos(glide, nndd, ppp, xx, yy, zz, zp);
                if (!room) qblock = true;
                d = 0.0f;
                break;
            }
            // A glide blocked after at least 1000 m counts as progress: P stays at the blocking
            // point and the side memory is cleared for the next obstacle. A shorter one is undone,
            // and the contour step starts from the old P.
            if (dist2d(sx, sy, xx, yy) >= 1000.0f) {
                kept_side = 0;
                turned = false;
                continue;  // the blocking point is the next P
            }
            xx = sx;
            yy = sy;
            zz = sz;
        }
        // 5. One step along the contour of the obstacle.
        int32_t ii = 0, jj = 0;
        float tx = 0.0f, ty = 0.0f;
        // Leaving the grid here or in the sampling below returns at once, without the closing: the
        // route altitudes are not worked out again and qblock stays false.
        if (!rechxy_i(zp, xx, yy, ii, jj, tx, ty)) return false;
        float gx = 0.0f, gy = 0.0f, gn = 0.0f;
        grad(ii, jj, tx, ty, zp, gx, gy, gn);
        float sx = 0.0f, sy = 0.0f;
        int32_t ncount = 0;
        // Samples eleven points one cell apart on the line across the gradient, all at P's
        // altitude, and sums the gradients of the clear ones. The mean direction smooths out the
        // local relief under P.
        for (int m = -5; m <= 5; ++m) {
            const float qx = xx + float(m) * dxy_c * gy;
            const float qy = yy - float(m) * dxy_c * gx;
            int32_t qi = 0, qj = 0;
            float qtx = 0.0f, qty = 0.0f;
            if (!rechxy_i(zp, qx, qy, qi, qj, qtx, qty)) return false;
            zg = z_ground_i(qi, qj, qtx, qty, zp);
            dhg = zz - zg;
            if (dhg >= sfty_g) {
                float hx = 0.0f, hy = 0.0f, hn = 0.0f;  // the slope only where the point is clear
                grad(qi, qj, qtx, qty, zp, hx, hy, hn);
                sx += hx;
                sy += hy;
                ++ncount;
            }
        }
        if (ncount == 0) break;  // no clear side: the route fails
        const float gl = std::sqrt(sx * sx + sy * sy);
        if (gl > 0.0f) {
            sx /= gl;
            sy /= gl;
        }
        // Side: the contour direction with a component toward the target. Where the walk passes the
        // target's foot on the ridge that side changes; the walk then turns back once and keeps the
        // new side until it is round the ridge, instead of swinging about the foot.
        float side = ux * sy - uy * sx;
        if (side > 0.0f || side < 0.0f) {
            const int32_t s_now = side > 0.0f ? 1 : -1;
            if (kept_side == 0) {
                kept_side = s_now;
            } else if (s_now != kept_side) {
                if (!turned) {
                    turned = true;
                    kept_side = s_now;
                }
                side = float(kept_side);
            }
        }
        float stx = 0.0f, sty = 0.0f;
        // side is the dot product of (-sy, sx) with the direction to the target, so its sign picks
        // the way along the contour that closes in. With the target toward larger x (ux = -1) and
        // the slope rising toward larger y (sy = 1), side is -1 and the step is three cells toward
        // larger x. At zero neither way is better, and one cell straight at the target is tried.
        if (side > 0.0f) {
            stx = -contour_step * sy;
            sty = contour_step * sx;
        } else if (side < 0.0f) {
            stx = contour_step * sy;
            sty = -contour_step * sx;
        } else {
            stx = -dxy_c * ux;
            sty = -dxy_c * uy;
        }
        // The result is not needed: P ends at the step's end or at the sample that blocked it, and
        // the next round judges it there. A P that cannot move is stopped by the limit on rounds.
        ligne_droite(glide, true, xx, yy, zz, xx + stx, yy + sty, zp, zg, dhg);
        if (!store_pos(glide, nndd, ppp, xx, yy, zz, zp)) {
            qblock = true;
            break;
        }
    }
    if (arrived && nndd >= 1 &&
        std::max(std::fabs(ppp(1, nndd) - xxta), std::fabs(ppp(2, nndd) - yyta)) > zp.frame.dxy) {
        if (!store_pos(glide, nndd, ppp, xx, yy, zz, zp)) qblock = true;
    }
    // Closing: altitudes from the first point, clearance at the last.
    const float before = nndd >= 1 ? ppp(3, nndd) : zz;
    // Removed points and moves off a slope can leave stored altitudes that do not follow from each
    // other, so the final clearance is taken only after this pass.
    recompute_route_altitudes(glide, nndd, ppp);
    const float lx = nndd >= 1 ? ppp(1, nndd) : xx;
    const float ly = nndd >= 1 ? ppp(2, nndd) : yy;
    const float lz = nndd >= 1 ? ppp(3, nndd) : zz;
    zg = z_ground_p(lx, ly, zp);
    if (zg < -1000.0f) {
        if (dbg0) console_free("???? ligne_crb_crete");
        dhg = z_outside;  // outside the window: no clearance
    } else {
        dhg = lz - zg;
    }
    if (dbg0) {
        if (std::fabs((before - zg) - dhg) > 2.0f) {
            float len = 0.0f;
            for (int32_t k = 2; k <= nndd; ++k) len += dist2d(ppp(1, k - 1), ppp(2, k - 1), ppp(1, k), ppp(2, k));
            trace("DHG %.1f COR %.1f DIST %.1f %.0f", before - zg, dhg, len, nndd);
        }
        trace("COURBE %.1f %.1f %.1f %.0f %.0f", dhg, ddh, d, nndd, qblock ? 1.0 : 0.0);
    }
    return !qblock && dhg > 0.0f && !(d > glide_near_target);
}
