/*
 * Turns a route into two series over one distance axis: the altitudes at its points and the
 * terrain sampled along its legs. write_deg builds both as text for a file, while get_gnd_prof and
 * man_gnd_prof fill the caller's arrays and hand each leg to gnd_prf. The ground distance and the
 * sample count pass by reference from leg to leg, so legs must come in route order and the count
 * must be zeroed before the first.
 */
#include "check/gnd_prf.hpp"

#include <algorithm>
#include <cmath>
#include "check/trace.hpp"
#include "foundation/atomic_write.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "foundation/utm.hpp"
#include "settings/get_new_vers.hpp"
#include "shared/check_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/landing_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"
#include "terrain/topogr.hpp"

namespace {

// Returns false and leaves z as it was when rechxy_i rejects the point, so the result must be
// tested before z is used.
bool terrain_at(const TerrainGrid& g, float x, float y, float& z) {
    int32_t ii = 0, jj = 0;
    float tx = 0.0f, ty = 0.0f;
    if (!rechxy_i(g, x, y, ii, jj, tx, ty)) return false;
    z = z_ground_i(ii, jj, tx, ty, g);
    return true;
}

// An empty b keeps its separator, so the terrain stays in the third column; an empty c drops the
// trailing one.
std::string csv_line(const std::string& a, const std::string& b, const std::string& c) {
    std::string l = a + "," + b + (c.empty() ? std::string() : "," + c);
    subs_dot_comma(l);
    return trimmed(l);
}

}  // namespace

void write_deg(const TerrainGrid& zp, int32_t deg_len, const RoutePoints& ppp, std::string fnam) {
    get_new_vers(fnam);
    const int32_t n = std::clamp(deg_len, 0, int32_t(RoutePoints::n2));
    std::string text = "dist;alt;ground\n";
    float dist = 0.0f;
    for (int32_t i = 1; i <= n; ++i) {
        if (i > 1) dist += std::hypot(ppp(1, i) - ppp(1, i - 1), ppp(2, i) - ppp(2, i - 1));
        text += csv_line(fmt_f(dist, 8, 1), fmt_f(ppp(3, i), 7, 1), "") + "\n";
    }
    float d = 0.0f, z = 0.0f;
    for (int32_t i = 2; i <= n; ++i) {
        const float dx = ppp(1, i) - ppp(1, i - 1), dy = ppp(2, i) - ppp(2, i - 1);
        const float len = std::hypot(dx, dy);
        // A 450 m leg gives k = 3 and samples 150 m apart. The leg's end is left to the next leg's
        // j = 0, so a joint is written once.
        const int32_t k = int32_t(len / 200.0f) + 1;
        for (int32_t j = 0; j < k; ++j) {
            const float f = float(j) / float(k);
            if (terrain_at(zp, ppp(1, i - 1) + f * dx, ppp(2, i - 1) + f * dy, z))
                text += csv_line(fmt_f(d, 8, 1), "", fmt_f(z, 7, 1)) + "\n";
            // Advances even where the terrain is missing, so later samples keep their distance
            // along the route.
            d += len / float(k);
        }
    }
    // The last point starts no leg, so its terrain needs a line of its own.
    if (n >= 1 && terrain_at(zp, ppp(1, n), ppp(2, n), z)) text += csv_line(fmt_f(dist, 8, 1), "", fmt_f(z, 7, 1)) + "\n";
    // Written whole through the safe writer; skipped (with a trace line) when it cannot be.
    std::string why;
    if (write_file_atomic(fnam, text, why, LinkPolicy::replace, WriteAs{FileUse::debug_trace, {}}) != 0)
        rg_check::trace(fnam + " not written: " + why);
}

void gnd_prf(const TerrainGrid& zp, float x1, float y1, float dx, float dy, float dd, float dxy9, float& dgd_c,
             int32_t& ng, float* p2gnd) {
    // The lower bound of 1 m prevents a division by zero. With dd = 250 and dxy9 = 90, k is 3 and
    // the samples lie 83.3 m apart; both ends are taken, so a joint between two legs is sampled
    // twice at the same distance.
    const int32_t k = int32_t(dd / std::max(dxy9, 1.0f)) + 1;
    rg_check::trace("gnd_prf", dd, k);
    const float sx = dx / float(k), sy = dy / float(k), sd = dd / float(k);
    float x = x1, y = y1, z = 0.0f;
    auto sample = [&](float dist) {
        // ng is both the count and the next free row, so a skipped sample leaves no hole in p2gnd.
        if (ng < kProfileRows && terrain_at(zp, x, y, z)) {
            p2gnd[size_t(ng) * 6] = dist;
            p2gnd[size_t(ng) * 6 + 1] = z;
            ++ng;
        }
    };
    for (int32_t j = 1; j <= k; ++j) {
        sample(dgd_c);
        x += sx;
        y += sy;
        dgd_c += sd;
    }
    sample(dgd_c);
}

void get_gnd_prof(const EscapeTrack& rm, const Projection& frame, int32_t n_deg, float* p2deg, float* p2gnd,
                  int32_t& na, int32_t& nd, int32_t& ng, int32_t& nt) {
    // Set ahead of the early return, so a record number out of range gives an empty profile; nt
    // and both arrays then stay as the caller had them.
    na = -1;
    ng = 0;
    nd = 0;
    if (!rm.deg_len.allocated() || n_deg < 1 || n_deg > rm.deg_len.ubound(1)) return;
    const std::string name = trimmed(rm.deg_nam(n_deg));
    for (int32_t i = 1; i <= lz0000.nb_lnd; ++i)
        if (trimmed(lz0000.apt(i).nam) == name) {
            na = i - 1;
            rg_check::trace("get_gnd_prof", i, name);
            break;
        }
    // The limit kProfileRows - 1 keeps one row free after the route for the time stored at row nd
    // below.
    nd = std::clamp(rm.deg_len(n_deg), 0, std::min(int32_t(ldegmax), kProfileRows - 1));
    const int32_t typ = rm.deg_typ(n_deg);
    // A type other than 2, 3 or 4 leaves nt at the caller's value.
    if (typ == 4) nt = 1;
    else if (typ == 3) nt = 2;
    else if (typ == 2) nt = 0;
    if (nd < 1) return;
    p2deg[0] = 0.0f;
    p2deg[1] = rm.deg_pos(3, 1, n_deg);
    const TerrainGrid g = grid_in_force();  // the map window's
    float dist = 0.0f, dgd = 0.0f, xp = 0.0f, yp = 0.0f;
    latlontoxy(frame, rm.deg_pos(1, 1, n_deg), rm.deg_pos(2, 1, n_deg), xp, yp);
    for (int32_t i = 2; i <= nd; ++i) {
        float x = 0.0f, y = 0.0f;
        latlontoxy(frame, rm.deg_pos(1, i, n_deg), rm.deg_pos(2, i, n_deg), x, y);
        const float dd = std::hypot(x - xp, y - yp);
        dist += dd;
        p2deg[size_t(i - 1) * 2] = dist;
        p2deg[size_t(i - 1) * 2 + 1] = rm.deg_pos(3, i, n_deg);
        gnd_prf(g, xp, yp, x - xp, y - yp, dd, g.frame.dxy, dgd, ng, p2gnd);
        xp = x;
        yp = y;
    }
    p2deg[size_t(nd) * 2] = float(rm.deg_prm(3, n_deg)) * 0.01f;
    // xp, yp hold the last route point here, so the terrain runs on straight to the target field
    // with dgd continuing; the route itself gets no further row.
    if (nt == 0 && na >= 0) {
        const airport& a = lz0000.apt(na + 1);
        gnd_prf(g, xp, yp, a.x - xp, a.y - yp, std::hypot(a.x - xp, a.y - yp), g.frame.dxy, dgd, ng, p2gnd);
    }
}

void man_gnd_prof(const GlideParams& glide, int32_t nrch, int32_t nm, const float* ppman, float* p2deg, float* p2gnd,
                  int32_t& ng) {
    ng = 0;
    if (nm < 1) return;
    const int32_t n = std::min(nm, std::min(kManPoints, kProfileRows));
    float dgd = 0.0f, dist = 0.0f;
    p2deg[0] = 0.0f;
    p2deg[1] = ppman[2];
    const TerrainGrid g = grid_in_force();  // the map window's
    for (int32_t i = 1; i < n; ++i) {
        const float x0 = frame_flip_x(ppman[size_t(i - 1) * 3]), y0 = ppman[size_t(i - 1) * 3 + 1];
        const float x1 = frame_flip_x(ppman[size_t(i) * 3]), y1 = ppman[size_t(i) * 3 + 1];
        const float dx = x1 - x0, dy = y1 - y0, dd = std::hypot(dx, dy);
        dist += dd;
        p2deg[size_t(i) * 2] = dist;
        if (nrch != 0) {
            p2deg[size_t(i) * 2 + 1] = ppman[size_t(i) * 3 + 2];
        } else {
            // A leg of zero length has no direction, and dividing by dd would give NaN that
            // spreads to all later altitudes.
            const float w = dd > 0.0f ? glide.wind(dx / dd, dy / dd) : 1.0f;
            // Each altitude builds on the row before it: with fcalc_inv = 0.025 and w = 1.2, a
            // 1000 m leg loses 30 m.
            p2deg[size_t(i) * 2 + 1] = p2deg[size_t(i - 1) * 2 + 1] - dd * glide.fcalc_inv * w;
        }
        gnd_prf(g, x0, y0, dx, dy, dd, g.frame.dxy, dgd, ng, p2gnd);
    }
}
