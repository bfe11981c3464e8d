/*
 * Hands the result of one check to the map window: landing fields, escape routes as rows of six
 * floats, the track as rows of seven, and the closing message. show_check drives it all and does
 * nothing in a batch run. It zeroes the escape row count, then lets copy_deg_c append route after
 * route, while copy_c fills the track rows from the start of their buffer. Both keep within the
 * capacities in loca02. Escape rows are mirrored in x as they are written, track rows only
 * afterwards, by show_check.
 */
#include <algorithm>
#include <string>

#include "check/check_local.hpp"
#include "check/check_reports.hpp"
#include "check/trace.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/text.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/terrain_records.hpp"
#include "terrain/topogr.hpp"

using rg_check::trace;

namespace {

// When rechxy_i returns false, the cell and offsets are not used and -999 stands for the ground.
float ground(const TerrainGrid& zp, float x, float y) {
    int32_t ii = 0, jj = 0;
    float tx = 0.0f, ty = 0.0f;
    if (!rechxy_i(zp, x, y, ii, jj, tx, ty)) return -999.0f;
    return z_ground_i(ii, jj, tx, ty, zp);
}

// Rows that the interval dtwri keeps (with the fixes in airspace unless skip_as).
int32_t count_rows(const FArray<float, 2>& p, const FArray<int32_t, 1>& assec, int32_t ntot, float dtwri, bool skip_as) {
    // The first fix is counted up front, so the loop starts at 2. The test must stay the same as
    // the one in copy_c, which relies on this count to fit the capacity. Fixes at 0, 4, 8 and 10 s
    // with dtwri 5 give three rows: 0, 8 and, as the last fix, 10.
    int32_t rows = 1;
    float t_last = p(0, 1);
    for (int32_t n = 2; n <= ntot; ++n) {
        if (p(0, n) >= t_last + dtwri || (!skip_as && assec(n) >= -199) || n == ntot) {
            ++rows;
            t_last = p(0, n);
        }
    }
    return rows;
}

// The landing fields, in the table's order, to the map window.
void label_and_add_apt(const std::vector<airport>& fields, const CheckSettings& set, const Landscape& land) {
    const int32_t nb = int32_t(fields.size());
    for (int32_t i = 1; i <= nb; ++i) {
        const airport& a = fields[std::size_t(i - 1)];
        const std::string label = trimmed(a.nam) + " (" + std::to_string(nint(a.z * set.alt_factor)) + " " +
                                  set.alt_unit + ")";
        add_apt(nb, i - 1, label, land.flip_x(a.x), a.y, a.z, a.dif, a.sel ? 1 : 0);
    }
}

}  // namespace

void show_check(const CheckResult& r, const LoadedFlight& checked, const Landscape& land, const CheckSettings& set,
                FlightDisplay& display) {
    if (set.batch) return;
    label_and_add_apt(r.fields.apts, set, land);
    const TerrainGrid zp = land.grid();
    // A display array that is not allocated becomes a null pointer, on which the copy routines
    // write nothing.
    float* trj_c = display.trj_c.allocated() ? display.trj_c.data() : nullptr;
    float* deg_c = display.deg_c.allocated() ? display.deg_c.data() : nullptr;
    display.ndeg_c = 0;
    for (const EscapeRoute& e : r.routes)
        copy_deg_c(zp, e.fix, e.record, display.ndeg_c, e.reach, e.points, e.route, checked.ppsec, deg_c);
    if (trj_c) {
        if (set.debug_file) trace("copy_c");
        copy_c(zp, checked.ppsec, checked.ntot, r.assec, display.ntrj_c, trj_c);
        // Mirrors only the rows just written, and once: copy_c refills them from the unmirrored
        // fixes at each call.
        for (int32_t k = 0; k < display.ntrj_c; ++k) trj_c[size_t(k) * 7 + 1] = land.flip_x(trj_c[size_t(k) * 7 + 1]);
    }
    trace("NTRJ_C, NDEG_C", display.ntrj_c, display.ndeg_c);
    std::string folder, name;
    extract_path_name(land.trnfile, folder, name);
    add_c_msg(r.message, checked.file, folder);
}

void copy_c(const TerrainGrid& zp, const FArray<float, 2>& ppsec, int32_t ntot, const FArray<int32_t, 1>& assec,
            int32_t& ntrj_c, float* trj_c) {
    const int32_t cap = loca02.npt_mx > 0 ? loca02.npt_mx : 20000;
    ntrj_c = 0;
    if (ntot < 1 || !trj_c) return;
    float dt_moy = ntot > 1 ? (ppsec(0, ntot) - ppsec(0, 1)) / float(ntot - 1) : 1.0f;
    // Written as a negated test so that a NaN mean also becomes 1, like a mean of 1 s or less.
    if (!(dt_moy > 1.0f)) dt_moy = 1.0f;
    int32_t k = 1;
    if (ntot > cap) {
        // Finds the smallest k with k * cap >= ntot: 45000 fixes and a capacity of 20000 give 3,
        // and a mean step of 4 s then makes dtwri 12 s. The 64-bit product cannot overflow.
        k = 2;
        while (int64_t(k) * cap < ntot) ++k;
    }
    float dtwri = float(std::max(1, nint(float(k) * dt_moy)));
    trace("NTOT ndtwri dt_moy DTWRI", ntot, k, dt_moy, dtwri);
    // The window holds cap rows: when the rounding of the interval or the fixes in airspace would
    // pass it, the interval grows, and as a last resort the fixes in airspace lose their rows.
    bool skip_as = false;
    // The interval doubles until it exceeds the flight's span, and only then are the airspace
    // fixes dropped. The guard ends the search when no interval helps, as with a capacity of 1 and
    // two fixes; the r < cap test below then still bounds the writing.
    for (int guard = 0; count_rows(ppsec, assec, ntot, dtwri, skip_as) > cap && guard < 64; ++guard) {
        if (dtwri > (ppsec(0, ntot) - ppsec(0, 1))) skip_as = true;
        else dtwri *= 2.0f;
        trace("COPY_C interval", dtwri, skip_as);
    }
    float xmin = 1e10f, xmax = 0.0f, t_last = ppsec(0, 1);
    int32_t r = 0;
    for (int32_t n = 1; n <= ntot && r < cap; ++n) {
        if (n > 1 && !(ppsec(0, n) >= t_last + dtwri || (!skip_as && assec(n) >= -199) || n == ntot)) continue;
        float* row = trj_c + size_t(r) * 7;
        row[0] = ppsec(0, n);
        row[1] = ppsec(1, n);
        row[2] = ppsec(2, n);
        row[3] = ppsec(3, n);
        row[4] = ground(zp, ppsec(1, n), ppsec(2, n));
        row[5] = -ppsec(4, n);
        row[6] = float(assec(n));
        if (r > 0) {
            xmin = std::min(xmin, row[1]);
            xmax = std::max(xmax, row[1]);
        }
        t_last = ppsec(0, n);
        ++r;
    }
    trace("COPY_C", xmin, xmax);
    ntrj_c = std::max(r, 1);
}

void copy_deg_c(const TerrainGrid& zp, int32_t n_dt, int32_t numd, int32_t& ndeg_c, int32_t nb_rch, int32_t nndd,
                const RoutePoints& ppp, const FArray<float, 2>& ppsec, float* deg_c) {
    const int32_t cap = loca02.ndeg_mx > 0 ? loca02.ndeg_mx : 10000;
    if (!deg_c) return;
    // The path goes in whole or not at all, its separator included: with 9990 rows used of 10000,
    // a path of 9 points fits and one of 10 does not. A later, shorter path may still be added.
    if (ndeg_c + std::max(nndd, 0) + 1 > cap) {
        trace("ndeg_c maximum reached", cap);
        return;
    }
    const float kind = nb_rch >= 1 ? -1001.0f : nb_rch == -1 ? -1002.0f : -1000.0f;
    float* sep = deg_c + size_t(ndeg_c) * 6;
    for (int v = 0; v < 6; ++v) sep[v] = kind;
    ++ndeg_c;
    for (int32_t i = 1; i <= nndd; ++i) {
        float* row = deg_c + size_t(ndeg_c) * 6;
        row[0] = ppsec(0, n_dt);
        // Only the displayed x is mirrored; the ground lookup below needs the landscape x.
        row[1] = frame_flip_x(ppp(1, i));
        row[2] = ppp(2, i);
        row[3] = ppp(3, i);
        row[4] = ground(zp, ppp(1, i), ppp(2, i));
        // Point 7 of record 3 gets the code 10307.
        row[5] = float(10000 + 100 * numd + i);
        ++ndeg_c;
    }
}
