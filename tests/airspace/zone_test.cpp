// The store built from the display arrays and the zone tests on it: winding number, the per-fix test
// (classes, activity, floors and ceilings, derogation classes, times inside, highlight codes) and the
// zones under a map point.
#include <new>
#include <random>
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

    // The time inside each zone the tests count, one per zone of the store.
    std::vector<float> as_dt = std::vector<float>(300, 0.0f);

    // Fills the display arrays with the zones and builds their value as a read does; the store's
    // records made its zones, as the map window's load makes them.
    void build(const std::vector<ZoneSpec>& zones) {
        Airspace built;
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
            copy_as1(built, d.sp, d.sb, d.nbzon, d.zon, d.pp, 0, 0, int32_t(k) + 1, name, z.floor, z.ceiling);
            add_as_name(int32_t(k), name, name);
            lmax = std::max<int32_t>(lmax, int32_t(name.size()));
        }
        copy_to_local(built, d.sp, d.sb, d.nbzon, d.zon, d.pp, 0, 0, npt, int32_t(zones.size()), lmax, trn001.x_scn_mx);
        fill_airspace_records(built);
    }

    // The zones of the store with the classes selected and the zones active as the tests left them.
    static Airspace store_zones() { return airspace_in_force(); }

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
        EXPECT_EQ(check_as_wn(store_zones(), grid_in_force(), c.x, c.y, c.z, false, false, false, k, kFixTime, as_dt),
                  c.clear);
        EXPECT_EQ(k, c.k_typ);
    }
    // Times inside and highlights: zone 0 held the fix four times (three alone, once with zone 1).
    EXPECT_EQ(as_dt[0], 4 * 20.0f);
    EXPECT_EQ(as_dt[1], 20.0f);
    EXPECT_EQ(as_dt[2], 20.0f);
    for (int k = 3; k <= 6; ++k) EXPECT_EQ(as_dt[k], 0.0f) << k;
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
    EXPECT_FALSE(
        check_as_wn(store_zones(), grid_in_force(), 3000, 3000, 1500, false, false, false, k, kFixTime, as_dt));
    EXPECT_EQ(k, -3);
    // qnav: no highlight, time counted all the same: the time this fix stands for.
    quiet.hooks.calls.clear();
    EXPECT_FALSE(check_as_wn(store_zones(), grid_in_force(), 3000, 3000, 1500, false, true, false, k, 7.5f, as_dt));
    EXPECT_EQ(quiet.hooks.count("trig_as"), 0);
    EXPECT_EQ(as_dt[0], 27.5f);
    EXPECT_EQ(as_dt[2], 27.5f);
    // Deselected class and inactive zone.
    set_class_sel(4, 0);
    set_as_act(2, 0);
    EXPECT_FALSE(
        check_as_wn(store_zones(), grid_in_force(), 3000, 3000, 1500, false, false, false, k, kFixTime, as_dt));
    EXPECT_EQ(k, 0);
    set_class_sel(3, 0);
    EXPECT_TRUE(check_as_wn(store_zones(), grid_in_force(), 3000, 3000, 1500, false, false, false, k, kFixTime, as_dt));
    EXPECT_EQ(k, kAsNoZone);
    // With class G deselected a G zone no longer clears the D zone under it.
    set_class_sel(3, 1);
    EXPECT_TRUE(check_as_wn(store_zones(), grid_in_force(), 8500, 8500, 1500, false, false, false, k, kFixTime, as_dt));
    set_class_sel(6, 0);
    EXPECT_FALSE(
        check_as_wn(store_zones(), grid_in_force(), 8500, 8500, 1500, false, false, false, k, kFixTime, as_dt));
    EXPECT_EQ(k, 4);
    // Outside the terrain window: clear, k_typ unchanged.
    k = 77;
    EXPECT_TRUE(
        check_as_wn(store_zones(), grid_in_force(), -5000, 3000, 1500, false, false, false, k, kFixTime, as_dt));
    EXPECT_EQ(k, 77);
    EXPECT_TRUE(
        check_as_wn(store_zones(), grid_in_force(), 3000, 17990, 1500, false, false, false, k, kFixTime, as_dt));
    EXPECT_EQ(k, 77);
    // No elevation grid loaded: no fix can be placed, none is held.
    altitude.zp.deallocate();
    k = 77;
    EXPECT_TRUE(check_as_wn(store_zones(), grid_in_force(), 8500, 8500, 1500, false, false, false, k, kFixTime, as_dt));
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
    EXPECT_TRUE(check_as_wn(store_zones(), grid_in_force(), 2000, 5000, 1500, false, false, false, k, kFixTime, as_dt));
    EXPECT_FALSE(
        check_as_wn(store_zones(), grid_in_force(), 5000, 5000, 1500, false, false, false, k, kFixTime, as_dt));
}

TEST_F(ZoneTest, EmptyStoreIsClear) {
    int32_t k = 5;
    EXPECT_TRUE(check_as_wn(store_zones(), grid_in_force(), 3000, 3000, 1500, false, false, false, k, kFixTime, as_dt));
    EXPECT_EQ(k, kAsNoZone);
    EXPECT_TRUE(in_as_2d(store_zones(), 18000.0f, 3000, 3000).empty());
}

TEST_F(ZoneTest, ZonesUnderTheCursorIgnoreClassesActivityAndLimits) {
    build({{3, square(2000, 2000, 6000, 6000), "FL100", "FL120"},
           {4, square(4000, 4000, 8000, 8000), "SFC", "FL100"},
           {3, square(10000, 10000, 12000, 12000), "SFC", "FL100"}});
    set_class_sel(3, 0);
    set_as_act(1, 0);
    // Map x = 18000 - landscape x.
    EXPECT_EQ(in_as_2d(store_zones(), 18000.0f, 18000.0f - 5000.0f, 5000.0f), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(in_as_2d(store_zones(), 18000.0f, 18000.0f - 9000.0f, 9000.0f).empty());
}

// Generated zones (squares and right triangles of every class, floors and ceilings above the sea or
// above the ground, some zones inactive, one class not selected) and generated fixes, through the zone
// test of a value made by hand (no record holds a zone), against a count of the zones holding each fix
// written here: a fix is in a zone of a selected class that is active when it lies within its outline
// and between its floor and ceiling, both included; it is clear when no zone holds it or a zone of
// class G or GSEC does; else the one zone's index, or minus the count of zones, and each zone holding
// it counts the fix's time.
TEST_F(ZoneTest, GeneratedZonesAgainstACountOfTheirOwn) {
    struct Gen {
        int32_t cls;
        bool triangle, active;
        float x0, y0, w, h;    // corner and sides (a triangle's right angle at the corner)
        float floor, ceiling;  // as stored: below 0, minus the height above the ground
    };
    constexpr float kGround = 500.0f;   // the fixture's flat ground
    constexpr int32_t kUnselected = 4;  // class E
    std::mt19937 rng(20261216);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Gen> gen;
    std::vector<as_frame::ZoneOutline> outlines;
    for (int i = 0; i < 120; ++i) {
        Gen g{};
        g.cls = pick(0, 19);
        g.triangle = pick(0, 1) == 1;
        g.active = pick(0, 6) != 0;
        // Sides of an even and an odd number of metres: no fix (at half metres) lies on an edge.
        g.w = float(2 * pick(150, 1400));
        g.h = float(2 * pick(150, 1399) + 1);
        g.x0 = float(pick(500, 9000));
        g.y0 = float(pick(500, 9000));
        const bool floor_agl = pick(0, 2) == 0, ceiling_agl = pick(0, 2) == 0;
        const int floor_h = pick(0, 2500);
        g.floor = floor_agl ? -float(floor_h) : float(floor_h);
        const float floor_msl = floor_agl ? kGround + float(floor_h) : float(floor_h);
        const int above = pick(100, 3000);
        g.ceiling = ceiling_agl ? -(floor_msl + float(above) - kGround) : floor_msl + float(above);
        if (ceiling_agl && g.ceiling >= 0.0f) g.ceiling = floor_msl + float(above);  // no height above the ground
        gen.push_back(g);
        as_frame::ZoneOutline z;
        z.cls = g.cls;
        z.active = g.active;
        z.floor = g.floor;
        z.ceiling = g.ceiling;
        z.name = "G" + std::to_string(i);
        if (g.triangle) z.pts = {{g.x0, g.y0}, {g.x0 + g.w, g.y0}, {g.x0, g.y0 + g.h}, {g.x0, g.y0}};
        else z.pts = {{g.x0, g.y0}, {g.x0 + g.w, g.y0}, {g.x0 + g.w, g.y0 + g.h}, {g.x0, g.y0 + g.h}, {g.x0, g.y0}};
        outlines.push_back(std::move(z));
    }
    std::vector<int32_t> selected;
    for (int32_t c = 0; c <= 13; ++c)
        if (c != kUnselected) selected.push_back(c);
    const Airspace zones = as_frame::value_of(outlines, selected);
    const TerrainGrid ground = grid_in_force();

    std::vector<float> expected_time(gen.size(), 0.0f), time(gen.size(), 0.0f);
    int inside = 0, cleared = 0, stacked = 0;
    for (int f = 0; f < 600; ++f) {
        const float x = float(pick(600, 11000)) + 0.5f, y = float(pick(600, 11000)) + 0.5f;
        const float z = float(pick(0, 4500)) + 0.25f, dt = float(pick(1, 30));
        std::vector<int32_t> held;
        bool clear_class = false;
        for (std::size_t k = 0; k < gen.size(); ++k) {
            const Gen& g = gen[k];
            const bool selected_class = g.cls <= 13 && g.cls != kUnselected;
            if (!selected_class || !g.active) continue;
            const float dx = x - g.x0, dy = y - g.y0;
            const bool within = g.triangle ? dx >= 0 && dy >= 0 && dx * g.h + dy * g.w <= g.w * g.h
                                           : dx >= 0 && dy >= 0 && dx <= g.w && dy <= g.h;
            const float floor = g.floor < 0 ? kGround - g.floor : g.floor;
            const float ceiling = g.ceiling < 0 ? kGround - g.ceiling : g.ceiling;
            if (!within || z < floor || z > ceiling) continue;
            held.push_back(int32_t(k));
            clear_class = clear_class || g.cls == 6 || g.cls == 10;
        }
        const bool clear = held.empty() || clear_class;
        int32_t want = kAsNoZone;
        if (!clear) {
            want = held.size() == 1 ? held[0] : -int32_t(held.size());
            for (const int32_t k : held) expected_time[std::size_t(k)] += dt;
            ++inside;
            stacked += held.size() > 1;
        } else if (!held.empty()) {
            ++cleared;
        }
        int32_t k_typ = 12345;
        ASSERT_EQ(check_as_wn(zones, ground, x, y, z, false, false, false, k_typ, dt, time), clear)
            << "fix " << f << " at " << x << " " << y << " " << z;
        EXPECT_EQ(k_typ, want) << "fix " << f;
    }
    for (std::size_t k = 0; k < gen.size(); ++k) EXPECT_EQ(time[k], expected_time[k]) << "zone " << k;
    // The generator met each case: fixes inside one zone, inside several, cleared by G or GSEC.
    EXPECT_GT(inside, 20) << inside << " " << stacked << " " << cleared;
    EXPECT_GT(stacked, 3) << inside << " " << stacked << " " << cleared;
    EXPECT_GT(cleared, 3) << inside << " " << stacked << " " << cleared;
    // No record holds a zone: the value alone was tested.
    EXPECT_EQ(as0001.nb_zon, 0);
    EXPECT_FALSE(airspace_mod.as_nb.allocated());
}

TEST_F(ZoneTest, MoreThan256ZonesHoldingOneFix) {
    std::vector<ZoneSpec> zones(300, ZoneSpec{3, square(2000, 2000, 6000, 6000), "SFC", "FL100"});
    build(zones);
    int32_t k = 0;
    EXPECT_FALSE(
        check_as_wn(store_zones(), grid_in_force(), 3000, 3000, 1500, false, false, false, k, kFixTime, as_dt));
    EXPECT_EQ(k, -300);
    EXPECT_EQ(as_dt[299], 20.0f);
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
    Airspace read;
    EXPECT_THROW(copy_to_local(read, d.sp, d.sb, nbzon, d.zon, d.pp, 0, 0, 0, -5, 10, 0.0f), std::bad_alloc);
    EXPECT_EQ(nbzon, 0);
    EXPECT_EQ(read.nb_zon, 0);
    EXPECT_FALSE(read.as_nb.allocated());
    const std::string log = quiet.log_text();
    EXPECT_NE(log.find("Allocate AS_NB failed"), std::string::npos) << log;
    EXPECT_NE(log.find("Allocate AS_NM failed"), std::string::npos);
    EXPECT_EQ(log.find("Allocate AS_PP failed"), std::string::npos);
    EXPECT_NE(log.find("Memory allocation error - see logfile"), std::string::npos);
}

}  // namespace
