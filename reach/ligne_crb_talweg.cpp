/*
 * Walks a glide downhill over the terrain grid's nodes, from the lowest corner of the start's cell
 * to ever lower neighbours, until a straight glide reaches the target or the descent has to stop.
 * Position, altitude and route list belong to the caller and are updated in place, so they also
 * tell where a failed attempt ended. Once the walk is over, the route's altitudes are recomputed,
 * and the verdict rests on the clearance at the last stored point rather than on the walk's
 * running altitude.
 */
#include "reach/ligne_crb_talweg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/coord_text.hpp"
#include "foundation/text.hpp"
#include "foundation/threads.hpp"
#include "foundation/utm.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/terrain_records.hpp"
#include "terrain/topogr.hpp"

namespace {

float dist2d(float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    return std::sqrt(dx * dx + dy * dy);
}

float node_x(const TerrainGrid& g, int32_t i) { return (float(i + g.frame.i_00) - 1.5f) * g.frame.rew; }
float node_y(const TerrainGrid& g, int32_t j) { return (float(j + g.frame.j_00) - 1.5f) * g.frame.rns; }

// The closed basin around node (i, j), for a debug run.
void trace_basin(int32_t i, int32_t j, float x, float y, const TerrainGrid& zp) {
    float lat = 0.0f, lon = 0.0f;
    xytolatlon(projection_in_force(), x, y, lat, lon);
    std::string clat, clon;
    dms(lat, 1, clat);
    dms(lon, 2, clon);
    char buf[200];
    std::snprintf(buf, sizeof buf, "CUVETTE %d %d %.1f %.1f ", i, j, x, y);
    console_free(std::string(buf) + clat + " " + clon);
    for (int32_t kj = 3; kj >= -3; --kj) {
        std::string row;
        for (int32_t ki = -3; ki <= 3; ++ki) {
            const int32_t a = i + ki, b = j + kj;
            // Nodes beyond the grid print as 0.00, so a basin near the edge still gives a full 7 x
            // 7 block.
            const float v = (a >= 1 && a <= zp.frame.ni_00 && b >= 1 && b <= zp.frame.nj_00) ? zp(a, b) : 0.0f;
            std::snprintf(buf, sizeof buf, " %8.2f", v);
            row += buf;
        }
        console_line(row);
    }
}

}  // namespace

void min_loc(int32_t nvois, int32_t ii, int32_t jj, int32_t ni, int32_t nj, const TerrainGrid& zp, int32_t& kimin,
             int32_t& kjmin) {
    // The node itself is the one to beat: a node as high as it is not lower.
    float zmin = 1000000.0f;
    // With the centre outside the grid, zmin stays at 1000000 and the lowest node of the square
    // that is inside wins.
    if (ii >= 1 && ii <= ni && jj >= 1 && jj <= nj) {
        zmin = zp(ii, jj);
        kimin = 0;
        kjmin = 0;
    }
    for (int32_t kj = -nvois; kj <= nvois; ++kj) {
        const int32_t j = jj + kj;
        if (j < 1 || j > nj) continue;
        for (int32_t ki = -nvois; ki <= nvois; ++ki) {
            const int32_t i = ii + ki;
            if (i < 1 || i > ni) continue;
            if (zp(i, j) < zmin) {
                zmin = zp(i, j);
                kimin = ki;
                kjmin = kj;
            }
        }
    }
}

bool ligne_crb_talweg(const GlideParams& glide, float& xx, float& yy, float& zz, RoutePoints& ppp, int32_t& nndd,
                      float xxta, float yyta, float zzta, const TerrainGrid& zp, float& zg, float& dhg, float& ddh,
                      bool& qblock) {
    const float finv = glide.fcalc_inv;
    // With 90 m cells this is 108 m. The node nearest a target is at most about 0.71 cell away, so
    // the walk need not land on the target itself.
    const float near = 1.2f * zp.frame.dxy;
    const bool dbg0 = verdbg00.qdbg_l_0 && !in_parallel_pass();
    qblock = false;
    float ax = xx, ay = yy;  // reference point of the 250 m rule
    float d = dist2d(xx, yy, xxta, yyta);
    // Height left over on arrival: 1500 m over a target at 800 m, with 500 m lost on the way,
    // gives 200. Set before the window test, so the early return gives it too.
    ddh = zz - zzta - d * finv * glide_factor(glide, xx, yy, xxta, yyta);

    // The lowest corner node of the start's cell.
    int32_t ii = 0, jj = 0;
    float tx = 0.0f, ty = 0.0f;
    if (!rechxy_i(zp, xx, yy, ii, jj, tx, ty)) {
        zg = z_outside;
        dhg = z_outside;
        return false;
    }
    int32_t in = ii, jn = jj;
    for (int32_t b = jj; b <= jj + 1; ++b)
        for (int32_t a = ii; a <= ii + 1; ++a)
            if (zp(a, b) < zp(in, jn)) {
                in = a;
                jn = b;
            }
    {
        const float nx = node_x(zp, in), ny = node_y(zp, jn);
        // The loss is taken before xx and yy move to the node, since it needs both ends of the
        // leg.
        zz -= dist2d(xx, yy, nx, ny) * finv * glide_factor(glide, xx, yy, nx, ny);
        xx = nx;
        yy = ny;
        zg = zp(in, jn);
    }

    // Straight glide from the current node to the target; when it reaches it, the node and then the
    // target with its arrival altitude close the route.
    bool reached = false;
    // Flies on copies, so a failed try leaves the walk's position and altitude as they were. A
    // full route list still counts as reached, but qblock then makes the whole attempt false.
    auto glide_to_target = [&] {
        float gx = xx, gy = yy, gz = zz, gzg = 0.0f, gdh = 0.0f;
        if (!ligne_droite(glide, true, gx, gy, gz, xxta, yyta, zp, gzg, gdh)) return false;
        bool room = store_pos(glide, nndd, ppp, xx, yy, zz, zp);
        if (room) room = store_pos(glide, nndd, ppp, gx, gy, gz, zp);
        if (!room) qblock = true;
        reached = true;
        d = 0.0f;
        xx = gx;
        yy = gy;
        zz = gz;
        return true;
    };
    for (;;) {
        d = dist2d(xx, yy, xxta, yyta);
        const float c = zz - zg;
        ddh = zz - zzta - d * finv * glide_factor(glide, xx, yy, xxta, yyta);
        if (!(d > near)) {
            // Close to the target: the route arrives only by the glide that reaches it from here.
            glide_to_target();
            break;
        }
        // Too low for the target even over flat ground, or no height left above the node: the walk
        // ends unreached, with qblock still false.
        if (ddh < 0.0f || c <= 0.0f) break;
        int32_t ki = 0, kj = 0;
        // The square widens to 2 and then 3 nodes only while nothing lower is found. Each move
        // goes to a strictly lower node, so no node is visited twice and the loop must end.
        for (int32_t r = 1; r <= 3 && ki == 0 && kj == 0; ++r)
            min_loc(r, in, jn, zp.frame.ni_00, zp.frame.nj_00, zp, ki, kj);
        if (ki == 0 && kj == 0) {
            qblock = true;
            if (dbg0) trace_basin(in, jn, xx, yy, zp);
            break;
        }
        const float px = xx, py = yy;  // where this iteration started
        in += ki;
        jn += kj;
        const float nx = node_x(zp, in), ny = node_y(zp, jn);
        zz -= dist2d(px, py, nx, ny) * finv * glide_factor(glide, px, py, nx, ny);
        xx = nx;
        yy = ny;
        zg = zp(in, jn);
        // Tried before the 250 m rule, because a successful glide stores this node itself; the
        // other order could store it twice.
        if (glide_to_target()) break;
        // Measured from where the step started, not from the new node. With straight 90 m steps
        // from the reference, the starts lie at 0, 90, 180 and 270 m, so the fourth step stores
        // its node, at 360 m.
        if (dist2d(px, py, ax, ay) > 250.0f) {
            if (!store_pos(glide, nndd, ppp, xx, yy, zz, zp)) {
                qblock = true;
                break;
            }
            ax = xx;
            ay = yy;
        }
    }

    const float before = nndd >= 1 ? ppp(3, nndd) : zz;
    recompute_route_altitudes(glide, nndd, ppp);
    // The last stored point can lie behind the node where the walk stopped, as nodes between two
    // stored points are not kept. An empty route falls back on the current position.
    const float lx = nndd >= 1 ? ppp(1, nndd) : xx;
    const float ly = nndd >= 1 ? ppp(2, nndd) : yy;
    const float lz = nndd >= 1 ? ppp(3, nndd) : zz;
    zg = z_ground_p(lx, ly, zp);
    if (zg < -1000.0f) {
        // The window's edge: no interpolated height there, so no clearance either.
        if (dbg0) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "ligne_crb_talweg: no terrain under the last route point %.1f %.1f", lx, ly);
            console_free(buf);
        }
        dhg = z_outside;
    } else {
        dhg = lz - zg;
    }
    if (dbg0) {
        char buf[200];
        std::snprintf(buf, sizeof buf, "TALWEG %.1f %.1f %.1f %.1f %.1f %.1f %d", ddh, glide.sfty_h, d, zp.frame.dxy,
                      dhg, before - zg, qblock ? 1 : 0);
        console_free(buf);
    }
    if (qblock) return false;
    // Reaching the target is not enough: the recomputed altitude must also clear the ground there.
    return reached && dhg > 0.0f;
}
