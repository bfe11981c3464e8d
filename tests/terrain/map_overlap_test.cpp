// The working window: glide margins around the fixes, cropping to the terrain, sizes in multiples of
// 64 cells, rectangles of interest, the airspace window, and a flight that leaves the terrain.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "support/working_window.hpp"
#include "terrain/map_overlap.hpp"
#include "terrain/terrain_test_env.hpp"
#include "support/flight_support.hpp"

namespace {

struct Fix {
    float x, y, z;
};

class MapOverlapTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        terrain(1000, 700);
        loca00.fcalc = 0.0f;
        rg_test::flight().file = "/flights/task.igc";
    }
    static void terrain(int32_t ni, int32_t nj) {
        trn001.ni_scn = ni;
        trn001.nj_scn = nj;
        trn001.rew = trn001.rns = 90.0f;
        trn001.x_scn_mx = 90.0f * ni;
        trn001.y_scn_mx = 90.0f * nj;
    }
    static void flight(const std::vector<Fix>& fixes) {
        ASSERT_TRUE(rg_test::flight().ppsec.allocate({0, 4}, {1, int32_t(fixes.size())}));
        for (std::size_t k = 0; k < fixes.size(); ++k) {
            const int32_t c = int32_t(k) + 1;
            rg_test::flight().ppsec(0, c) = float(k);
            rg_test::flight().ppsec(1, c) = fixes[k].x;
            rg_test::flight().ppsec(2, c) = fixes[k].y;
            rg_test::flight().ppsec(3, c) = fixes[k].z;
        }
        rg_test::flight().ntot = int32_t(fixes.size());
    }
    QuietRun quiet;
    static int32_t flagged() {
        int32_t n = 0;
        for (int32_t j = 1; j <= 50; ++j)
            for (int32_t i = 1; i <= 50; ++i) n += is_in_rect(i, j) ? 1 : 0;
        return n;
    }
};

TEST_F(MapOverlapTest, WindowCoversTheGlideSquaresInWholeCellsOf64) {
    loca00.fcalc = 30.0f;
    flight({{30000.0f, 20000.0f, 500.0f}, {36000.0f, 26000.0f, 800.0f}, {33000.0f, 24000.0f, 0.0f}});
    ASSERT_EQ(map_overlap(rg_test::flight()), 1);
    const trn001_t& t = trn001;
    EXPECT_EQ(t.xmin, 30000.0f);
    EXPECT_EQ(t.xmax, 36000.0f);
    EXPECT_EQ(t.zmax, 800.0f);
    EXPECT_FLOAT_EQ(t.zmoy, 1300.0f / 3.0f);
    // Glide squares: x from 36000 - 24000 to 36000 + 24000, y from 26000 - 24000 to 26000 + 24000.
    EXPECT_EQ(t.i_00, 134);   // 12000 m
    EXPECT_EQ(t.j_00, 23);    // 2000 m
    EXPECT_EQ(t.ni_00, 576);  // 667 - 134 + 1 = 534 cells, widened to 576
    EXPECT_EQ(t.nj_00, 576);  // 556 - 23 + 1 = 534 cells, widened to 576
    EXPECT_EQ(t.xmin_r, float(t.i_00 - 1) * 90.0f);
    EXPECT_EQ(t.xmax_r, float(t.i_00 + t.ni_00 - 1) * 90.0f);
    EXPECT_EQ(t.ymin_r, float(t.j_00 - 1) * 90.0f);
    EXPECT_EQ(t.ymax_r, float(t.j_00 + t.nj_00 - 1) * 90.0f);
    EXPECT_LE(t.xmin_r, 12000.0f);
    EXPECT_GE(t.xmax_r, 60000.0f);
    // The airspace window is the window before it was snapped to cells.
    EXPECT_EQ(as0002.as_xmin, 12000.0f);
    EXPECT_EQ(as0002.as_xmax, 60000.0f);
    EXPECT_EQ(as0002.as_ymin, 2000.0f);
    EXPECT_EQ(as0002.as_ymax, 50000.0f);
    // Rectangles over the window before snapping: 48 km by 48 km, 30 by 30.
    EXPECT_EQ(trn002.nx_rect, 30);
    EXPECT_EQ(trn002.ny_rect, 30);
    EXPECT_FLOAT_EQ(trn002.dx_rect, 1600.0f);
    EXPECT_FLOAT_EQ(trn002.dy_rect, 1600.0f);
    EXPECT_GT(flagged(), 0);
    EXPECT_LE(flagged(), 30 * 30);
}

TEST_F(MapOverlapTest, ZeroAltitudeFlagsOnlyTheRectanglesHoldingFixes) {
    flight({{9000.0f + 45.0f, 9000.0f + 45.0f, 0.0f}, {9000.0f + 45.0f + 60 * 90.0f, 9000.0f + 45.0f + 30 * 90.0f, 0.0f}});
    ASSERT_EQ(map_overlap(rg_test::flight()), 1);
    EXPECT_EQ(trn002.nx_rect, 30);
    EXPECT_EQ(trn002.ny_rect, 15);
    EXPECT_EQ(flagged(), 2);
    EXPECT_TRUE(is_in_rect(1, 1));
    EXPECT_TRUE(is_in_rect(30, 15));
    EXPECT_EQ(trn001.i_00, 101);
    EXPECT_EQ(trn001.ni_00, 64);  // 61 cells widened to 64
    EXPECT_EQ(trn001.nj_00, 64);  // 31 cells widened to 64
    EXPECT_FALSE(is_in_rect(0, 1));
    EXPECT_FALSE(is_in_rect(51, 1));
    EXPECT_FALSE(is_in_rect(1, -3));
}

// The rectangles of interest of a long generated flight (a wandering track, mostly slow, with jumps
// and climbs, so that fixes after one another often cover the same rectangles and sometimes not):
// rectangle (i, j) is flagged exactly when the glide square of some fix (the fix's position plus and
// minus its altitude times the glide ratio) reaches into it, counted here rectangle by rectangle
// over every fix, on the rectangles laid over the window before it is snapped to cells.
TEST_F(MapOverlapTest, RectanglesOfInterestAreThoseSomeFixReaches) {
    loca00.fcalc = 20.0f;
    std::mt19937 gen(7u);
    std::uniform_real_distribution<float> step(-250.0f, 250.0f), climb(-8.0f, 8.0f), unit(0.0f, 1.0f);
    std::vector<Fix> fixes;
    Fix f{40000.0f, 30000.0f, 30.0f};
    const auto jump = [&] { return unit(gen) < 0.01f ? 8000.0f * (unit(gen) - 0.5f) : 0.0f; };
    for (int32_t k = 0; k < 3000; ++k) {
        f.x = std::clamp(f.x + step(gen) + jump(), 25000.0f, 60000.0f);
        f.y = std::clamp(f.y + step(gen) + jump(), 20000.0f, 40000.0f);
        f.z = std::clamp(f.z + climb(gen), 0.0f, 80.0f);
        fixes.push_back(f);
    }
    flight(fixes);
    ASSERT_EQ(map_overlap(rg_test::flight()), 1);
    const float x0 = as0002.as_xmin, y0 = as0002.as_ymin;  // the window before snapping
    const trn002_t& r = trn002;
    int32_t expected = 0, differ = 0;
    for (int32_t j = 1; j <= r.ny_rect; ++j)
        for (int32_t i = 1; i <= r.nx_rect; ++i) {
            // The rectangle number along one axis of a coordinate (origin o, width w, n rectangles).
            const auto at = [](float v, float o, float w, int32_t n) {
                return std::min(n, std::max(1, static_cast<int32_t>((v - o) / w) + 1));
            };
            bool reached = false;
            for (const Fix& p : fixes) {
                const float d = loca00.fcalc * p.z;
                const bool in_x =
                    at(p.x - d, x0, r.dx_rect, r.nx_rect) <= i && i <= at(p.x + d, x0, r.dx_rect, r.nx_rect);
                const bool in_y =
                    at(p.y - d, y0, r.dy_rect, r.ny_rect) <= j && j <= at(p.y + d, y0, r.dy_rect, r.ny_rect);
                reached = reached || (in_x && in_y);
            }
            expected += reached ? 1 : 0;
            if (is_in_rect(i, j) != reached) ++differ;
        }
    EXPECT_EQ(differ, 0) << expected << " of " << r.nx_rect * r.ny_rect;
    EXPECT_EQ(flagged(), expected);
    // Neither all nor none: the flight leaves rectangles out.
    EXPECT_GT(expected, 10);
    EXPECT_LT(expected, r.nx_rect * r.ny_rect);
}

// Width in cells from the fixes' span (no glide margin), and its rounding to 64 cells.
TEST_F(MapOverlapTest, RoundingToMultiplesOf64) {
    struct Case {
        int32_t terrain_cols, first_col, cols, expected;
    } cases[] = {
        {280, 100, 150, 128},   // widening would end at column 291, beyond 280: cut
        {1000, 1, 150, 192},    // widened
        {1000, 5, 128, 128},    // already a multiple
        {50, 1, 50, 0},         // terrain narrower than 64 cells
    };
    for (const Case& c : cases) {
        reset_shared_state();
        terrain(c.terrain_cols, 700);
        const float x1 = float(c.first_col - 1) * 90.0f + 10.0f;
        const float x2 = float(c.first_col + c.cols - 2) * 90.0f + 10.0f;
        flight({{x1, 5000.0f, 0.0f}, {x2, 8000.0f, 0.0f}});
        ASSERT_EQ(map_overlap(rg_test::flight()), 1);
        EXPECT_EQ(trn001.i_00, c.first_col);
        EXPECT_EQ(trn001.ni_00, c.expected) << c.terrain_cols << " " << c.first_col << " " << c.cols;
        EXPECT_EQ(trn001.xmax_r, float(trn001.i_00 + trn001.ni_00 - 1) * 90.0f);
    }
}

TEST_F(MapOverlapTest, GlideMarginBeyondTheTerrainIsCropped) {
    loca00.fcalc = 40.0f;
    // 1000 m above a point 10 km from the west edge: the margin reaches 30 km beyond it.
    flight({{80000.0f, 30000.0f, 1000.0f}});
    ASSERT_EQ(map_overlap(rg_test::flight()), 1);
    const trn001_t& t = trn001;
    EXPECT_EQ(as0002.as_xmax, t.x_scn_mx);
    EXPECT_EQ(as0002.as_xmin, 40000.0f);
    // Columns 445 to 1000 (556) cannot widen to 576 inside the terrain: 512.
    EXPECT_EQ(t.i_00, 445);
    EXPECT_EQ(t.ni_00, 512);
    EXPECT_LE(t.xmax_r, t.x_scn_mx);
}

TEST_F(MapOverlapTest, AirspaceWindowIsTheWholeTerrainWhenUnreachableFieldsAreShown) {
    as0003.qshow_unreach_as = true;
    loca00.fcalc = 10.0f;
    flight({{30000.0f, 20000.0f, 500.0f}});
    ASSERT_EQ(map_overlap(rg_test::flight()), 1);
    EXPECT_EQ(as0002.as_xmin, 0.0f);
    EXPECT_EQ(as0002.as_ymin, 0.0f);
    EXPECT_EQ(as0002.as_xmax, trn001.x_scn_mx);
    EXPECT_EQ(as0002.as_ymax, trn001.y_scn_mx);
}

TEST_F(MapOverlapTest, FlightLeavingTheTerrainDeclinedLeavesTheWindow) {
    rg_test::ScopedEnv maker("RANGEGUARD_MAKER_SERVER", "https://maker.example");
    rg_test::ScopedEnv dem("RANGEGUARD_ELEVATION_SERVICE", "https://dem.example");
    rg_test::ScopedEnv key("RANGEGUARD_KEY_CONSTANTS", "11,3,5");
    trn001.i_00 = 7;
    trn001.ni_00 = 64;
    trn001.xmin_r = 540.0f;
    flight({{-500.0f, 20000.0f, 500.0f}, {30000.0f, 20000.0f, 500.0f}});
    quiet.script("button 0\n");
    EXPECT_EQ(map_overlap(rg_test::flight()), 0);
    EXPECT_EQ(quiet.dialogs(), std::vector<std::string>{
                                   "DIALOG message yesno question | Rangeguard | /flights/task.igc\\nThe track extends "
                                   "beyond the map: E\\nNo processing possible\\n\\nDo you want to download "
                                   "topographic data for this task ? | -> button 0"});
    EXPECT_EQ(trn001.xmin, -500.0f);
    EXPECT_EQ(trn001.xmax, 30000.0f);
    EXPECT_EQ(trn001.i_00, 7);
    EXPECT_EQ(trn001.ni_00, 64);
    EXPECT_EQ(trn001.xmin_r, 540.0f);
}

TEST_F(MapOverlapTest, FlightLeavingTheTerrainAsksForADownload) {
    // This installation names the elevation service: the download is offered.
    rg_test::ScopedEnv maker("RANGEGUARD_MAKER_SERVER", "https://maker.example");
    rg_test::ScopedEnv dem("RANGEGUARD_ELEVATION_SERVICE", "https://dem.example");
    rg_test::ScopedEnv key("RANGEGUARD_KEY_CONSTANTS", "11,3,5");
    cmndta001.qfr = true;
    loca_c.msg_tit = "Rangeguard";
    // Beyond the west and the north edges.
    flight({{30000.0f, 20000.0f, 500.0f}, {90500.0f, 63500.0f, 500.0f}});
    quiet.script("button 1\n");
    EXPECT_EQ(map_overlap(rg_test::flight()), -1);
    EXPECT_EQ(quiet.dialogs(), std::vector<std::string>{
                                   "DIALOG message yesno question | Rangeguard | /flights/task.igc\\nLe circuit "
                                   "s'étend au delà de la carte : W, N\\nTraitement impossible\\n\\nVoulez-vous "
                                   "télécharger la topographie pour ce circuit ? | -> button 1"});
}

TEST_F(MapOverlapTest, FlightLeavingTheTerrainWithoutDownloadSaysWhereToPutATerrain) {
    // No elevation service configured: no download is offered (and no question waits for an answer);
    // the pilot is told where a terrain that covers the flight can go.
    rg_test::ScopedEnv maker("RANGEGUARD_MAKER_SERVER", nullptr);
    rg_test::ScopedEnv dem("RANGEGUARD_ELEVATION_SERVICE", nullptr);
    rg_test::ScopedEnv key("RANGEGUARD_KEY_CONSTANTS", nullptr);
    loca_c.msg_tit = "Rangeguard";
    rg_test::TempDir prog;  // a portable program: downloads go to its Maps folder
    cmndta000.app_path = prog.path().string() + "/";
    flight({{30000.0f, 20000.0f, 500.0f}, {90500.0f, 63500.0f, 500.0f}});
    EXPECT_EQ(map_overlap(rg_test::flight()), 0);
    const auto d = quiet.dialogs();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].find("DIALOG message ok warning | Rangeguard | /flights/task.igc\\nThe track extends beyond the "
                        "map: W, N\\nNo processing possible\\nTerrain download is not configured on this computer."),
              0u)
        << d[0];
    EXPECT_NE(d[0].find("in " + prog.path().string() + "/Maps/\\nor a .DEM in the folder named by LK8000_Map_Path"),
              std::string::npos)
        << d[0];
    EXPECT_NE(d[0].find("Setup > Terrain (IGC)"), std::string::npos) << d[0];
    EXPECT_EQ(d[0].find("download topographic data"), std::string::npos) << d[0];
}

TEST_F(MapOverlapTest, CroppedWindowIsReported) {
    loca00.fcalc = 40.0f;
    loca_c.msg_tit = "Rangeguard";
    flight({{80000.0f, 1000.0f, 1000.0f}});
    ASSERT_EQ(map_overlap(rg_test::flight()), 1);
    // One information box, the path kept on one line.
    EXPECT_EQ(quiet.dialogs(), std::vector<std::string>{
                                   "DIALOG message ok info | Rangeguard | /flights/task.igc\\nPossible clearance "
                                   "tracks go beyond the map: W, S\\nSome LAs could be ignored | -> button 1"});
    EXPECT_EQ(cmndta001.nberr, 0);
    EXPECT_EQ(cmndta001.nbwarn, 0);
}

TEST_F(MapOverlapTest, TerrainGenerationTakesTheWholeTerrain) {
    rguard02.qgentrn = true;
    ASSERT_EQ(map_overlap(rg_test::flight()), 1);
    EXPECT_EQ(trn001.i_00, 1);
    EXPECT_EQ(trn001.j_00, 1);
    EXPECT_EQ(trn001.ni_00, 960);
    EXPECT_EQ(trn001.nj_00, 640);
    EXPECT_EQ(trn001.xmax_r, 960 * 90.0f);
    EXPECT_EQ(trn001.ymax_r, 640 * 90.0f);
    EXPECT_EQ(flagged(), 0);
}

TEST_F(MapOverlapTest, CropNamesTheSides) {
    bool e = false, w = false, s = false, n = false;
    crop(-1.0f, 10.0f, 0.0f, 100.0f, 100.0f, 100.0f, e, w, s, n);
    EXPECT_TRUE(e);
    EXPECT_FALSE(w);
    EXPECT_FALSE(s);
    EXPECT_FALSE(n);
    crop(0.0f, 101.0f, -5.0f, 100.5f, 100.0f, 100.0f, e, w, s, n);
    EXPECT_FALSE(e);
    EXPECT_TRUE(w);
    EXPECT_TRUE(s);
    EXPECT_TRUE(n);
}

}  // namespace

// The window computed apart from the records (on another thread, from the fixes and the inputs in force)
// and then taken writes the records and tells, item for item, what the records' own computation does:
// generated flights, some whose glides reach beyond the map's edges (then warned of once, the count of
// such flights taken here from the glide squares).
TEST_F(MapOverlapTest, AWindowComputedApartIsTakenAsTheRecordsOwn) {
    std::mt19937 gen(20261217);
    std::uniform_real_distribution<float> x_at(5000.0f, 85000.0f), y_at(5000.0f, 58000.0f), z_at(0.0f, 900.0f);
    loca_c.msg_tit = "Rangeguard";
    using Window = rg_test::WorkingWindow;
    auto window_now = rg_test::working_window_in_force;
    auto items = [](const MessageBuffer& b) {
        std::vector<std::string> out;
        for (const ToldItem& t : b.items())
            out.push_back(std::to_string(int(t.kind)) + " " + std::to_string(t.level) + " " + t.text + "|" + t.text2);
        return out;
    };
    const trn001_t blank_t = trn001;
    const trn002_t blank_r = trn002;
    const as0002_t blank_as = as0002;
    int beyond = 0, warned = 0;
    for (int f = 0; f < 60; ++f) {
        SCOPED_TRACE(f);
        loca00.fcalc = f % 3 == 0 ? 40.0f : 20.0f;
        as0003.qshow_unreach_as = f % 4 == 1;
        verdbg00.qdbg_l_0 = f % 5 == 2;
        cmndta001.qfr = f % 2 == 1;
        std::vector<Fix> fixes(std::size_t(1 + f % 7 * 30));
        for (Fix& x : fixes) x = {x_at(gen), y_at(gen), z_at(gen)};
        flight(fixes);
        // Glide squares beyond an edge, counted here.
        bool out = false;
        for (const Fix& x : fixes) {
            const float d = loca00.fcalc * x.z;
            out = out || x.x - d < 0.0f || x.y - d < 0.0f || x.x + d > trn001.x_scn_mx || x.y + d > trn001.y_scn_mx;
        }
        beyond += out ? 1 : 0;

        trn001 = blank_t;
        trn002 = blank_r;
        as0002 = blank_as;
        MessageBuffer own_told;
        {
            const TellInto tell(own_told);
            ASSERT_EQ(map_overlap(rg_test::flight()), 1);
        }
        const Window own = window_now();

        trn001 = blank_t;
        trn002 = blank_r;
        as0002 = blank_as;
        const OverlapInputs in = overlap_inputs(trn001, loca00.fcalc);
        OverlapWindow apart;
        std::thread([&] { apart = overlap_window(rg_test::flight(), in); }).join();
        ASSERT_TRUE(apart.on_terrain);
        ASSERT_TRUE(overlap_window_serves(apart, rg_test::flight(), in));
        MessageBuffer apart_told;
        {
            const TellInto tell(apart_told);
            take_overlap_window(apart, trn001, trn002, as0002);
        }
        EXPECT_TRUE(window_now() == own);
        const std::vector<std::string> told = items(apart_told);
        EXPECT_EQ(told, items(own_told));
        int clearance = 0;
        for (const std::string& t : told)
            clearance += t.find("clearance tracks go beyond") != std::string::npos ||
                         t.find("gements possibles vont au del") != std::string::npos;
        warned += clearance > 0 ? 1 : 0;
    }
    EXPECT_EQ(warned, beyond);
    EXPECT_GT(beyond, 5);
    EXPECT_LT(beyond, 55);
}
