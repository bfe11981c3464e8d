// The direct glides a neighbour pass walks ahead, on the threads its sweeps leave idle, for the next
// step's direct-glide pass: each glide walked gives what a plain walk written here gives (reached or
// not, the altitude to the bit, the queries), and the next step's pass gives every cell, count and
// query what it gives without them, whichever glides were walked (those not walked are flown by the
// pass), on a table of generated landscapes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/glide_terrain.hpp"
#include "fixtures/reader_env.hpp"
#include "reach/reachable.hpp"
#include "reach/scoped_affinity.hpp"
#include "shared/shared_state.hpp"
#include "support/flight_support.hpp"
#include "terrain/topogr.hpp"

using namespace rg_fixture;

namespace {

constexpr float cell = 90.0f;

struct Walk {
    bool reached = false;
    float z = 0.0f;
    int64_t queries = 0;
};

// The direct pass's straight glide from the origin to (xt, yt), landscape frame, asking the height at
// every sample: a first step of one cell, then a cell longer each step, up to two cells under three
// margins of clearance and six above, shortened where the clearance, falling as over the last step,
// would reach two margins within it.
Walk plain_direct(const GlideParams& gp, float x0, float y0, float z0, float xt, float yt) {
    Walk w;
    const float sg = gp.sfty_g;
    const float dx = xt - x0, dy = yt - y0;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (!(d > cell)) return w;
    const float ux = (xt - x0) / d, uy = (yt - y0) / d;
    const float loss = gp.fcalc_inv * gp.wind(ux, uy);
    float x = x0, y = y0, z = z0;
    float g = z_ground_p(x, y, grid_in_force());
    ++w.queries;
    float before = z - g, left = d, step = cell;
    for (int k = 0;; ++k) {
        if (!(z > g + sg && g > -100.0f)) return w;
        if (std::fabs(left) < 0.9f) {
            w.reached = true;
            w.z = z;
            return w;
        }
        if (k > 0) {
            const float c = z - g;
            float most = cell;
            if (c >= 2.0f * sg) {
                const float to_two = (2.0f * sg - c) / ((c - before) / (step + 0.1f));
                const float top = c >= 3.0f * sg ? 6.0f * cell : 2.0f * cell;
                most = to_two < 0.0f || std::isnan(to_two) ? top : std::clamp(to_two, cell, top);
            }
            before = c;
            step = std::min(step + cell, most);
        }
        step = std::min(step, left);
        x += step * ux;
        y += step * uy;
        z -= step * loss;
        left -= step;
        g = z_ground_p(x, y, grid_in_force());
        ++w.queries;
    }
}

// What a computation's calls leave: the cells, states and links, and per call "reached queries".
struct Outcome {
    std::vector<float> cells;
    std::vector<int32_t> states, links;
    std::vector<std::string> calls;
};

class GlidesAhead : public ::testing::Test {
protected:
    void glider_at(float x, float y, float z) {
        ox = x, oy = y, oz = z;
        rg_test::flight().ppsec.allocate({0, 4}, {1, 2});
        for (int k = 1; k <= 2; ++k) {
            rg_test::flight().ppsec(0, k) = float(k - 1) * 10.0f;
            rg_test::flight().ppsec(1, k) = x;
            rg_test::flight().ppsec(2, k) = y;
            rg_test::flight().ppsec(3, k) = z;
        }
        rg_test::flight().ntot = 2;
        rguard00.qdecentr = false;
    }

    // Steps 8 and 4 of a computation (start, a neighbour pass, refinement, the direct-glide pass, a
    // neighbour pass) on an engine of `threads` threads whose finest step is `finest` (4: the first
    // neighbour pass walks glides of step 4 ahead; 0: none). With `check`, every glide walked ahead is compared with the plain walk, and every
    // third one is then marked as not walked (the pass flies it itself).
    Outcome steps(int32_t n, int32_t threads, int32_t finest, bool check, int32_t& walked) {
        rguard00.num_threads = threads;
        const GlideParams glide = glide_params_in_force();
        const float x0 = trn001.x_scn_mx - ox;
        ReachEngine eng;
        eng.finest_step = finest;
        ReachCells ppp;
        ReachStates ns;
        EXPECT_TRUE(allocate_reach_cells(n, n, ppp, ns));
        Outcome o;
        float xd = 0, yd = 0;
        auto note = [&](const ReachCall& call, int32_t nex) {
            EXPECT_FALSE(call.failed);
            o.calls.push_back(std::to_string(nex) + " " + std::to_string(call.stats.queries));
        };
        testing::internal::CaptureStdout();
        int32_t nex = -100;
        note(get_reach_p(eng, glide, rg_test::flight(), n, n, ppp, ns, nex, 8, x0, oy, oz, 10.0f, 2, xd, yd), nex);
        nex = 0;
        note(get_reach_p(eng, glide, rg_test::flight(), n, n, ppp, ns, nex, 8, x0, oy, oz, 10.0f, 2, xd, yd), nex);
        if (check && eng.ahead_step == 4) {
            int32_t k = 0;
            for (ReachAheadRow& row : eng.ahead)
                for (std::size_t m = 0; m < row.cells.size(); ++m) {
                    if (row.done[m] == 0) continue;
                    ++walked;
                    const std::size_t c = row.cells[m];
                    const Walk w = plain_direct(glide, eng.x00, eng.y00, eng.z00, trn001.x_scn_mx - ppp.data()[3 * c],
                                                ppp.data()[3 * c + 1]);
                    EXPECT_EQ(row.done[m] == 1, w.reached) << "cell " << c;
                    if (w.reached) {
                        EXPECT_EQ(std::memcmp(&row.z[m], &w.z, sizeof(float)), 0) << "cell " << c;
                    }
                    EXPECT_EQ(row.queries[m], w.queries) << "cell " << c;
                    if (k++ % 3 == 0) row.done[m] = 0;
                }
        }
        note(refine_reach(eng, glide, n, n, ppp, ns, nex, 4, x0, oy, oz), nex);
        nex = -1;
        note(get_reach_p(eng, glide, rg_test::flight(), n, n, ppp, ns, nex, 4, x0, oy, oz, 10.0f, 2, xd, yd), nex);
        nex = 0;
        note(get_reach_p(eng, glide, rg_test::flight(), n, n, ppp, ns, nex, 4, x0, oy, oz, 10.0f, 2, xd, yd), nex);
        testing::internal::GetCapturedStdout();
        o.cells.assign(ppp.data(), ppp.data() + ppp.size());
        o.states.assign(ns.data(), ns.data() + ns.size());
        const auto& lc = reachable_mod.l_connect;
        o.links.assign(lc.data(), lc.data() + lc.size());
        return o;
    }

    rg_test::ReaderEnv env;
    float ox = 0, oy = 0, oz = 0;
};

}  // namespace

TEST_F(GlidesAhead, TheNextStepGetsTheCellsItGivesWithoutThem) {
    rg_test::EveryThreadTakesPart every_thread;
    constexpr int32_t nodes = 241, window = 201;
    const float mid = 45.0f + 120 * 90.0f;
    RidgeSpec gapped;
    gapped.xr = mid - 2500.0f;
    gapped.y_lo = mid - 8000.0f;
    gapped.y_hi = mid + 8000.0f;
    gapped.h = 1500.0f;
    gapped.gap_y = mid + 2000.0f;
    gapped.gap_width = 1200.0f;
    struct Landscape {
        const char* name;
        GlideTerrain terrain;
        float height;  // of the glider above the ground
    };
    const Landscape table[] = {
        {"ridge with a gap", ridge(gapped, nodes), 1100.0f},
        {"bowl", closed_basin(mid, mid, 200.0f, 0.08f, 0.0f, nodes), 900.0f},
        {"mountains", alpine(nodes), 1200.0f},
    };
    int32_t walked = 0;
    for (const Landscape& l : table) {
        install_terrain(l.terrain);
        glider_at(mid, mid, z_ground_p(mid, mid, grid_in_force()) + l.height);
        int32_t none = 0;
        const Outcome plain = steps(window, 1, 0, false, none);
        for (int32_t threads : {1, 3, 8}) {
            const Outcome ahead = steps(window, threads, 4, true, walked);
            EXPECT_EQ(ahead.calls, plain.calls) << l.name << ", " << threads << " threads";
            EXPECT_EQ(ahead.states, plain.states) << l.name << ", " << threads << " threads";
            EXPECT_EQ(ahead.links, plain.links) << l.name << ", " << threads << " threads";
            EXPECT_EQ(std::memcmp(ahead.cells.data(), plain.cells.data(), plain.cells.size() * sizeof(float)), 0)
                << l.name << ", " << threads << " threads";
        }
    }
    // How many glides were walked ahead depends on the machine (they stop when the sweeps end); every
    // one walked was checked above.
    RecordProperty("glides_walked_ahead", walked);
}
