// The direct-glide pass against straight glides walked here from the step rule, written out plainly:
// over a table of generated landscapes (a ridge across the way, a cell right behind a ridge, glides
// along a ridge's crest, mountains with wind, a basin below the lowest ground a glide may cross), for
// the lattice steps 8, 4 and 2 and on 1, 2 and 8 threads, every lattice cell the pass reaches is one
// that the walk reaches, with the walk's arrival altitude to the bit, and every lattice candidate it
// leaves is one the walk does not reach. Each case of the step rule is met on the way.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/glide_terrain.hpp"
#include "fixtures/reader_env.hpp"
#include "reach/reach_calls.hpp"
#include "reach/reach_driver.hpp"
#include "reach/reachable.hpp"
#include "reach/scoped_affinity.hpp"
#include "shared/shared_state.hpp"
#include "support/flight_support.hpp"
#include "terrain/topogr.hpp"

using namespace rg_fixture;

namespace {

// The terrain's height at a landscape point: the point in cells from the first centre (x 1/90 in
// single precision), the four centres around it inside the window, linear along x on both rows, then
// along y; -999999 outside the centres' area.
float height_at(float x, float y) {
    const float u = (x + 45.0f) * 0.011111111f, v = (y + 45.0f) * 0.011111111f;
    if (!(std::fabs(u) < 1e9f && std::fabs(v) < 1e9f)) return -999999.0f;
    const int32_t iu = int32_t(u), iv = int32_t(v);
    const int32_t ii = iu - trn001.i_00 + 1, jj = iv - trn001.j_00 + 1;
    if (ii < 1 || ii > trn001.ni_00 - 1 || jj < 1 || jj > trn001.nj_00 - 1) return -999999.0f;
    const float tx = u - float(iu), ty = v - float(iv);
    const auto& z = altitude.zp;
    const float south = z(ii, jj) + tx * (z(ii + 1, jj) - z(ii, jj));
    const float north = z(ii, jj + 1) + tx * (z(ii + 1, jj + 1) - z(ii, jj + 1));
    return south + (north - south) * ty;
}

// How often each case of the step rule decided a step: one cell (clearance below two margins), the
// cap of two or six cells (the clearance growing, or falling slowly enough), one cell as the floor of
// a falling clearance, and the way left to two margins between one cell and the cap.
struct RuleCases {
    int64_t low = 0, cap_mid = 0, cap_long = 0, floor = 0, between = 0;
};

struct Walk {
    bool reached = false;
    float z = 0.0f;
};

// One straight glide from (x0, y0, z0) to (xt, yt), landscape frame: a sample at the start and after
// every step; the glide fails at a sample whose clearance is not above the margin or whose ground is
// not above -100 m, and arrives at the sample where less than 0.9 m of way is left. The first step is
// 90 m; after it a step grows by 90 m up to the limit the clearance c gives: 90 m below two margins;
// else jd = (2 margins - c) / ((c - c_before) / (step + 0.1)), the way left until the clearance,
// falling at its last rate, is down to two margins; the limit is jd within 90 m and a cap of 180 m
// (below three margins) or 540 m, the cap itself where jd is negative or no number. No step goes past
// the target.
Walk straight_glide(float x0, float y0, float z0, float xt, float yt, const GlideParams& glide, RuleCases& cases) {
    const float margin = glide.sfty_g;
    const float dx = xt - x0, dy = yt - y0;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (!(d > 90.0f)) return {};
    const float ux = dx / d, uy = dy / d;
    const float loss = glide.fcalc_inv * glide.wind(ux, uy);
    float x = x0, y = y0, z = z0, left = d, step = 90.0f, c_before = 0.0f;
    for (int sample = 0;; ++sample) {
        const float ground = height_at(x, y);
        if (!(z > ground + margin) || !(ground > -100.0f)) return {};
        if (std::fabs(left) < 0.9f) return {true, z};
        const float c = z - ground;
        if (sample > 0) {
            float limit = 90.0f;
            if (c >= 2.0f * margin) {
                const float cap = c >= 3.0f * margin ? 540.0f : 180.0f;
                const float jd = (2.0f * margin - c) / ((c - c_before) / (step + 0.1f));
                if (jd < 0.0f || std::isnan(jd)) {
                    limit = cap;
                    ++(cap == 540.0f ? cases.cap_long : cases.cap_mid);
                } else if (jd < 90.0f) {
                    limit = 90.0f;
                    ++cases.floor;
                } else if (jd > cap) {
                    limit = cap;
                    ++(cap == 540.0f ? cases.cap_long : cases.cap_mid);
                } else {
                    limit = jd;
                    ++cases.between;
                }
            } else {
                ++cases.low;
            }
            step = std::min(step + 90.0f, limit);
        }
        c_before = c;
        step = std::min(step, left);
        x += step * ux;
        y += step * uy;
        z -= step * loss;
        left -= step;
    }
}

struct GlideCase {
    const char* name;
    GlideTerrain terrain;
    float ox, oy;  // the glider, landscape frame
    float height;  // of the glider above the ground below it
    float wind_from, wind_kmh;
};

constexpr int32_t nodes = 241, window = 201;
constexpr float mid = 45.0f + 120 * 90.0f;  // the middle node

// What one first call of the engine at step ngri does to the lattice cells, against the walks.
struct Tally {
    int32_t reached = 0, left = 0, behind_ridge = 0, off_lattice = 0, wrong = 0;
    std::string first;
};

class DirectGlides : public ::testing::Test {
protected:
    Tally run(const GlideCase& l, int32_t ngri, int nth, RuleCases& cases) {
        Tally t;
        const GlideParams glide = glide_params_in_force();
        const float oz = z_ground_p(l.ox, l.oy, grid_in_force()) + l.height;
        rg_test::flight().ppsec.allocate({0, 4}, {1, 2});
        for (int k = 1; k <= 2; ++k) {
            rg_test::flight().ppsec(0, k) = float(k - 1) * 10.0f;
            rg_test::flight().ppsec(1, k) = l.ox;
            rg_test::flight().ppsec(2, k) = l.oy;
            rg_test::flight().ppsec(3, k) = oz;
        }
        rg_test::flight().ntot = 2;
        rguard00.qdecentr = false;
        rguard00.num_threads = nth;
        ReachGrid g;
        EXPECT_TRUE(g.allocate(window, window));
        const rg_test::ReachCallSeen start = rg_test::reach_call(g, glide, -100, ngri, trn001.x_scn_mx - l.ox, l.oy, oz);
        EXPECT_FALSE(start.call.failed);
        const int32_t nex = start.nex;
        const ReachCells& ppp = g.ppp_rch;
        const ReachStates& ns = g.n_rch;
        for (int32_t j = 1; j <= window; ++j)
            for (int32_t i = 1; i <= window; ++i) {
                const int32_t state = ns(i, j);
                const bool lattice = (i - 1) % ngri == 0 && (j - 1) % ngri == 0;
                if (!lattice) {
                    t.off_lattice += state == 1;
                    continue;
                }
                if (state != 0 && state != 1) continue;  // not a candidate
                // The cell's centre in the landscape frame, from its terrain cell.
                const int32_t ti = i + rch001.irch_1 - 1 + trn001.i_00 - 1, tj = j + rch001.jrch_1 - 1 + trn001.j_00 - 1;
                const float xt = float(ti) * 90.0f - 45.0f, yt = float(tj) * 90.0f - 45.0f;
                const Walk w = straight_glide(l.ox, l.oy, oz, xt, yt, glide, cases);
                const bool same = state == 1 ? w.reached && std::bit_cast<uint32_t>(w.z) == std::bit_cast<uint32_t>(ppp(3, i, j)) &&
                                                   reachable_mod.l_connect(i, j) == 0
                                             : !w.reached;
                if (!same && t.wrong++ == 0)
                    t.first = "cell " + std::to_string(i) + "," + std::to_string(j) + " state " + std::to_string(state) +
                              " altitude " + std::to_string(ppp(3, i, j)) + ", walk " + (w.reached ? "reaches at " : "fails ") +
                              std::to_string(w.z);
                ++(state == 1 ? t.reached : t.left);
                // A candidate left within 600 m beyond the crest of the ridge across the way (west of the glider).
                if (state == 0 && xt > mid + 3000.0f && xt < mid + 3600.0f) ++t.behind_ridge;
            }
        EXPECT_EQ(nex, t.reached) << l.name;
        return t;
    }
    rg_test::ReaderEnv env;
};

}  // namespace

TEST_F(DirectGlides, EveryLatticeCellIsWhatAStraightGlideWalkedHereGives) {
    rg_test::EveryThreadTakesPart every_thread;
    RidgeSpec across;  // west of the glider, across the whole window
    across.xr = mid + 3000.0f;
    across.y_lo = -1.0e6f;
    across.y_hi = 1.0e6f;
    across.h = 1400.0f;
    across.half_width = 1200.0f;
    FlatTopRidgeSpec crest;  // along y under the glider, long enough for the whole window
    crest.xr = mid;
    crest.y_lo = 0.0f;
    crest.y_hi = 40000.0f;
    crest.z0 = 200.0f;
    crest.h = 900.0f;
    crest.top_width = 400.0f;
    crest.flank_width = 800.0f;
    const GlideCase table[] = {
        // The glider 37 m off a node: no two glides share a direction by chance.
        {"ridge across the way", ridge(across, nodes), mid + 37.0f, mid - 23.0f, 1300.0f, 0.0f, 0.0f},
        {"along a ridge's crest", flat_top_ridge(crest, nodes), mid + 11.0f, mid + 7.0f, 520.0f, 0.0f, 0.0f},
        {"mountains, wind", alpine(nodes), mid - 5.0f, mid + 29.0f, 1300.0f, 250.0f, 30.0f},
        {"a basin below -100 m", closed_basin(mid + 2500.0f, mid, -400.0f, 0.2f, 3500.0f, nodes), mid, mid, 700.0f,
         0.0f, 0.0f},
    };
    RuleCases cases;
    int32_t reached = 0, left = 0, behind_ridge = 0;
    for (const GlideCase& l : table) {
        const bool across_the_way = &l == &table[0];
        install_terrain(l.terrain);
        set_wind(l.wind_from, l.wind_kmh);
        for (int32_t ngri : {8, 4, 2}) {
            int32_t reached_1 = -1;
            for (int nth : {1, 2, 8}) {
                const Tally t = run(l, ngri, nth, cases);
                EXPECT_EQ(t.wrong, 0) << l.name << ", step " << ngri << ", " << nth << " threads: " << t.first;
                EXPECT_EQ(t.off_lattice, 0) << l.name << ", step " << ngri << ", " << nth << " threads";
                if (reached_1 < 0) reached_1 = t.reached;
                EXPECT_EQ(t.reached, reached_1) << l.name << ", step " << ngri << ", " << nth << " threads";
                reached += t.reached;
                left += t.left;
                if (across_the_way) behind_ridge += t.behind_ridge;
            }
        }
    }
    // The table flies glides that arrive and glides that fail, cells right behind the ridge among
    // them, and meets every case of the step rule.
    EXPECT_GT(reached, 1000);
    EXPECT_GT(left, 1000);
    EXPECT_GT(behind_ridge, 0);
    EXPECT_GT(cases.low, 0);
    EXPECT_GT(cases.cap_mid, 0);
    EXPECT_GT(cases.cap_long, 0);
    EXPECT_GT(cases.floor, 0);
    EXPECT_GT(cases.between, 0);
}
