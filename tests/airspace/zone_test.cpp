// The store built from the display arrays and the zone tests on it: winding number, the per-fix test
// (classes, activity, floors and ceilings, derogation classes, times inside, highlight codes) and the
// zones under a map point.
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "airspace/airspace_store.hpp"
#include "airspace/topogr_as.hpp"
#include "airspace/wn_poly.hpp"
#include "tools/generators/airspace_frame.hpp"
#include "shared/shared_state.hpp"
#include "terrain/terrain_test_env.hpp"

namespace {

constexpr float kFixTime = 20.0f;  // the time a tested fix stands for, s

using Pts = std::vector<std::pair<float, float>>;

struct ZoneSpec {
    int32_t cls;
    Pts pts;  // outline, closed by the caller
    const char* floor;
    const char* ceiling;
};

// A square outline from (x0, y0) to (x1, y1), closed.
Pts square(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}; }

class ZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        as_frame::start_up_classes();
        as_frame::flat_ground(200, 200, 500.0f);  // 18 km of terrain, ground at 500 m
        trn001.x_scn_mx = trn001.y_scn_mx = 18000.0f;
        as_frame::window(0.0f, 18000.0f, 0.0f, 18000.0f);
    }

    // Fills the display arrays with the zones and builds the store as a read does.
    void build(const std::vector<ZoneSpec>& zones) {
        int32_t npt = 0, lmax = 0;
        for (std::size_t k = 0; k < zones.size(); ++k) {
            const ZoneSpec& z = zones[k];
            d.zon(0, int32_t(k)) = z.cls;
            d.zon(1, int32_t(k)) = npt;
            for (const auto& [x, y] : z.pts) {
                d.pp(0, npt) = x;
                d.pp(1, npt) = y;
                ++npt;
            }
            d.zon(2, int32_t(k)) = npt - 1;
            const std::string name = "Z" + std::to_string(k);
            copy_as1(d.sp, d.sb, d.nbzon, d.zon, d.pp, 0, 0, int32_t(k) + 1, name, z.floor, z.ceiling);
            add_as_name(int32_t(k), name, name);
            lmax = std::max<int32_t>(lmax, int32_t(name.size()));
        }
        copy_to_local(d.sp, d.sb, d.nbzon, d.zon, d.pp, 0, 0, npt, int32_t(zones.size()), lmax);
    }

    int trig_count(const std::string& call) const {
        int n = 0;
        for (const auto& c : quiet.hooks.calls) n += c == call;
        return n;
    }

    QuietRun quiet;
    as_frame::Display d;
};

TEST(WindingNumber, SquaresLinesAndDegenerateOutlines) {
    const float sq[] = {0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    const float rev[] = {0, 0, 0, 1, 1, 1, 1, 0, 0, 0};
    const float seg[] = {0, 0, 10, 10};
    const struct {
        const float* pol;
        int32_t np;
        float x, y;
        int32_t wn;
    } cases[] = {
        {sq, 5, 0.5f, 0.5f, 1}, {rev, 5, 0.5f, 0.5f, -1}, {sq, 5, 2.0f, 0.5f, 0}, {sq, 5, 0.5f, 1.5f, 0},
        {sq, 0, 0.5f, 0.5f, 0}, {sq, 1, 0.5f, 0.5f, 0},
        // A zone of two points has one edge: a point left of it counts.
        {seg, 2, 4.0f, 5.0f, 1}, {seg, 2, 6.0f, 5.0f, 0},
    };
    for (const auto& c : cases) {
        const float p[2] = {c.x, c.y};
        EXPECT_EQ(wn_poly(p, c.pol, c.np), c.wn) << c.x << " " << c.y << " np " << c.np;
    }
    const float o[2] = {0, 0}, e[2] = {1, 0}, up[2] = {0, 1}, down[2] = {0, -1};
    EXPECT_EQ(isleft(up, o, e), 1.0f);
    EXPECT_EQ(isleft(down, o, e), -1.0f);
    EXPECT_EQ(isleft(e, o, e), 0.0f);
}

TEST_F(ZoneTest, DefaultPens) {
    init_airspace_col(d.sp, d.sb);
    EXPECT_EQ(d.sp(0, 11), 1);
    EXPECT_EQ(d.sp(1, 11), 1);
    for (int c = 14; c < 20; ++c) {
        EXPECT_EQ(d.sp(1, c), 2);
        EXPECT_EQ(d.sp(2, c), 128);
        EXPECT_EQ(d.sp(3, c), 128);
        EXPECT_EQ(d.sp(4, c), 128);
    }
    EXPECT_EQ(d.sp(2, 0), 255);
    for (int c = 0; c < 20; ++c)
        for (int v = 0; v < 3; ++v) EXPECT_EQ(d.sb(v, c), -1);
}

TEST_F(ZoneTest, StoreRowsLimitsAndMapFrame) {
    Pts ten, five, twenty;
    for (int i = 0; i < 10; ++i) ten.push_back({1000.0f + 100.0f * i, 1000.0f});
    for (int i = 0; i < 5; ++i) five.push_back({2000.0f, 2000.0f + 10.0f * i});
    for (int i = 0; i < 20; ++i) twenty.push_back({3000.0f, 3000.0f + i});
    as_frame::window(4000.0f, 18000.0f, 0.0f, 18000.0f);
    build({{3, ten, "1000FT AGL", "300 M"}, {4, five, "SFC", "XYZ"}, {0, twenty, "ABC AGL", "FL95"}});
    EXPECT_EQ(as0001.nb_zon, 3);
    EXPECT_EQ(d.nbzon, 3);
    const auto& nb = airspace_mod.as_nb;
    EXPECT_EQ(nb(0, 0), 3);
    EXPECT_EQ(nb(1, 0), 0);
    EXPECT_EQ(nb(2, 0), 10);
    EXPECT_EQ(nb(1, 1), 10);
    EXPECT_EQ(nb(2, 1), 5);
    EXPECT_EQ(nb(1, 2), 15);
    EXPECT_EQ(nb(2, 2), 20);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(airspace_mod.as_act(k));
        EXPECT_EQ(airspace_mod.as_dt(k), 0.0f);
        EXPECT_EQ(airspace_mod.as_nm(k), "Z" + std::to_string(k));
    }
    // Display x in the map frame, the store keeps landscape metres.
    EXPECT_EQ(d.pp(0, 0), 18000.0f - 1000.0f);
    EXPECT_EQ(airspace_mod.as_pp(0, 0), 1000.0f);
    // Box limited to the window: zone 0 spans x 1000..1900, left of the window at 4000.
    const auto& lim = as0001.as_lim;
    EXPECT_EQ(lim(1, 0), 4000.0f);
    EXPECT_EQ(lim(2, 0), 1900.0f);
    EXPECT_FLOAT_EQ(lim(5, 0), -1000.0f * 0.3048f);
    EXPECT_FLOAT_EQ(lim(6, 0), 300.0f);
    EXPECT_EQ(lim(6, 1), -999999.0f);
    EXPECT_EQ(lim(5, 2), 999999.0f);
}

struct FixCase {
    const char* what;
    float x, y, z;
    bool clear;
    int32_t k_typ;
};

TEST_F(ZoneTest, PerFixTest) {
    // Ground at 500 m. Zone 0 D 2..6 km, 1000..2000 m; zone 1 E overlapping 4..8 km, SFC..3000 m;
    // zone 2 D 10..12 km with a floor 300 m above the ground; zone 3 G 10..12 km in y 14..16, zone 4
    // D under it; zone 5 GSEC over zone 6 D at 14..16 km.
    build({{3, square(2000, 2000, 6000, 6000), "1000 M", "2000 M"},
           {4, square(4000, 4000, 8000, 8000), "SFC", "3000 M"},
           {3, square(10000, 10000, 12000, 12000), "300 M AGL", "5000 M"},
           {6, square(10000, 14000, 12000, 16000), "SFC", "5000 M"},
           {3, square(10000, 14000, 12000, 16000), "SFC", "5000 M"},
           {10, square(14000, 14000, 16000, 16000), "SFC", "5000 M"},
           {3, square(14000, 14000, 16000, 16000), "SFC", "5000 M"}});
    const std::vector<FixCase> cases = {
        {"nowhere", 9000, 3000, 1500, true, kAsNoZone},
        {"inside D", 3000, 3000, 1500, false, 0},
        {"on the floor", 3000, 3000, 1000, false, 0},
        {"on the ceiling", 3000, 3000, 2000, false, 0},
        {"below the floor", 3000, 3000, 999, true, kAsNoZone},
        {"above the ceiling", 3000, 3000, 2001, true, kAsNoZone},
        {"inside D and E", 5000, 5000, 1500, false, -2},
        {"AGL floor: 799 m is below 500 + 300", 11000, 11000, 799, true, kAsNoZone},
        {"AGL floor: 800 m is inside", 11000, 11000, 800, false, 2},
        {"D under G", 11000, 15000, 1500, true, kAsNoZone},
        {"D under GSEC", 15000, 15000, 1500, true, kAsNoZone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t k = 12345;
        EXPECT_EQ(check_as_wn(grid_in_force(), c.x, c.y, c.z, false, false, k, kFixTime), c.clear);
        EXPECT_EQ(k, c.k_typ);
    }
    // Times inside and highlights: zone 0 held the fix four times (three alone, once with zone 1).
    EXPECT_EQ(airspace_mod.as_dt(0), 4 * 20.0f);
    EXPECT_EQ(airspace_mod.as_dt(1), 20.0f);
    EXPECT_EQ(airspace_mod.as_dt(2), 20.0f);
    for (int k = 3; k <= 6; ++k) EXPECT_EQ(airspace_mod.as_dt(k), 0.0f) << k;
    EXPECT_EQ(trig_count("trig_as 0 1"), 4);
    EXPECT_EQ(trig_count("trig_as 1 1"), 1);
    EXPECT_EQ(trig_count("trig_as 4 1"), 0);
    EXPECT_EQ(trig_count("trig_as 6 1"), 0);
}

TEST_F(ZoneTest, ThreeZonesClassesActivityAndWindows) {
    build({{3, square(2000, 2000, 6000, 6000), "SFC", "FL100"},
           {4, square(2000, 2000, 6000, 6000), "SFC", "FL100"},
           {0, square(2000, 2000, 6000, 6000), "SFC", "FL100"},
           {6, square(8000, 8000, 9000, 9000), "SFC", "FL100"},
           {3, square(8000, 8000, 9000, 9000), "SFC", "FL100"}});
    int32_t k = 0;
    EXPECT_FALSE(check_as_wn(grid_in_force(), 3000, 3000, 1500, false, false, k, kFixTime));
    EXPECT_EQ(k, -3);
    // qnav: no highlight, time counted all the same: the time this fix stands for.
    quiet.hooks.calls.clear();
    EXPECT_FALSE(check_as_wn(grid_in_force(), 3000, 3000, 1500, false, true, k, 7.5f));
    EXPECT_EQ(quiet.hooks.count("trig_as"), 0);
    EXPECT_EQ(airspace_mod.as_dt(0), 27.5f);
    EXPECT_EQ(airspace_mod.as_dt(2), 27.5f);
    // Deselected class and inactive zone.
    set_class_sel(4, 0);
    set_as_act(2, 0);
    EXPECT_FALSE(check_as_wn(grid_in_force(), 3000, 3000, 1500, false, false, k, kFixTime));
    EXPECT_EQ(k, 0);
    set_class_sel(3, 0);
    EXPECT_TRUE(check_as_wn(grid_in_force(), 3000, 3000, 1500, false, false, k, kFixTime));
    EXPECT_EQ(k, kAsNoZone);
    // With class G deselected a G zone no longer clears the D zone under it.
    set_class_sel(3, 1);
    EXPECT_TRUE(check_as_wn(grid_in_force(), 8500, 8500, 1500, false, false, k, kFixTime));
    set_class_sel(6, 0);
    EXPECT_FALSE(check_as_wn(grid_in_force(), 8500, 8500, 1500, false, false, k, kFixTime));
    EXPECT_EQ(k, 4);
    // Outside the terrain window: clear, k_typ unchanged.
    k = 77;
    EXPECT_TRUE(check_as_wn(grid_in_force(), -5000, 3000, 1500, false, false, k, kFixTime));
    EXPECT_EQ(k, 77);
    EXPECT_TRUE(check_as_wn(grid_in_force(), 3000, 17990, 1500, false, false, k, kFixTime));
    EXPECT_EQ(k, 77);
    // No elevation grid loaded: no fix can be placed, none is held.
    altitude.zp.deallocate();
    k = 77;
    EXPECT_TRUE(check_as_wn(grid_in_force(), 8500, 8500, 1500, false, false, k, kFixTime));
    EXPECT_EQ(k, 77);
    // Out-of-range indices change nothing.
    set_as_act(99, 0);
    set_class_sel(-1, 0);
    set_class_sel(20, 0);
}

TEST_F(ZoneTest, OutlineOutsideTheAirspaceWindowHoldsNoFix) {
    as_frame::window(4000.0f, 18000.0f, 0.0f, 18000.0f);
    build({{3, square(1000, 1000, 9000, 9000), "SFC", "FL100"}});
    int32_t k = 0;
    EXPECT_TRUE(check_as_wn(grid_in_force(), 2000, 5000, 1500, false, false, k, kFixTime));
    EXPECT_FALSE(check_as_wn(grid_in_force(), 5000, 5000, 1500, false, false, k, kFixTime));
}

TEST_F(ZoneTest, EmptyStoreIsClear) {
    int32_t k = 5;
    EXPECT_TRUE(check_as_wn(grid_in_force(), 3000, 3000, 1500, false, false, k, kFixTime));
    EXPECT_EQ(k, kAsNoZone);
    in_as_2d(3000, 3000);
    EXPECT_EQ(quiet.hooks.count("trig_as"), 0);
}

TEST_F(ZoneTest, ZonesUnderTheCursorIgnoreClassesActivityAndLimits) {
    build({{3, square(2000, 2000, 6000, 6000), "FL100", "FL120"},
           {4, square(4000, 4000, 8000, 8000), "SFC", "FL100"},
           {3, square(10000, 10000, 12000, 12000), "SFC", "FL100"}});
    set_class_sel(3, 0);
    set_as_act(1, 0);
    quiet.hooks.calls.clear();
    // Map x = 18000 - landscape x.
    in_as_2d(18000.0f - 5000.0f, 5000.0f);
    EXPECT_EQ(quiet.hooks.calls, (std::vector<std::string>{"trig_as 0 100", "trig_as 1 100"}));
    quiet.hooks.calls.clear();
    in_as_2d(18000.0f - 9000.0f, 9000.0f);
    EXPECT_TRUE(quiet.hooks.calls.empty());
}

TEST_F(ZoneTest, MoreThan256ZonesHoldingOneFix) {
    std::vector<ZoneSpec> zones(300, ZoneSpec{3, square(2000, 2000, 6000, 6000), "SFC", "FL100"});
    build(zones);
    int32_t k = 0;
    EXPECT_FALSE(check_as_wn(grid_in_force(), 3000, 3000, 1500, false, false, k, kFixTime));
    EXPECT_EQ(k, -300);
    EXPECT_EQ(airspace_mod.as_dt(299), 20.0f);
}

}  // namespace

namespace {

// A store that cannot be built (here: array sizes that cannot be had) is the memory running out: the
// error message, one log line per array that failed, an empty store, and std::bad_alloc for the run to
// end with the memory's status (the program does not end here).
TEST(AirspaceStore, FailedAllocationIsTheMemoryRunningOut) {
    reset_shared_state();
    QuietRun quiet;
    as_frame::Display d;
    verdbg00.qdis_wrn = true;
    int32_t nbzon = 7;
    EXPECT_THROW(copy_to_local(d.sp, d.sb, nbzon, d.zon, d.pp, 0, 0, 0, -5, 10), std::bad_alloc);
    EXPECT_EQ(nbzon, 0);
    EXPECT_EQ(as0001.nb_zon, 0);
    EXPECT_FALSE(airspace_mod.as_nb.allocated());
    const std::string log = quiet.log_text();
    EXPECT_NE(log.find("Allocate AS_NB failed"), std::string::npos) << log;
    EXPECT_NE(log.find("Allocate AS_NM failed"), std::string::npos);
    EXPECT_EQ(log.find("Allocate AS_PP failed"), std::string::npos);
    EXPECT_NE(log.find("Memory allocation error - see logfile"), std::string::npos);
}

}  // namespace
