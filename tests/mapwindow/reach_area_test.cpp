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
#include "shared/shared_state.hpp"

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
        mw::RcDim1 = mw::RcDim2 = n;
        mw::RchGriMax = 8;
        mw::RchGriMin = 2;
        mw::max_pass = 1;
        lx = node_x(ci);
        ly = node_y(cj);
        rangeguard_mod.ppsec.allocate({0, 4}, {1, 2});
        for (int k = 1; k <= 2; ++k) {
            rangeguard_mod.ppsec(0, k) = float(k - 1) * 10.0f;
            rangeguard_mod.ppsec(1, k) = lx;
            rangeguard_mod.ppsec(2, k) = ly;
            rangeguard_mod.ppsec(3, k) = z;
        }
        loca02.ntot = 2;
        mw::XRch = trn001.x_scn_mx - lx;
        mw::YRch = ly;
        mw::ZRch = z;
        mw::TRch = 10.0f;
        mw::N_TRch = 2;
    }
    // The engine's own driver from the same origin.
    void engine(ReachGrid& g, bool fine_only = false) {
        ReachRun r;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(compute_reach(g, mw::XRch, mw::YRch, mw::ZRch, mw::TRch, mw::N_TRch, r, fine_only));
        testing::internal::GetCapturedStdout();
        ex = r.pmima;
    }
    void window(int mode = 0) {
        mw::RchDbg = mode;
        testing::internal::CaptureStdout();
        mw::Compute_Rch(mw::ThisWin);
        testing::internal::GetCapturedStdout();
    }
    static std::vector<float> cells() { return {mw::ppp_rch.data(), mw::ppp_rch.data() + mw::ppp_rch.size()}; }
    static std::vector<int32_t> states() { return {mw::n_rch.data(), mw::n_rch.data() + mw::n_rch.size()}; }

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
    EXPECT_EQ(mw::ReachDone, 1);
    EXPECT_EQ(mw::Computing, 0);
    EXPECT_EQ(mw::Progress, -100);
    EXPECT_EQ(mw::RchGri, 2);
    EXPECT_EQ(mw::RchAllocated, 1);
    EXPECT_EQ(mw::RcDim1_00, 161);
    EXPECT_EQ(mw::RchMsg, "180 m grid - pass: 0");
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
    EXPECT_EQ(mw::ppp_rch_lim[0], ex(1));
    EXPECT_EQ(mw::ppp_rch_lim[3], ex(4));
    EXPECT_LT(mw::ppp_rch_lim[0], mw::XRch);
    EXPECT_GT(mw::ppp_rch_lim[2], mw::XRch);
}

TEST_F(ReachArea, FinestOnlyModeRunsTheFinestStepAlone) {
    setup(single_hill(node_x(120), node_y(100), 800, 3000, 0, 201), 121, 100, 100, 700.0f);
    window(2);
    EXPECT_EQ(mw::RchGri, 2);
    ReachGrid g;
    engine(g, true);
    EXPECT_EQ(std::memcmp(g.ppp_rch.data(), mw::ppp_rch.data(), g.ppp_rch.size() * sizeof(float)), 0);
    // A coarse-to-fine run ends elsewhere in some cells: the two modes differ.
    const auto fine = cells();
    window(0);
    EXPECT_NE(cells(), fine);
}

TEST_F(ReachArea, IdenticalForOneAndFourThreads) {
    setup(alpine(301), 201, 150, 150, 2600.0f);
    std::vector<float> c1;
    std::vector<int32_t> s1;
    for (int nth : {1, 4}) {
        rguard00.num_threads = nth;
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

TEST_F(ReachArea, PassByPassModeDrawsAFrameAfterEveryPass) {
    setup(flat_plane(0, 121), 41, 60, 60, 300.0f);
    mw::RchGriMax = 4;   // steps 4 and 2: at most 2 + 1 + 2 frames of half a second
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
    mw::alloc_Rch();
    EXPECT_EQ(mw::RchAllocated, 1);
    EXPECT_EQ(mw::ppp_rch.size(), 3u * 41 * 41);
    mw::RcDim1 = mw::RcDim2 = 21;
    mw::alloc_Rch();
    EXPECT_EQ(mw::n_rch.size(), 21u * 21);
    EXPECT_EQ(mw::RcDim2_00, 21);
    // A size no memory holds: no grid, a console line, the program goes on and computes nothing.
    mw::RcDim1 = mw::RcDim2 = 2000000000;
    mw::ShoRch = 1;
    mw::Compute_Rch(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ppp_rch realloc failed"), std::string::npos) << out;
    EXPECT_EQ(mw::RchAllocated, 0);
    EXPECT_EQ(mw::ReachDone, 0);
    EXPECT_EQ(mw::ShoRch, 0);
    EXPECT_EQ(mw::Computing, 0);
    // A sensible size again: the next computation allocates and runs.
    mw::RcDim1 = mw::RcDim2 = 41;
    window();
    EXPECT_EQ(mw::ReachDone, 1);
    EXPECT_EQ(mw::RcDim1_00, 41);
}

TEST_F(ReachArea, ArrivalHeightsForSelectedOrAllFields) {
    setup(flat_plane(0, 121), 61, 60, 60, 500.0f);
    mw::nb_apt = 3;
    const float fx[3] = {mw::XRch + 2000, mw::XRch - 1500, mw::XRch + 1e6f};
    for (int i = 0; i < 3; ++i) {
        mw::apt_pp[std::size_t(i)] = {fx[i], mw::YRch, 0};
        mw::apt_rch[std::size_t(i)] = 77;
    }
    mw::apt_sel[0] = 1;
    mw::apt_sel[1] = 0;
    mw::apt_sel[2] = 1;
    mw::ShoRch = 1;
    mw::N_ArrHei = 1;
    window();
    const float expect0 = get_reach_agl(fx[0], mw::YRch, 61, 61, mw::ppp_rch, mw::n_rch);
    EXPECT_GT(expect0, 400);    // 2 km at 40:1 from 500 m over flat ground
    EXPECT_LT(expect0, 460);
    EXPECT_EQ(mw::apt_rch[0], expect0);
    EXPECT_EQ(mw::apt_rch[1], 77);        // not selected: kept
    EXPECT_EQ(mw::apt_rch[2], -9999.0f);  // selected but off the grid
    mw::N_ArrHei = 2;
    mw::Reachable_Apts();
    EXPECT_EQ(mw::apt_rch[1], get_reach_agl(fx[1], mw::YRch, 61, 61, mw::ppp_rch, mw::n_rch));
    EXPECT_GT(mw::apt_rch[1], 400);
    // Nothing without a shown area or with the setting at 0.
    mw::apt_rch[0] = 5;
    mw::N_ArrHei = 0;
    mw::Reachable_Apts();
    mw::N_ArrHei = 2;
    mw::ShoRch = 0;
    mw::Reachable_Apts();
    EXPECT_EQ(mw::apt_rch[0], 5);
}

TEST_F(ReachArea, OriginOffTheTerrainOrNoTerrainReachesNothing) {
    setup(flat_plane(0, 121), 41, 60, 60, 300.0f);
    mw::XRch = -50000;   // west of the terrain
    window();
    EXPECT_EQ(mw::ReachDone, 1);
    for (int32_t v : states()) ASSERT_LE(v, 0);
    // No terrain at all (a flight without its landscape).
    reset_shared_state();
    mw::XRch = 1000;
    mw::YRch = 1000;
    window();
    EXPECT_EQ(mw::ReachDone, 1);
    for (int32_t v : states()) ASSERT_LE(v, 0);
    mw::ShoRch = 1;
    mw::N_ArrHei = 2;
    mw::nb_apt = 1;
    mw::apt_pp[0] = {1000, 1000, 0};
    mw::Reachable_Apts();
    EXPECT_EQ(mw::apt_rch[0], -9999.0f);
}

TEST_F(ReachArea, RouteTracedFromTheOriginThroughTheGrid) {
    RidgeSpec spec;
    spec.xr = 45.0f + 110 * 90.0f;   // 2.7 km west of the origin, 5 km long
    spec.y_lo = node_y(80) - 2500.0f;
    spec.y_hi = node_y(80) + 2500.0f;
    spec.h = 2500.0f;
    spec.half_width = 500.0f;
    setup(ridge(spec, 201), 121, 80, 80, 700.0f);
    ASSERT_TRUE(mw::trace_reach_route);   // installed for the input unit
    const float behind_x = mw::XRch - 4500.0f;   // 1.8 km behind the ridge's crest
    EXPECT_EQ(mw::trace_reach_route(behind_x, mw::YRch), 0);   // no computation yet
    window();
    const int n = mw::trace_reach_route(behind_x, mw::YRch);
    ASSERT_GE(n, 3);
    EXPECT_EQ(mw::ppman[0][0], mw::XRch);
    EXPECT_EQ(mw::ppman[0][1], mw::YRch);
    EXPECT_EQ(mw::ppman[0][2], mw::ZRch);
    float ymost = 0;
    for (int k = 1; k < n; ++k) {
        EXPECT_LT(mw::ppman[std::size_t(k)][2], mw::ppman[std::size_t(k - 1)][2]) << k;
        ymost = std::max(ymost, std::fabs(mw::ppman[std::size_t(k)][1] - mw::YRch));
    }
    EXPECT_GT(ymost, 2400.0f);   // round one of the ridge's ends
    EXPECT_NEAR(mw::ppman[std::size_t(n - 1)][0], behind_x, 90.0f);
    // Off the grid: nothing.
    EXPECT_LE(mw::trace_reach_route(mw::XRch + 1e6f, mw::YRch), 0);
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
    mw::take_options(f);
    EXPECT_EQ(mw::WGR, 27.0f);
    EXPECT_EQ(mw::RchGriMin, 4);
    EXPECT_EQ(mw::DispReach, 5);
    EXPECT_EQ(mw::RchGriMax, 8);
    EXPECT_EQ(mw::ArrHei, 600);
    EXPECT_EQ(mw::N_ArrHei, 2);
    EXPECT_EQ(mw::max_pass, 3);
    EXPECT_EQ(mw::RcDim1, 561);
    EXPECT_EQ(mw::RcDim2, 561);
    EXPECT_FLOAT_EQ(mw::ColRng[0], 1.0f);
    EXPECT_FLOAT_EQ(mw::ColRng[1], 0.2f);
    EXPECT_FLOAT_EQ(mw::ColRng[2], 1.0f);
}

}  // namespace
