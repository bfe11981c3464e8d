// The window's reach computation: the grid, the passes from coarse to fine compared with the
// engine's own driver, identity across thread counts, the arrival heights over the fields, the
// origin from the glider's fix with its energy height, the keys' rules and the settings' slots.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/demo_terrain.hpp"
#include "fixtures/glide_terrain.hpp"
#include "fixtures/reader_env.hpp"
#include "mapwindow/barogram.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/input.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/progress_overlay.hpp"
#include "mapwindow/reach_area.hpp"
#include "mapwindow/window_state.hpp"
#include "mw_test_env.hpp"
#include "reach/reach_driver.hpp"
#include "reach/reachable.hpp"
#include "reach/scoped_affinity.hpp"
#include "shared/reach_records.hpp"
#include "shared/shared_state.hpp"
#include "support/flight_support.hpp"

using namespace rg_fixture;

namespace {

class ReachArea : public mw_test::WindowTest {
protected:
    // The terrain, the reach settings on both sides (grid of n cells, steps 8 -> 2, two passes a
    // step) and a flight of two fixes at node (ci, cj) at altitude z; the window's origin there.
    void setup(const GlideTerrain& t, int n, int ci, int cj, float z) {
        install_terrain(t);
        rguard00.nrcdim0 = n;
        rguard00.max_gri = 8;
        rguard00.min_gri = 2;
        rguard00.max_pass = 1;
        rguard00.num_threads = 1;
        w.settings.RcDim1 = w.settings.RcDim2 = n;
        w.settings.RchGriMax = 8;
        w.settings.RchGriMin = 2;
        w.settings.max_pass = 1;
        lx = node_x(ci);
        ly = node_y(cj);
        rg_test::flight().ppsec.allocate({0, 4}, {1, 2});
        for (int k = 1; k <= 2; ++k) {
            rg_test::flight().ppsec(0, k) = float(k - 1) * 10.0f;
            rg_test::flight().ppsec(1, k) = lx;
            rg_test::flight().ppsec(2, k) = ly;
            rg_test::flight().ppsec(3, k) = z;
        }
        rg_test::flight().ntot = 2;
        w.reach.XRch = trn001.x_scn_mx - lx;
        w.reach.YRch = ly;
        w.reach.ZRch = z;
        w.reach.TRch = 10.0f;
        w.reach.N_TRch = 2;
    }
    // The engine's own driver from the same origin.
    void engine(ReachGrid& g, bool fine_only = false) {
        ReachRun r;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(compute_reach(g, glide_params_in_force(), rg_test::flight(), w.reach.XRch, w.reach.YRch, w.reach.ZRch, w.reach.TRch, w.reach.N_TRch, r, fine_only));
        testing::internal::GetCapturedStdout();
        ex = r.pmima;
    }
    void window(int mode = 0) {
        w.reach.RchDbg = mode;
        testing::internal::CaptureStdout();
        mw::Compute_Rch(w, w.layout.ThisWin);
        testing::internal::GetCapturedStdout();
    }
    std::vector<float> cells() const { return {w.reach.ppp_rch.data(), w.reach.ppp_rch.data() + w.reach.ppp_rch.size()}; }
    std::vector<int32_t> states() const { return {w.reach.n_rch.data(), w.reach.n_rch.data() + w.reach.n_rch.size()}; }

    rg_test::ReaderEnv env;
    float lx = 0, ly = 0;
    ReachExtent ex{};
};

TEST_F(ReachArea, SameGridAsTheEnginesDriverAndFinishedState) {
    RidgeSpec spec;
    spec.xr = 45.0f + 150 * 90.0f;
    spec.y_lo = node_y(101) - 3000.0f;
    spec.y_hi = node_y(101) + 3000.0f;
    spec.h = 3000.0f;
    setup(ridge(spec, 301), 161, 181, 101, 900.0f);
    window();
    EXPECT_EQ(w.reach.ReachDone, 1);
    EXPECT_EQ(w.run.Computing, 0);
    EXPECT_EQ(w.run.Progress, -100);
    EXPECT_EQ(w.reach.RchGri, 2);
    EXPECT_EQ(w.reach.RchAllocated, 1);
    EXPECT_EQ(w.reach.RcDim1_00, 161);
    EXPECT_EQ(w.run.RchMsg, "180 m grid - pass: 0");
    EXPECT_GE(env.hooks.count("prg_bar"), 3);   // the start and the two refinements
    const auto c = cells();
    const auto s = states();
    int reached = 0;
    for (int32_t v : s) reached += v > 0;
    EXPECT_GT(reached, 500);
    ReachGrid g;
    engine(g);
    ASSERT_EQ(g.ppp_rch.size(), c.size());
    EXPECT_EQ(std::memcmp(g.ppp_rch.data(), c.data(), c.size() * sizeof(float)), 0);
    EXPECT_EQ(std::vector<int32_t>(g.n_rch.data(), g.n_rch.data() + g.n_rch.size()), s);
    // The reach box: the extent of the reached cells, as the driver's.
    EXPECT_EQ(w.reach.ppp_rch_lim[0], ex(1));
    EXPECT_EQ(w.reach.ppp_rch_lim[3], ex(4));
    EXPECT_LT(w.reach.ppp_rch_lim[0], w.reach.XRch);
    EXPECT_GT(w.reach.ppp_rch_lim[2], w.reach.XRch);
}

TEST_F(ReachArea, FinestOnlyModeRunsTheFinestStepAlone) {
    setup(single_hill(node_x(120), node_y(100), 800, 3000, 0, 201), 121, 100, 100, 700.0f);
    window(2);
    EXPECT_EQ(w.reach.RchGri, 2);
    ReachGrid g;
    engine(g, true);
    EXPECT_EQ(std::memcmp(g.ppp_rch.data(), w.reach.ppp_rch.data(), g.ppp_rch.size() * sizeof(float)), 0);
    // A coarse-to-fine run ends elsewhere in some cells: the two modes differ.
    const auto fine = cells();
    window(0);
    EXPECT_NE(cells(), fine);
}

TEST_F(ReachArea, IdenticalForOneAndFourThreads) {
    setup(alpine(301), 201, 150, 150, 2600.0f);
    rg_test::EveryThreadTakesPart every_thread;
    std::vector<float> c1;
    std::vector<int32_t> s1;
    for (int nth : {1, 4}) {
        rguard00.num_threads = nth;
        w.reach.engine = ReachEngine{};  // as a window started with this setting
        window();
        if (nth == 1) {
            c1 = cells();
            s1 = states();
            continue;
        }
        const auto c4 = cells();
        ASSERT_EQ(c4.size(), c1.size());
        EXPECT_EQ(std::memcmp(c4.data(), c1.data(), c1.size() * sizeof(float)), 0);
        EXPECT_EQ(states(), s1);
    }
}

namespace {

// FNV-1a over the bytes of the window's cell arrays and of the links.
uint64_t grid_sum(const mw::MapWindow& w) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
    };
    mix(w.reach.ppp_rch.data(), w.reach.ppp_rch.size() * sizeof(float));
    mix(w.reach.n_rch.data(), w.reach.n_rch.size() * sizeof(int32_t));
    mix(reachable_mod.l_connect.data(), reachable_mod.l_connect.size() * sizeof(int32_t));
    return h;
}

}  // namespace

// The window's grid comes unfilled: a computation writes every cell it hands back. On arrays first
// filled with a poison (positions and altitudes not a number, a state and a link no pass gives), it
// gives byte for byte what it gives on arrays filled with zeros, over the real grid DEMO.DEM (the
// start-up window of 1121 cells from the demo flight's highest fix) and over a generated landscape,
// the generated window reaching beyond its terrain. The poisoned run has three threads and the zero-filled one
// a single thread, so the heights pass on the team is held to the one-thread result as well.
TEST_F(ReachArea, UnfilledGridGivesWhatAZeroFilledGridGives) {
    struct Case {
        const char* name;
        bool demo;
        bool beyond;  // the window reaches beyond the terrain
    };
    // The one needing the samples last.
    const Case cases[] = {{"generated ridges", false, true}, {"DEMO.DEM", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int n = 301;
        if (c.demo) {
            RG_REQUIRE_DATA();
            ASSERT_TRUE(load_demo_flight());
            const FArray<float, 2>& p = rg_test::flight().ppsec;
            int32_t top = 1;
            for (int32_t k = 1; k <= rg_test::flight().ntot; ++k)
                if (p(3, k) > p(3, top)) top = k;
            n = 1121;
            rguard00.nrcdim0 = n;
            rguard00.max_gri = 8;
            rguard00.min_gri = 2;
            rguard00.max_pass = 1;
            w.settings.RcDim1 = w.settings.RcDim2 = n;
            w.settings.RchGriMax = 8;
            w.settings.RchGriMin = 2;
            w.settings.max_pass = 1;
            w.reach.XRch = trn001.x_scn_mx - p(1, top);
            w.reach.YRch = p(2, top);
            w.reach.ZRch = p(3, top);
            w.reach.TRch = p(0, top);
            w.reach.N_TRch = top;
        } else {
            setup(alpine(401), n, 60, 330, 2800.0f);
        }
        rg_test::EveryThreadTakesPart every_thread;
        auto run = [&](int threads, float cell, int32_t state, int32_t link) {
            rguard00.num_threads = threads;
            w.reach.engine = ReachEngine{};  // as a window started with this setting
            mw::alloc_Rch(w);
            EXPECT_EQ(w.reach.RchAllocated, 1);
            EXPECT_TRUE(reachable_mod.l_connect.allocate({1, n}, {1, n}));
            w.reach.ppp_rch.fill(cell);
            w.reach.n_rch.fill(state);
            reachable_mod.l_connect.fill(link);
            window();
            EXPECT_EQ(w.reach.ReachDone, 1);
            return grid_sum(w);
        };
        const uint64_t zeros = run(1, 0.0f, 0, 0);
        const uint64_t poisoned = run(3, std::nanf(""), 77, 123456);
        EXPECT_EQ(poisoned, zeros);
        // The poisoned grid holds nothing of the poison; the window reached cells, and beyond the
        // terrain where the case says so: counted here from the arrays and the terrain's size.
        int reached = 0, off = 0;
        for (int32_t j = 1; j <= n; ++j)
            for (int32_t i = 1; i <= n; ++i) {
                const int32_t st = w.reach.n_rch(i, j);
                ASSERT_TRUE(st == -1 || st == 0 || st == 1 || st == 2 || st == 3) << st;
                ASSERT_FALSE(std::isnan(w.reach.ppp_rch(1, i, j)) || std::isnan(w.reach.ppp_rch(2, i, j)) ||
                             std::isnan(w.reach.ppp_rch(3, i, j)))
                    << i << "," << j;
                const int32_t k = reachable_mod.l_connect(i, j);
                ASSERT_TRUE(k == -999 || (k >= 0 && k <= n * n)) << k;
                reached += st > 0 ? 1 : 0;
                const int32_t ti = i + rch001.irch_1 - 1, tj = j + rch001.jrch_1 - 1;
                off += ti < 1 || ti > trn001.ni_00 || tj < 1 || tj > trn001.nj_00 ? 1 : 0;
            }
        EXPECT_GT(reached, 1000);
        EXPECT_EQ(off > 0, c.beyond);
    }
}

TEST_F(ReachArea, PassByPassModeDrawsAFrameAfterEveryPass) {
    setup(flat_plane(0, 121), 41, 60, 60, 300.0f);
    w.settings.RchGriMax = 4;   // steps 4 and 2: at most 2 + 1 + 2 frames of half a second
    rguard00.max_gri = 4;
    open_window(900, 700);
    const int swaps = kit_.swaps;
    window(1);
    EXPECT_GE(kit_.swaps - swaps, 3);
    EXPECT_LE(kit_.swaps - swaps, 5);
    const int after = kit_.swaps;
    window(0);
    EXPECT_EQ(kit_.swaps, after);   // the normal mode draws no frame between the passes
}

TEST_F(ReachArea, GridFollowsTheSizeSettingAndAHopelessSizeLeavesNoGrid) {
    setup(flat_plane(0, 121), 41, 60, 60, 300.0f);
    testing::internal::CaptureStdout();
    mw::alloc_Rch(w);
    EXPECT_EQ(w.reach.RchAllocated, 1);
    EXPECT_EQ(w.reach.ppp_rch.size(), 3u * 41 * 41);
    w.settings.RcDim1 = w.settings.RcDim2 = 21;
    mw::alloc_Rch(w);
    EXPECT_EQ(w.reach.n_rch.size(), 21u * 21);
    EXPECT_EQ(w.reach.RcDim2_00, 21);
    // A size no memory holds: no grid, a console line, the program goes on and computes nothing.
    w.settings.RcDim1 = w.settings.RcDim2 = 2000000000;
    w.reach.ShoRch = 1;
    mw::Compute_Rch(w, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ppp_rch realloc failed"), std::string::npos) << out;
    EXPECT_EQ(w.reach.RchAllocated, 0);
    EXPECT_EQ(w.reach.ReachDone, 0);
    EXPECT_EQ(w.reach.ShoRch, 0);
    EXPECT_EQ(w.run.Computing, 0);
    // A sensible size again: the next computation allocates and runs.
    w.settings.RcDim1 = w.settings.RcDim2 = 41;
    window();
    EXPECT_EQ(w.reach.ReachDone, 1);
    EXPECT_EQ(w.reach.RcDim1_00, 41);
}

TEST_F(ReachArea, ArrivalHeightsForSelectedOrAllFields) {
    setup(flat_plane(0, 121), 61, 60, 60, 500.0f);
    w.store.nb_apt = 3;
    const float fx[3] = {w.reach.XRch + 2000, w.reach.XRch - 1500, w.reach.XRch + 1e6f};
    for (int i = 0; i < 3; ++i) {
        w.store.apt_pp[std::size_t(i)] = {fx[i], w.reach.YRch, 0};
        w.store.apt_rch[std::size_t(i)] = 77;
    }
    w.store.apt_sel[0] = 1;
    w.store.apt_sel[1] = 0;
    w.store.apt_sel[2] = 1;
    w.reach.ShoRch = 1;
    w.settings.N_ArrHei = 1;
    window();
    const float expect0 = get_reach_agl(fx[0], w.reach.YRch, 61, 61, w.reach.ppp_rch, w.reach.n_rch);
    EXPECT_GT(expect0, 400);    // 2 km at 40:1 from 500 m over flat ground
    EXPECT_LT(expect0, 460);
    EXPECT_EQ(w.store.apt_rch[0], expect0);
    EXPECT_EQ(w.store.apt_rch[1], 77);        // not selected: kept
    EXPECT_EQ(w.store.apt_rch[2], -9999.0f);  // selected but off the grid
    w.settings.N_ArrHei = 2;
    mw::Reachable_Apts(w);
    EXPECT_EQ(w.store.apt_rch[1], get_reach_agl(fx[1], w.reach.YRch, 61, 61, w.reach.ppp_rch, w.reach.n_rch));
    EXPECT_GT(w.store.apt_rch[1], 400);
    // Nothing without a shown area or with the setting at 0.
    w.store.apt_rch[0] = 5;
    w.settings.N_ArrHei = 0;
    mw::Reachable_Apts(w);
    w.settings.N_ArrHei = 2;
    w.reach.ShoRch = 0;
    mw::Reachable_Apts(w);
    EXPECT_EQ(w.store.apt_rch[0], 5);
}

TEST_F(ReachArea, OriginOffTheTerrainOrNoTerrainReachesNothing) {
    setup(flat_plane(0, 121), 41, 60, 60, 300.0f);
    w.reach.XRch = -50000;   // west of the terrain
    window();
    EXPECT_EQ(w.reach.ReachDone, 1);
    for (int32_t v : states()) ASSERT_LE(v, 0);
    // No terrain at all (a flight without its landscape).
    reset_shared_state();
    w.reach.XRch = 1000;
    w.reach.YRch = 1000;
    window();
    EXPECT_EQ(w.reach.ReachDone, 1);
    for (int32_t v : states()) ASSERT_LE(v, 0);
    w.reach.ShoRch = 1;
    w.settings.N_ArrHei = 2;
    w.store.nb_apt = 1;
    w.store.apt_pp[0] = {1000, 1000, 0};
    mw::Reachable_Apts(w);
    EXPECT_EQ(w.store.apt_rch[0], -9999.0f);
}

TEST_F(ReachArea, RouteTracedFromTheOriginThroughTheGrid) {
    RidgeSpec spec;
    spec.xr = 45.0f + 110 * 90.0f;   // 2.7 km west of the origin, 5 km long
    spec.y_lo = node_y(80) - 2500.0f;
    spec.y_hi = node_y(80) + 2500.0f;
    spec.h = 2500.0f;
    spec.half_width = 500.0f;
    setup(ridge(spec, 201), 121, 80, 80, 700.0f);
    const float behind_x = w.reach.XRch - 4500.0f;   // 1.8 km behind the ridge's crest
    EXPECT_EQ(mw::trace_route_through_reach(w, behind_x, w.reach.YRch), 0);   // no computation yet
    window();
    const int n = mw::trace_route_through_reach(w, behind_x, w.reach.YRch);
    ASSERT_GE(n, 3);
    const auto& route = w.input.ppman;
    EXPECT_EQ(route[0][0], w.reach.XRch);
    EXPECT_EQ(route[0][1], w.reach.YRch);
    EXPECT_EQ(route[0][2], w.reach.ZRch);
    float ymost = 0;
    for (int k = 1; k < n; ++k) {
        EXPECT_LT(route[std::size_t(k)][2], route[std::size_t(k - 1)][2]) << k;
        ymost = std::max(ymost, std::fabs(route[std::size_t(k)][1] - w.reach.YRch));
    }
    EXPECT_GT(ymost, 2400.0f);   // round one of the ridge's ends
    EXPECT_NEAR(route[std::size_t(n - 1)][0], behind_x, 90.0f);
    // Off the grid: nothing.
    EXPECT_LE(mw::trace_route_through_reach(w, w.reach.XRch + 1e6f, w.reach.YRch), 0);
}

// A left click into a finished reach area traces the route there and shows its profile; the mouse
// does not edit it, a click where the grid has no way keeps it, the reach key takes both away.
TEST_F(ReachArea, LeftClickIntoTheAreaTracesARoute) {
    RidgeSpec spec;
    spec.xr = 45.0f + 110 * 90.0f;
    spec.y_lo = node_y(80) - 2500.0f;
    spec.y_hi = node_y(80) + 2500.0f;
    spec.h = 2500.0f;
    spec.half_width = 500.0f;
    setup(ridge(spec, 201), 121, 80, 80, 700.0f);
    // The map alone in a window of 1000 x 800 pixels, 20 m a pixel, the origin in the middle.
    open_window(1000, 800);
    w.layout.DisplayMap = 2;
    w.run.Initialized = w.run.Computed = 1;
    w.view.resol = 20.0f;
    w.view.xwMmin = w.reach.XRch - 500 * 20.0f;
    w.view.ywMmin = w.reach.YRch - 400 * 20.0f;
    auto click = [&](int x, int y) {
        mw::mouseclick(w, w.layout.ThisWin, 0, 0, x, y);
        mw::mouseclick(w, w.layout.ThisWin, 1, 0, x, y);
    };
    const int bx = 500 - 225, by = 400;   // 4.5 km west of the origin, behind the ridge
    w.reach.ShoRch = 1;
    w.reach.ReachDone = 0;   // still computing: no route
    click(bx, by);
    EXPECT_EQ(w.input.ManDeg, 0);
    window();
    w.reach.ShoRch = 1;
    w.input.ndeg_sel = 2;
    click(bx, by);
    ASSERT_EQ(w.input.ManDeg, 1);
    EXPECT_EQ(w.input.RchDeg, 1);
    EXPECT_GE(w.input.nman, 2);
    EXPECT_EQ(w.input.curman, -1);
    EXPECT_EQ(w.input.ndeg_sel, -1);
    EXPECT_EQ(w.profile.na_deg, -1);
    EXPECT_EQ(w.profile.np_deg, w.input.nman + 1);
    EXPECT_NEAR(w.input.ppman[std::size_t(w.input.nman)][0], w.reach.XRch - 4500.0f, 90.0f);
    // The profile follows the route's own altitudes, not a glide from its first point.
    for (int k = 0; k <= w.input.nman; ++k)
        EXPECT_FLOAT_EQ(w.profile.p2deg[std::size_t(k)][1], w.input.ppman[std::size_t(k)][2]) << k;
    // The mouse does not move a route traced through the area.
    const auto second = w.input.ppman[1];
    mw::mousemove(w, w.layout.ThisWin, 100, 500);
    EXPECT_EQ(w.input.ppman[1], second);
    // A click where the grid has no way (far off the grid): the route stays.
    const int points = w.input.nman;
    w.view.xwMmin -= 1e6f;
    click(bx, by);
    EXPECT_EQ(w.input.nman, points);
    // The reach key hides the area and the route traced through it.
    mw::keyboard(w, w.layout.ThisWin, 't', 2, 0, 0);
    EXPECT_EQ(w.reach.ShoRch, 0);
    EXPECT_EQ(w.input.ManDeg, 0);
}

TEST_F(ReachArea, EveryComputationWritesItsTimingLine) {
    setup(flat_plane(0, 81), 21, 40, 40, 200.0f);
    std::filesystem::remove(reach_timing_file);
    for (int k = 0; k < 3; ++k) window();
    std::ifstream f(reach_timing_file);
    int lines = 0;
    for (std::string l; std::getline(f, l);) ++lines;
    EXPECT_EQ(lines, 3);
}

TEST_F(ReachArea, SettingsSlots) {
    mw::OptionVector f{};
    f[mw::Slot::WGR] = 27;
    f[mw::Slot::RchGriMin] = 4;
    f[mw::Slot::DispReach] = 5;
    f[mw::Slot::RchGriMax] = 8;
    f[mw::Slot::ArrHei] = 600;
    f[mw::Slot::N_ArrHei] = 2;
    f[mw::Slot::max_pass] = 3;
    f[mw::Slot::RcDim1] = f[mw::Slot::RcDim2] = 561;
    f[mw::Slot::ColRng] = 0xFF33FF;
    mw::take_options(w, f);
    EXPECT_EQ(w.settings.WGR, 27.0f);
    EXPECT_EQ(w.settings.RchGriMin, 4);
    EXPECT_EQ(w.settings.DispReach, 5);
    EXPECT_EQ(w.settings.RchGriMax, 8);
    EXPECT_EQ(w.settings.ArrHei, 600);
    EXPECT_EQ(w.settings.N_ArrHei, 2);
    EXPECT_EQ(w.settings.max_pass, 3);
    EXPECT_EQ(w.settings.RcDim1, 561);
    EXPECT_EQ(w.settings.RcDim2, 561);
    EXPECT_FLOAT_EQ(w.settings.ColRng[0], 1.0f);
    EXPECT_FLOAT_EQ(w.settings.ColRng[1], 0.2f);
    EXPECT_FLOAT_EQ(w.settings.ColRng[2], 1.0f);
}

}  // namespace
