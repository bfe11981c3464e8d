// The reach grid over in-memory terrains: the disk over flat ground, reach behind a ridge through the
// neighbour pass with every link chain ending at the glider, ties in ring order, the route back,
// the radial outline, the fault report, identity across thread counts, links and window placement.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/demo_terrain.hpp"
#include "fixtures/glide_terrain.hpp"
#include "fixtures/reader_env.hpp"
#include "foundation/utm.hpp"
#include "reach/reach_driver.hpp"
#include "reach/reachable.hpp"
#include "reach/scoped_affinity.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/topogr.hpp"
#include "support/flight_support.hpp"

using namespace rg_fixture;

namespace {

class Reach : public ::testing::Test {
protected:
    // Installs the terrain, the reach settings (window of n cells, steps 8 -> 2, one neighbour pass
    // more) and a flight of one fix at the window's centre node (ci, cj) at altitude z.
    void setup(const GlideTerrain& t, int32_t n, int32_t ci, int32_t cj, float z) {
        install_terrain(t);
        rguard00.nrcdim0 = n;
        rguard00.max_gri = 8;
        rguard00.min_gri = 2;
        rguard00.max_pass = 1;
        rguard00.num_threads = 1;
        ox = node_x(ci);
        oy = node_y(cj);
        oz = z;
        rg_test::flight().ppsec.allocate({0, 4}, {1, 2});
        for (int k = 1; k <= 2; ++k) {
            rg_test::flight().ppsec(0, k) = float(k - 1) * 10.0f;
            rg_test::flight().ppsec(1, k) = ox;
            rg_test::flight().ppsec(2, k) = oy;
            rg_test::flight().ppsec(3, k) = z;
        }
        rg_test::flight().ntot = 2;
    }
    bool run(ReachGrid& g, ReachRun& r) {
        testing::internal::CaptureStdout();
        const bool ok = compute_reach(g, glide_params_in_force(), rg_test::flight(), trn001.x_scn_mx - ox, oy, oz, 10.0f, 2, r);
        testing::internal::GetCapturedStdout();
        return ok;
    }
    // Landscape position of window cell (i, j).
    static float cell_x(const ReachGrid& g, int32_t i, int32_t j) { return trn001.x_scn_mx - g.ppp_rch(1, i, j); }
    // Terrain elevation of window cell (i, j).
    static float ground(int32_t i, int32_t j) {
        return altitude.zp(i + rch001.irch_1 - 1, j + rch001.jrch_1 - 1);
    }

    rg_test::ReaderEnv env;
    float ox = 0, oy = 0, oz = 0;
};

// Walks the link of every reached lattice cell back to the glider: each step goes to a reached cell
// with a higher arrival altitude, and the walk ends at the origin (link 0).
void check_link_chains(const ReachGrid& g, int32_t step) {
    const FArray<int32_t, 2>& lc = reachable_mod.l_connect;
    int checked = 0;
    for (int32_t j = 1; j <= g.n2; j += step) {
        for (int32_t i = 1; i <= g.n1; i += step) {
            if (g.n_rch(i, j) <= 0) continue;
            int32_t ci = i, cj = j, hops = 0;
            for (;;) {
                const int32_t k = lc(ci, cj);
                ASSERT_NE(k, -999) << i << "," << j;
                if (k == 0) break;
                const int32_t pj = (k - 1) / g.n1 + 1, pi = k - (pj - 1) * g.n1;
                ASSERT_GE(pi, 1);
                ASSERT_LE(pi, g.n1);
                ASSERT_GE(pj, 1);
                ASSERT_LE(pj, g.n2);
                ASSERT_GT(g.n_rch(pi, pj), 0) << "predecessor of " << ci << "," << cj << " unreached";
                const float here = g.ppp_rch(3, ci, cj) + altitude.zp(ci + rch001.irch_1 - 1, cj + rch001.jrch_1 - 1);
                const float there = g.ppp_rch(3, pi, pj) + altitude.zp(pi + rch001.irch_1 - 1, pj + rch001.jrch_1 - 1);
                ASSERT_GT(there, here) << ci << "," << cj << " <- " << pi << "," << pj;
                ci = pi;
                cj = pj;
                ASSERT_LT(++hops, 10000);
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace

// Over flat ground every cell within the glide's range (arriving above sfty_g) is reached, and none
// beyond it, to within one lattice step; heights (above the flat ground at 0) are the glide's.
TEST_F(Reach, FlatGroundGivesADiskOfTheGlideRadius) {
    setup(flat_plane(0.0f, 401), 301, 201, 201, 400.0f);
    ReachGrid g;
    ReachRun r;
    ASSERT_TRUE(run(g, r));
    // Arrival above 150 m: (400 - 150) x 40 = 10 km.
    const float radius = (400.0f - 150.0f) * 40.0f;
    int inside = 0;
    for (int32_t j = 1; j <= g.n2; j += 2) {
        for (int32_t i = 1; i <= g.n1; i += 2) {
            const float d = std::hypot(cell_x(g, i, j) - ox, g.ppp_rch(2, i, j) - oy);
            if (d < 100.0f) continue;  // within 90 m of the glider: no direct glide
            if (d < radius - 2 * 90.0f) {
                ASSERT_GT(g.n_rch(i, j), 0) << d;
                // Never above the straight glide; seeded cells lose a little more (the mean of their
                // corners), at most the cost of 180 m of glide away from the glider.
                EXPECT_LE(g.ppp_rch(3, i, j), 400.0f - d / 40.0f + 0.05f) << d;
                if (d > 1000.0f) {
                    EXPECT_GE(g.ppp_rch(3, i, j), 400.0f - d / 40.0f - 180.0f / 40.0f) << d;
                }
                ++inside;
            } else if (d > radius + 2 * 90.0f) {
                ASSERT_LE(g.n_rch(i, j), 0) << d;
            }
        }
    }
    EXPECT_GT(inside, 9000);  // pi x (9820 / 180)^2 lattice cells
    EXPECT_NEAR(r.pmima(5), radius, 2 * 90.0f * 1.5f);
    check_link_chains(g, 2);
}

// A ridge between the glider and the plain beyond it: cells in its lee are reached only through the
// neighbour pass, by way of the ridge's ends, and every link chain leads back to the glider.
TEST_F(Reach, BehindARidgeThroughNeighbours) {
    RidgeSpec spec;
    spec.xr = 45.0f + 220 * 90.0f;  // 2 km west of the glider
    spec.y_lo = node_y(201) - 3000.0f;
    spec.y_hi = node_y(201) + 3000.0f;
    spec.h = 3000.0f;
    spec.half_width = 600.0f;
    setup(ridge(spec, 401), 301, 201, 201, 700.0f);
    ReachGrid g;
    ReachRun r;
    ASSERT_TRUE(run(g, r));
    // The cell 4 km behind the ridge's crest, straight behind it.
    const int32_t wi = 151 + 40, wj = 151;  // window centre (151, 151) is the glider's cell
    ASSERT_NEAR(cell_x(g, wi, wj), ox + 40 * 90.0f, 0.5f);
    EXPECT_GT(g.n_rch(wi, wj), 0);
    EXPECT_NE(g.n_rch(wi, wj), 1);  // not by a direct glide
    EXPECT_GT(reachable_mod.l_connect(wi, wj), 0);
    int through_neighbours = 0;
    for (int32_t j = 1; j <= g.n2; j += 2)
        for (int32_t i = 1; i <= g.n1; i += 2) through_neighbours += g.n_rch(i, j) == 2 ? 1 : 0;
    EXPECT_GT(through_neighbours, 0);
    check_link_chains(g, 2);

    // The route back from that cell: from the glider to the clicked point, round the ridge, always
    // descending.
    ReachRoute route{};
    int32_t nman = 0;
    get_reach_prof(glide_params_in_force(), trn001.x_scn_mx - ox, oy, oz, g.ppp_rch(1, wi, wj), g.ppp_rch(2, wi, wj),
                   g.n1, g.n2, g.ppp_rch, g.n_rch, nman, route);
    ASSERT_GE(nman, 3);
    EXPECT_FLOAT_EQ(route(1, 1), trn001.x_scn_mx - ox);
    EXPECT_FLOAT_EQ(route(2, 1), oy);
    EXPECT_FLOAT_EQ(route(3, 1), oz);
    EXPECT_FLOAT_EQ(route(1, nman), g.ppp_rch(1, wi, wj));
    EXPECT_FLOAT_EQ(route(2, nman), g.ppp_rch(2, wi, wj));
    float ymost = 0.0f;
    for (int32_t k = 2; k <= nman; ++k) {
        EXPECT_LT(route(3, k), route(3, k - 1)) << k;
        ymost = std::max(ymost, std::fabs(route(2, k) - oy));
    }
    EXPECT_GT(ymost, 3000.0f);  // round one of the ridge's ends
    // Outside the window or on the glider's own terrain cell outside the grid.
    get_reach_prof(glide_params_in_force(), trn001.x_scn_mx - ox, oy, oz, -1e6f, oy, g.n1, g.n2, g.ppp_rch, g.n_rch,
                   nman, route);
    EXPECT_EQ(nman, -1);
    get_reach_prof(glide_params_in_force(), trn001.x_scn_mx + 1e6f, oy, oz, g.ppp_rch(1, wi, wj), oy, g.n1, g.n2,
                   g.ppp_rch, g.n_rch, nman, route);
    EXPECT_EQ(nman, 0);
}

// The three arrays are byte for byte the same whatever the number of threads of the candidate and
// direct passes, every thread taking part with its share of the rows (however busy the machine).
TEST_F(Reach, SameResultForAnyThreadCount) {
    rg_test::EveryThreadTakesPart every_thread;
    struct Terrain {
        const char* name;
        GlideTerrain t;
        float z;
    };
    RidgeSpec spec;
    spec.xr = 45.0f + 220 * 90.0f;
    spec.y_lo = 13000.0f;
    spec.y_hi = 23000.0f;
    const Terrain terrains[] = {
        {"flat", flat_plane(100.0f, 401), 600.0f}, {"ridge", ridge(spec, 401), 1200.0f}, {"alpine", alpine(401), 2600.0f}};
    for (const Terrain& tt : terrains) {
        std::vector<float> cells0;
        std::vector<int32_t> states0, links0;
        for (int nth : {1, 2, 3, 8}) {
            setup(tt.t, 201, 201, 201, tt.z);
            rguard00.num_threads = nth;
            ReachGrid g;  // its engine fixes the thread count as a program started with this setting
            ReachRun r;
            ASSERT_TRUE(run(g, r)) << tt.name;
            std::vector<float> cells(g.ppp_rch.data(), g.ppp_rch.data() + g.ppp_rch.size());
            std::vector<int32_t> states(g.n_rch.data(), g.n_rch.data() + g.n_rch.size());
            const auto& lc = reachable_mod.l_connect;
            std::vector<int32_t> links(lc.data(), lc.data() + lc.size());
            if (nth == 1) {
                cells0 = cells, states0 = states, links0 = links;
                continue;
            }
            EXPECT_EQ(r.threads, std::min(nth, usable_cores()));
            EXPECT_EQ(r.took_part, r.threads) << tt.name << " " << nth;
            EXPECT_EQ(std::memcmp(cells.data(), cells0.data(), cells.size() * sizeof(float)), 0) << tt.name << nth;
            EXPECT_EQ(states, states0) << tt.name << " " << nth;
            EXPECT_EQ(links, links0) << tt.name << " " << nth;
        }
    }
}

// The same on the real grid DEMO.DEM, from above the middle of the demo flight's box.
TEST_F(Reach, SameResultForAnyThreadCountOnTheDemoGrid) {
    RG_REQUIRE_DATA();
    rg_test::EveryThreadTakesPart every_thread;
    ASSERT_TRUE(load_demo_terrain());
    rguard00.nrcdim0 = 601;
    rguard00.max_gri = 8;
    rguard00.min_gri = 2;
    rguard00.max_pass = 1;
    float x = 0, y = 0;
    latlontoxy(projection_in_force(), 0.5f * (demo_latmin + demo_latmax), 0.5f * (demo_lonmin + demo_lonmax), x, y);
    const float z = z_ground_p(x, y, grid_in_force()) + 900.0f;
    ox = x, oy = y, oz = z;
    std::vector<float> cells0;
    std::vector<int32_t> states0, links0;
    for (int nth : {1, 2, 3, 8}) {
        rguard00.num_threads = nth;
        ReachGrid g;  // a new engine: the thread count of this setting
        ReachRun r;
        ASSERT_TRUE(run(g, r));
        std::vector<float> cells(g.ppp_rch.data(), g.ppp_rch.data() + g.ppp_rch.size());
        std::vector<int32_t> states(g.n_rch.data(), g.n_rch.data() + g.n_rch.size());
        const auto& lc = reachable_mod.l_connect;
        std::vector<int32_t> links(lc.data(), lc.data() + lc.size());
        if (nth == 1) {
            cells0 = cells, states0 = states, links0 = links;
            int reached = 0;
            for (int32_t s : states) reached += s > 0 ? 1 : 0;
            EXPECT_GT(reached, 1000);
            check_link_chains(g, 2);
            continue;
        }
        EXPECT_EQ(r.took_part, std::min(nth, usable_cores())) << nth;
        EXPECT_EQ(std::memcmp(cells.data(), cells0.data(), cells.size() * sizeof(float)), 0) << nth;
        EXPECT_EQ(states, states0) << nth;
        EXPECT_EQ(links, links0) << nth;
    }
}

namespace {

// Everything one computation hands back: the three cell arrays, the window's place and the range of
// its candidate cells, the extent, the decentring and what each call reached.
struct ReachOutputs {
    std::vector<float> cells;
    std::vector<int32_t> states, links;
    std::vector<int32_t> window;  // irch_1, jrch_1, irch_min, irch_max, jrch_min, jrch_max
    std::vector<float> extent;    // pmima, xdcnt, ydcnt
    std::vector<std::string> calls;  // "kind step reached queries", one per call
};

ReachOutputs outputs_of(const ReachGrid& g, const ReachRun& r) {
    ReachOutputs o;
    o.cells.assign(g.ppp_rch.data(), g.ppp_rch.data() + g.ppp_rch.size());
    o.states.assign(g.n_rch.data(), g.n_rch.data() + g.n_rch.size());
    const auto& lc = reachable_mod.l_connect;
    o.links.assign(lc.data(), lc.data() + lc.size());
    o.window = {rch001.irch_1, rch001.jrch_1, rch001.irch_min, rch001.irch_max, rch001.jrch_min, rch001.jrch_max};
    for (int k = 1; k <= 5; ++k) o.extent.push_back(r.pmima(k));
    o.extent.insert(o.extent.end(), {r.xdcnt, r.ydcnt});
    for (const ReachPass& p : r.passes)
        o.calls.push_back(p.kind + " " + std::to_string(p.ngri) + " " + std::to_string(p.nex) + " " +
                          std::to_string(p.queries));
    return o;
}

// A start of the reach from the demo flight: one of its fixes, in still air or in a wind.
struct DemoStart {
    const char* name;
    int32_t fix;
    float wnd_x, wnd_y;  // m/s, toward where the wind comes from
};

void PrintTo(const DemoStart& s, std::ostream* os) { *os << s.name; }

class ReachFromTheDemoFlight : public Reach, public ::testing::WithParamInterface<DemoStart> {};

}  // namespace

// From fixes of the demo flight (DEMO.IGC) over the real grid DEMO.DEM, in still air and in a wind,
// the engine hands back the same outputs on 2, 3 and 8 threads as on one, every thread taking part
// with its share of the rows. Between them, the starts put an edge of the candidate range in the last
// thread's share at several counts: a merge of the threads' ranges that left that share out would
// change the grid.
TEST_P(ReachFromTheDemoFlight, SameOutputsForAnyThreadCount) {
    RG_REQUIRE_DATA();
    const DemoStart s = GetParam();
    ASSERT_TRUE(load_demo_flight());
    ASSERT_LE(s.fix, rg_test::flight().ntot);
    rg_test::EveryThreadTakesPart every_thread;
    rguard00.nrcdim0 = 1121;  // the settings' start-up window
    rguard00.max_gri = 8;
    rguard00.min_gri = 2;
    rguard00.max_pass = 1;
    loca00.wnd_x = s.wnd_x;
    loca00.wnd_y = s.wnd_y;
    rguard00.qwind = s.wnd_x != 0.0f || s.wnd_y != 0.0f;
    const FArray<float, 2>& p = rg_test::flight().ppsec;
    ReachOutputs one;
    for (int nth : {1, 2, 3, 8}) {
        SCOPED_TRACE(std::to_string(nth) + " threads");
        rguard00.num_threads = nth;
        ReachGrid g;  // a new engine: the thread count of this setting
        ReachRun r;
        testing::internal::CaptureStdout();
        const bool ok = compute_reach(g, glide_params_in_force(), rg_test::flight(), frame_flip_x(p(1, s.fix)), p(2, s.fix), p(3, s.fix),
                                      p(0, s.fix), s.fix, r);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok);
        ReachOutputs o = outputs_of(g, r);
        if (nth == 1) {
            int reached = 0;
            for (int32_t st : o.states) reached += st > 0 ? 1 : 0;
            // A real area, neither empty nor the whole window: the candidate range matters.
            EXPECT_GT(reached, 200);
            EXPECT_LT(reached, int(o.states.size()) / 2);
            check_link_chains(g, 2);
            one = std::move(o);
            continue;
        }
        EXPECT_EQ(r.took_part, std::min(nth, usable_cores()));
        EXPECT_EQ(o.window, one.window);
        EXPECT_EQ(o.calls, one.calls);
        EXPECT_EQ(o.extent, one.extent);
        EXPECT_EQ(o.states, one.states);
        EXPECT_EQ(o.links, one.links);
        ASSERT_EQ(o.cells.size(), one.cells.size());
        EXPECT_EQ(std::memcmp(o.cells.data(), one.cells.data(), o.cells.size() * sizeof(float)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, ReachFromTheDemoFlight,
                         ::testing::Values(DemoStart{"Fix4560StillAir", 4560, 0.0f, 0.0f},
                                           DemoStart{"Fix4560Wind", 4560, 8.0f, -6.0f},
                                           DemoStart{"Fix5520StillAir", 5520, 0.0f, 0.0f},
                                           DemoStart{"Fix5520Wind", 5520, 8.0f, -6.0f}),
                         [](const ::testing::TestParamInfo<DemoStart>& i) { return std::string(i.param.name); });

// The thread count of the direct-glide pass is fixed at the engine's first computation (the window's
// for the life of the program): the setting is written back limited to what the machine offers, and a
// later change of it is not followed.
TEST_F(Reach, ThreadCountIsFixedAtTheFirstCall) {
    if (usable_cores() < 2) GTEST_SKIP() << "one core only on this machine";
    setup(flat_plane(100.0f, 201), 101, 101, 101, 600.0f);
    rguard00.num_threads = 1000;
    ReachGrid g;
    ReachRun r;
    ASSERT_TRUE(run(g, r));
    const int32_t fixed = std::min(usable_cores(), mxthrds);
    EXPECT_EQ(r.threads, fixed);
    EXPECT_EQ(rguard00.num_threads, fixed);
    rguard00.num_threads = 1;  // the setting changes: the next computations keep their thread count
    ASSERT_TRUE(run(g, r));
    EXPECT_EQ(r.threads, fixed);
    EXPECT_EQ(rguard00.num_threads, 1);
    g.engine = ReachEngine{};  // a new start of the program takes the setting
    ASSERT_TRUE(run(g, r));
    EXPECT_EQ(r.threads, 1);
}

// A thread setting above the cores the process may run on gets those cores (as a program started on
// a two-core machine): 8 threads on two cores compute on two, and the cells are those of one thread.
TEST_F(Reach, NoMoreThreadsThanTheCoresTheProcessMayRunOn) {
    RidgeSpec spec;
    spec.xr = 45.0f + 150 * 90.0f;
    spec.y_lo = 9000.0f;
    spec.y_hi = 17000.0f;
    setup(ridge(spec, 301), 201, 151, 151, 1200.0f);
    ReachGrid g1;
    ReachRun r1;
    ASSERT_TRUE(run(g1, r1));
    ASSERT_EQ(r1.threads, 1);
    const std::vector<int> two = rg_test::first_cpus(2);
    rg_test::ScopedAffinity affinity(two);
    rg_test::EveryThreadTakesPart every_thread;
    rguard00.num_threads = 8;
    ReachGrid g;
    ReachRun r;
    ASSERT_TRUE(run(g, r));
    EXPECT_EQ(r.threads, int32_t(two.size()));
    EXPECT_EQ(r.took_part, int32_t(two.size()));
    EXPECT_EQ(rguard00.num_threads, int32_t(two.size()));  // the setting in force, as the machine allows
    ASSERT_EQ(g.ppp_rch.size(), g1.ppp_rch.size());
    EXPECT_EQ(std::memcmp(g.ppp_rch.data(), g1.ppp_rch.data(), g.ppp_rch.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(g.n_rch.data(), g1.n_rch.data(), g.n_rch.size() * sizeof(int32_t)), 0);
}

// The reach computation takes the ratio, the margins and the wind from its GlideParams: settings
// changed after the record was built change no cell, and another record changes the reach.
TEST_F(Reach, CellsFollowTheGlideParamsGiven) {
    RidgeSpec spec;
    spec.xr = 45.0f + 120 * 90.0f;
    setup(ridge(spec, 241), 121, 100, 120, 1500.0f);
    set_wind(45.0f, 40.0f);
    const GlideParams glide = glide_params_in_force();
    auto cells_of = [&](const GlideParams& gp) {
        ReachGrid g;
        ReachRun r;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(compute_reach(g, gp, rg_test::flight(), trn001.x_scn_mx - ox, oy, oz, 10.0f, 2, r));
        testing::internal::GetCapturedStdout();
        std::vector<float> v(g.ppp_rch.data(), g.ppp_rch.data() + g.ppp_rch.size());
        v.insert(v.end(), g.n_rch.data(), g.n_rch.data() + g.n_rch.size());
        return v;
    };
    const std::vector<float> a = cells_of(glide);
    loca00.fcalc = 10.0f;
    loca00.sfty_g = 500.0f;
    set_wind(200.0f, 90.0f);
    const std::vector<float> b = cells_of(glide);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    GlideParams steeper = glide;
    steeper.fcalc = 15.0f;
    steeper.fcalc_inv = 1.0f / 15.0f;
    EXPECT_NE(cells_of(steeper), a);
}

// The cell arrays come unfilled and are kept from one computation to the next: a computation writes
// every cell it hands back, whatever an earlier one of the same engine left there. A computation
// after one on another window (placed elsewhere, partly off the terrain, of another size) gives byte
// for byte what a new engine gives whose arrays were filled with garbage first, on several threads.
TEST_F(Reach, AComputationAfterAnotherEqualsAFreshEngine) {
    rg_test::EveryThreadTakesPart every_thread;
    struct Place {
        int32_t n, ci, cj;
        float z;
    };
    struct Case {
        const char* name;
        Place first, second;
        bool second_off;  // the second window reaches beyond the terrain
    };
    const Case cases[] = {
        {"elsewhere", {201, 120, 150, 1500.0f}, {201, 260, 220, 2600.0f}, false},
        {"partly off the terrain", {201, 200, 200, 2600.0f}, {201, 30, 40, 2800.0f}, true},
        {"off the terrain first", {201, 25, 380, 2800.0f}, {201, 200, 200, 2000.0f}, false},
        {"a larger window first", {301, 200, 200, 2600.0f}, {201, 150, 250, 2200.0f}, false},
        {"a smaller window first", {101, 200, 200, 2600.0f}, {201, 150, 250, 2200.0f}, false},
    };
    const GlideTerrain terrain = alpine(401);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto place = [&](const Place& p) {
            setup(terrain, p.n, p.ci, p.cj, p.z);
            rguard00.num_threads = 3;
        };
        ReachGrid kept;
        ReachRun r;
        place(c.first);
        ASSERT_TRUE(run(kept, r));
        place(c.second);
        ASSERT_TRUE(run(kept, r));
        const ReachOutputs after = outputs_of(kept, r);

        ReachGrid fresh;
        ASSERT_TRUE(fresh.allocate(c.second.n, c.second.n));
        fresh.ppp_rch.fill(std::nanf(""));
        fresh.n_rch.fill(77);
        ASSERT_TRUE(reachable_mod.l_connect.allocate({1, c.second.n}, {1, c.second.n}));
        reachable_mod.l_connect.fill(123456);
        ASSERT_TRUE(run(fresh, r));
        const ReachOutputs alone = outputs_of(fresh, r);

        int reached = 0, off = 0;
        for (int32_t st : alone.states) reached += st > 0 ? 1 : 0;
        for (int32_t j = 1; j <= fresh.n2; ++j)
            for (int32_t i = 1; i <= fresh.n1; ++i) {
                const int32_t ti = i + rch001.irch_1 - 1, tj = j + rch001.jrch_1 - 1;
                if (ti < 1 || ti > trn001.ni_00 || tj < 1 || tj > trn001.nj_00) ++off;
            }
        EXPECT_GT(reached, 100);
        EXPECT_EQ(after.window, alone.window);
        EXPECT_EQ(after.calls, alone.calls);
        EXPECT_EQ(after.extent, alone.extent);
        EXPECT_EQ(after.states, alone.states);
        EXPECT_EQ(after.links, alone.links);
        ASSERT_EQ(after.cells.size(), alone.cells.size());
        EXPECT_EQ(std::memcmp(after.cells.data(), alone.cells.data(), after.cells.size() * sizeof(float)), 0);
        // Nothing of the garbage is left: every state is one the passes give, every link -999, 0 or a
        // cell of the window, every cell's position that of its terrain cell.
        for (int32_t st : alone.states) ASSERT_TRUE(st == -1 || st == 0 || st == 1 || st == 2 || st == 3) << st;
        const int32_t ncell = c.second.n * c.second.n;
        for (int32_t k : alone.links) ASSERT_TRUE(k == -999 || (k >= 0 && k <= ncell)) << k;
        for (int32_t j = 1; j <= fresh.n2; ++j)
            for (int32_t i = 1; i <= fresh.n1; ++i) {
                ASSERT_FLOAT_EQ(fresh.ppp_rch(2, i, j), node_y(j + rch001.jrch_1 - 1)) << i << "," << j;
                ASSERT_FALSE(std::isnan(fresh.ppp_rch(3, i, j))) << i << "," << j;
            }
        EXPECT_EQ(off > 0, c.second_off);
    }
}

// A direct-glide pass after a refinement passes over the cells of the coarser lattice that are still
// candidates (their glide from the same origin failed at the coarser step): it gives every cell what
// a pass that flies every candidate again gives, with fewer terrain queries.
TEST_F(Reach, ADirectPassAfterARefinementGivesWhatFlyingEveryCandidateGives) {
    RidgeSpec wall;  // across the whole window, higher than the glider
    wall.xr = 45.0f + 220 * 90.0f;
    wall.y_lo = -1.0e6f;
    wall.y_hi = 1.0e6f;
    struct Terrain {
        const char* name;
        GlideTerrain t;
        float z;
        int32_t threads;
    };
    const Terrain terrains[] = {{"wall", ridge(wall, 401), 1200.0f, 1}, {"alpine", alpine(401), 2600.0f, 3}};
    for (const Terrain& tt : terrains) {
        SCOPED_TRACE(tt.name);
        setup(tt.t, 201, 201, 201, tt.z);
        rguard00.num_threads = tt.threads;
        const GlideParams glide = glide_params_in_force();
        const float x0 = trn001.x_scn_mx - ox;
        ReachGrid g;
        ASSERT_TRUE(g.allocate(201, 201));
        float xd = 0, yd = 0;
        int32_t nex = -100;
        testing::internal::CaptureStdout();
        get_reach_p(g.engine, glide, rg_test::flight(), 201, 201, g.ppp_rch, g.n_rch, nex, 8, x0, oy, oz, 10.0f, 2, xd, yd);
        nex = 0;
        get_reach_p(g.engine, glide, rg_test::flight(), 201, 201, g.ppp_rch, g.n_rch, nex, 8, x0, oy, oz, 10.0f, 2, xd, yd);
        refine_reach(g.engine, glide, 201, 201, g.ppp_rch, g.n_rch, nex, 4, x0, oy, oz);
        testing::internal::GetCapturedStdout();
        const ReachEngine refined = g.engine;
        const ReachOutputs before = outputs_of(g, ReachRun{});
        // The coarser lattice's candidates in its range, counted here.
        int32_t coarse = 0;
        for (int32_t j = refined.jcal_min; j <= refined.jcal_max; j += 8)
            for (int32_t i = refined.ical_min; i <= refined.ical_max; i += 8) coarse += g.n_rch(i, j) == 0 ? 1 : 0;
        EXPECT_GT(coarse, 0);
        auto direct = [&](bool every_candidate) {
            std::memcpy(g.ppp_rch.data(), before.cells.data(), before.cells.size() * sizeof(float));
            std::memcpy(g.n_rch.data(), before.states.data(), before.states.size() * sizeof(int32_t));
            std::memcpy(reachable_mod.l_connect.data(), before.links.data(), before.links.size() * sizeof(int32_t));
            g.engine = refined;
            if (every_candidate) g.engine.direct_step = 0;  // as if no direct pass had come before
            int32_t n = -1;
            testing::internal::CaptureStdout();
            const ReachCall call = get_reach_p(g.engine, glide, rg_test::flight(), 201, 201, g.ppp_rch, g.n_rch, n, 4,
                                               x0, oy, oz, 10.0f, 2, xd, yd);
            testing::internal::GetCapturedStdout();
            EXPECT_FALSE(call.failed);
            ReachOutputs o = outputs_of(g, ReachRun{});
            o.calls = {std::to_string(n)};
            return std::make_pair(o, call.stats.queries);
        };
        const auto [passed_over, fewer] = direct(false);
        const auto [flown, all] = direct(true);
        EXPECT_EQ(passed_over.calls, flown.calls);  // cells reached
        EXPECT_EQ(passed_over.states, flown.states);
        EXPECT_EQ(passed_over.links, flown.links);
        EXPECT_EQ(std::memcmp(passed_over.cells.data(), flown.cells.data(), flown.cells.size() * sizeof(float)), 0);
        EXPECT_LT(fewer, all);
    }
}
