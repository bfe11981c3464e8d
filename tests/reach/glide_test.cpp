// Straight glide, missing height, move off a slope and the route point list, over in-memory terrains.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/glide_terrain.hpp"
#include "reach/ligne_crb_talweg.hpp"
#include "reach/topogr.hpp"
#include "shared/shared_state.hpp"

using namespace rg_fixture;

namespace {

class Glide : public ::testing::Test {
protected:
    void SetUp() override { reset_shared_state(); }
    void TearDown() override { reset_shared_state(); }
};

// A thin wall one node wide across the x axis at x = xw (its influence reaches 90 m each side).
GlideTerrain wall_at(float xw, float h = 5000.0f) {
    GlideTerrain t = flat_plane(0.0f, 201);
    t.z = [xw, h](float x, float) { return std::fabs(x - xw) < 1.0f ? h : 0.0f; };
    return t;
}

struct GlideResult {
    bool ok;
    float x, y, z, zg, dhg;
};

GlideResult glide(float x0, float y0, float z0, float xt, float yt, bool qupd = true) {
    GlideResult r{};
    r.x = x0;
    r.y = y0;
    r.z = z0;
    r.ok = ligne_droite(glide_params_in_force(), qupd, r.x, r.y, r.z, xt, yt, grid_in_force(), r.zg, r.dhg);
    return r;
}

}  // namespace

// The points a glide tests are found with a one-node wall: a wall at a tested point blocks the glide
// exactly there, a wall between two tested points (more than 90 m from both) is not seen.
TEST_F(Glide, StepSequenceOverFlatGround) {
    const float x0 = 45.0f + 10 * 90.0f;
    struct Case {
        float start_alt;             // clearance band: >= 3 sfty_g, 2..3 sfty_g, < 2 sfty_g
        std::vector<float> tested;   // distances from the start of the first tested points
        float unseen;                // a wall here is stepped over
    };
    // Steps 90, 180, 270, 360, 450, 540, 540 above 450 m; 90 then 180 between 300 and 450 m;
    // 90 below 300 m (the clearance drops by 1/40 of the distance flown).
    const Case cases[] = {
        {3000.0f, {90, 270, 540, 900, 1350, 1890, 2430}, 1620.0f},
        {420.0f, {90, 270, 450, 630}, 360.0f},
        {290.0f, {90, 180, 270, 360, 450}, -1.0f},
    };
    for (const Case& c : cases) {
        for (float dist : c.tested) {
            install_terrain(wall_at(x0 + dist));
            const GlideResult r = glide(x0, 4500.0f, c.start_alt, x0 + 5000.0f, 4500.0f);
            EXPECT_FALSE(r.ok);
            EXPECT_NEAR(r.x - x0, dist, 0.01f) << "start " << c.start_alt;
            EXPECT_NEAR(r.z, c.start_alt - dist / 40.0f, 0.01f);
            EXPECT_FLOAT_EQ(r.zg, 5000.0f);
        }
        if (c.unseen > 0.0f) {
            install_terrain(wall_at(x0 + c.unseen));
            EXPECT_TRUE(glide(x0, 4500.0f, c.start_alt, x0 + 5000.0f, 4500.0f).ok) << "start " << c.start_alt;
        }
    }
}

// A step never passes the target: a wall just beyond it is no part of the line.
TEST_F(Glide, TerrainBeyondTheTargetDoesNotBlock) {
    const float x0 = 45.0f + 10 * 90.0f;
    install_terrain(wall_at(x0 + 1350.0f));
    // The step after 900 m would be 450 m and land on the wall; the target at 1300 m ends it.
    const GlideResult r = glide(x0, 4500.0f, 3000.0f, x0 + 1300.0f, 4500.0f);
    EXPECT_TRUE(r.ok);
    EXPECT_NEAR(r.z, 3000.0f - 1300.0f / 40.0f, 0.01f);
}

// The wind changes the height lost, not the steps.
TEST_F(Glide, StepSequenceWithWindKeepsTheStepsAndLosesMore) {
    const float x0 = 45.0f + 10 * 90.0f;
    install_terrain(wall_at(x0 + 1350.0f));
    // Flying along +x, which points west: a wind from the west (270) blows straight against it.
    set_wind(270.0f, 36.0f);
    const GlideResult r = glide(x0, 4500.0f, 3000.0f, x0 + 5000.0f, 4500.0f);
    EXPECT_FALSE(r.ok);
    EXPECT_NEAR(r.x - x0, 1350.0f, 0.01f);
    const float f = 25.0f / (25.0f - 10.0f);
    EXPECT_NEAR(r.z, 3000.0f - 1350.0f / 40.0f * f, 0.01f);
}

// Hand check: flat ground at 0 m, 1 000 m high, 20 km at glide ratio 40 costs 500 m.
TEST_F(Glide, HandCheckTwentyKilometresAtFortyWithAndWithoutWind) {
    install_terrain(flat_plane(0.0f, 301));
    const float x = 13545.0f, y0 = 2000.0f, y1 = 22000.0f;
    GlideResult calm = glide(x, y0, 1000.0f, x, y1);
    ASSERT_TRUE(calm.ok);
    EXPECT_NEAR(calm.z, 1000.0f - 20000.0f / 40.0f, 0.05f);  // 500 m
    EXPECT_NEAR(calm.dhg, 500.0f, 0.05f);
    EXPECT_FLOAT_EQ(calm.x, x);
    EXPECT_FLOAT_EQ(calm.y, y1);

    // 36 km/h = 10 m/s from the north, flying north at 25 m/s: ground speed 15 m/s, factor 25/15.
    set_wind(0.0f, 36.0f);
    GlideResult head = glide(x, y0, 1000.0f, x, y1);
    ASSERT_TRUE(head.ok);
    EXPECT_NEAR(head.z, 1000.0f - 500.0f * 25.0f / 15.0f, 0.05f);  // 166.7 m

    // The same wind from the south: ground speed 35 m/s.
    set_wind(180.0f, 36.0f);
    GlideResult tail = glide(x, y0, 1000.0f, x, y1);
    ASSERT_TRUE(tail.ok);
    EXPECT_NEAR(tail.z, 1000.0f - 500.0f * 25.0f / 35.0f, 0.05f);  // 642.9 m

    // A headwind that leaves less than the 150 m margin over the field: blocked before it.
    set_wind(0.0f, 50.4f);  // 14 m/s: factor 25/11, 1136 m needed
    GlideResult low = glide(x, y0, 1000.0f, x, y1);
    EXPECT_FALSE(low.ok);
    EXPECT_LT(low.y, y1);
    EXPECT_LE(low.dhg, 150.0f);
}

// With sfty_g above sfty_h the margin shrinks to a tenth of the distance left within
// 10 x (sfty_g - sfty_h) of the target.
TEST_F(Glide, NearTargetMargin) {
    install_terrain(flat_plane(0.0f, 201));
    loca00.sfty_g = 300.0f;
    loca00.sfty_h = 100.0f;
    const float x = 4545.0f, y = 4545.0f;
    // 1500 m out the margin is 150 m: 160 m of clearance go; the arrival margin at the target is 0.
    EXPECT_TRUE(glide(x, y, 160.0f, x + 1500.0f, y).ok);
    GlideResult under = glide(x, y, 140.0f, x + 1500.0f, y);
    EXPECT_FALSE(under.ok);
    EXPECT_FLOAT_EQ(under.x, x);  // blocked at the start
    // 2500 m out the full 300 m apply.
    EXPECT_FALSE(glide(x, y, 290.0f, x + 2500.0f, y).ok);
    // Arriving 5 m above the target: the margin there is 0 (and 6 m at the start, 60 m out).
    GlideResult skim = glide(x, y, 5.0f + 60.0f / 40.0f, x + 60.0f, y);
    EXPECT_TRUE(skim.ok);
    EXPECT_NEAR(skim.dhg, 5.0f, 0.01f);
    // With the start-up values (150, 300) there is no exception: 149 m never goes.
    loca00.sfty_g = 150.0f;
    loca00.sfty_h = 300.0f;
    EXPECT_FALSE(glide(x, y, 149.0f + 500.0f / 40.0f, x + 500.0f, y).ok);
}

TEST_F(Glide, StartEqualToTargetAndShortLines) {
    install_terrain(flat_plane(100.0f, 201));
    set_wind(90.0f, 80.0f);  // the wind plays no part without a direction
    GlideResult same = glide(4545.0f, 4545.0f, 1000.0f, 4545.0f, 4545.0f);
    EXPECT_TRUE(same.ok);
    EXPECT_FLOAT_EQ(same.z, 1000.0f);
    EXPECT_FLOAT_EQ(same.dhg, 900.0f);
    // Under 108 m the target is the only point after the start.
    set_wind(0.0f, 0.0f);
    GlideResult near = glide(4545.0f, 4545.0f, 1000.0f, 4545.0f + 100.0f, 4545.0f);
    EXPECT_TRUE(near.ok);
    EXPECT_NEAR(near.z, 1000.0f - 100.0f / 40.0f, 1e-3f);
}

TEST_F(Glide, StartTooLowOrOutsideTheWindow) {
    install_terrain(flat_plane(0.0f, 201));
    GlideResult low = glide(4545.0f, 4545.0f, 150.0f, 9000.0f, 4545.0f);
    EXPECT_FALSE(low.ok);
    EXPECT_FLOAT_EQ(low.x, 4545.0f);
    EXPECT_FLOAT_EQ(low.z, 150.0f);
    EXPECT_FLOAT_EQ(low.dhg, 150.0f);

    // Outside: false, zg the sentinel, the start untouched even with qupd.
    GlideResult out = glide(-500.0f, 4545.0f, 3000.0f, 9000.0f, 4545.0f);
    EXPECT_FALSE(out.ok);
    EXPECT_FLOAT_EQ(out.zg, -999999.0f);
    EXPECT_FLOAT_EQ(out.x, -500.0f);
    EXPECT_FLOAT_EQ(out.z, 3000.0f);

    // The interpolation area's edges: the first node is inside, the last node already outside.
    const WindowEdges e = window_edges();
    EXPECT_TRUE(glide(e.x_first, 4545.0f, 3000.0f, e.x_first + 500.0f, 4545.0f).ok);
    EXPECT_FALSE(glide(e.x_end - 600.0f, 4545.0f, 3000.0f, e.x_end, 4545.0f).ok);
    EXPECT_TRUE(glide(e.x_end - 600.0f, 4545.0f, 3000.0f, e.x_end - 1.0f, 4545.0f).ok);
    // A target beyond the window's edge: blocked where the glide leaves the window, never reached.
    const float edge = trn001.xmax_r;
    GlideResult leaves = glide(edge - 3000.0f, 4545.0f, 3000.0f, edge + 3000.0f, 4545.0f);
    EXPECT_FALSE(leaves.ok);
    EXPECT_FLOAT_EQ(leaves.zg, -999999.0f);
}

TEST_F(Glide, MissingHeightBracketsTheArrivalMargin) {
    install_terrain(flat_plane(0.0f, 301));
    const float x = 13545.0f, y0 = 2000.0f, y1 = 22000.0f;
    // 20 km at 40 cost 500 m; arriving with 300..330 m needs a start at 800..830 m.
    const float miss = get_miss_hei(glide_params_in_force(), x, y0, 200.0f, x, y1, 900.0f, grid_in_force());
    EXPECT_GE(200.0f + miss - 500.0f, 300.0f - 0.5f);
    EXPECT_LE(200.0f + miss - 500.0f, 330.0f + 0.5f);
    // Reachable with a large margin: the bracket closes on the start altitude.
    const float none = get_miss_hei(glide_params_in_force(), x, y0, 2500.0f, x, y1, 900.0f, grid_in_force());
    EXPECT_GE(none, 0.0f);
    EXPECT_LT(none, 10.0f);
    // Never more than the running minimum: more is missing than dhmismin.
    EXPECT_FLOAT_EQ(get_miss_hei(glide_params_in_force(), x, y0, 0.0f, x, y1, 400.0f, grid_in_force()), 400.0f);
    // Behind a wall that no height can clear.
    install_terrain(wall_at(13545.0f + 5 * 90.0f, 20000.0f));
    EXPECT_FLOAT_EQ(
        get_miss_hei(glide_params_in_force(), 4545.0f, 4545.0f, 1000.0f, 20000.0f, 4545.0f, 900.0f, grid_in_force()),
        900.0f);
}

TEST_F(Glide, SlopeMovesDownhillUntilClear) {
    // Rising 0.3 m per m toward +x.
    install_terrain(constant_slope(0.0f, 0.3f, 201));
    float x = 9045.0f, y = 4545.0f, z = 0.3f * 9045.0f + 50.0f;
    const float x0 = x, z0 = z;
    float dhg = 0.0f;
    int32_t nslope = 0;
    slope(glide_params_in_force(), x, y, z, 300.0f, grid_in_force(), dhg, nslope);
    EXPECT_GT(nslope, 0);
    EXPECT_LE(nslope, 21);
    EXPECT_GT(dhg, 300.0f);
    EXPECT_LT(x, x0);             // downhill
    EXPECT_NEAR(y, 4545.0f, 0.01f);
    EXPECT_NEAR(z0 - z, (x0 - x) / 40.0f, 0.05f);  // the glide's loss
    EXPECT_NEAR(dhg, z - 0.3f * x, 0.5f);

    // Already clear: nothing moves.
    float cx = 9045.0f, cy = 4545.0f, cz = 0.3f * 9045.0f + 400.0f;
    slope(glide_params_in_force(), cx, cy, cz, 300.0f, grid_in_force(), dhg, nslope);
    EXPECT_EQ(nslope, 0);
    EXPECT_FLOAT_EQ(cx, 9045.0f);
    EXPECT_FLOAT_EQ(cz, 0.3f * 9045.0f + 400.0f);

    // Outside the window: -999999 and no step.
    float ox = -900.0f, oy = 4545.0f, oz = 10.0f;
    slope(glide_params_in_force(), ox, oy, oz, 300.0f, grid_in_force(), dhg, nslope);
    EXPECT_EQ(nslope, 0);
    EXPECT_FLOAT_EQ(dhg, -999999.0f);

    // Flat ground: one gradient look, no move.
    install_terrain(flat_plane(0.0f, 201));
    float fx = 4545.0f, fy = 4545.0f, fz = 100.0f;
    slope(glide_params_in_force(), fx, fy, fz, 300.0f, grid_in_force(), dhg, nslope);
    EXPECT_EQ(nslope, 1);
    EXPECT_FLOAT_EQ(fx, 4545.0f);
    EXPECT_FLOAT_EQ(dhg, 100.0f);
}

TEST_F(Glide, StorePosShortensAndRaises) {
    install_terrain(flat_plane(0.0f, 201));
    RoutePoints ppp{};
    int32_t n = 0;
    float za = 2000.0f, zb = 2000.0f - 2000.0f / 40.0f;
    ASSERT_TRUE(store_pos(glide_params_in_force(), n, ppp, 4545.0f, 4545.0f, za, grid_in_force()));  // A
    ASSERT_TRUE(store_pos(glide_params_in_force(), n, ppp, 6545.0f, 4545.0f, zb,
                          grid_in_force()));  // B: reachable from A, only A before it
    EXPECT_EQ(n, 2);
    // C reachable straight from A: B is dropped and C's altitude is A's minus the glide A -> C.
    float zc = 100.0f;
    ASSERT_TRUE(store_pos(glide_params_in_force(), n, ppp, 4545.0f, 8545.0f, zc, grid_in_force()));
    EXPECT_EQ(n, 2);
    EXPECT_FLOAT_EQ(ppp(1, 2), 4545.0f);
    EXPECT_FLOAT_EQ(ppp(2, 2), 8545.0f);
    EXPECT_NEAR(zc, 2000.0f - 4000.0f / 40.0f, 0.01f);
    EXPECT_FLOAT_EQ(ppp(3, 2), zc);
    // A point within 5 m of the last one is not stored and keeps its altitude.
    float zd = 123.0f;
    ASSERT_TRUE(store_pos(glide_params_in_force(), n, ppp, 4549.0f, 8540.0f, zd, grid_in_force()));
    EXPECT_EQ(n, 2);
    EXPECT_FLOAT_EQ(zd, 123.0f);
}

TEST_F(Glide, StorePosKeepsPointsBehindAnObstacleAndStopsAtItsCapacity) {
    // A wall between A and C: the glide A -> C fails, so B stays.
    install_terrain(wall_at(4545.0f + 1350.0f, 5000.0f));  // on a point the glide A -> C tests
    RoutePoints ppp{};
    int32_t n = 0;
    float za = 2000.0f, zb = 1900.0f, zc = 1800.0f;
    store_pos(glide_params_in_force(), n, ppp, 4545.0f, 4545.0f, za, grid_in_force());
    store_pos(glide_params_in_force(), n, ppp, 4545.0f, 9000.0f, zb, grid_in_force());
    store_pos(glide_params_in_force(), n, ppp, 9045.0f, 4545.0f, zc, grid_in_force());
    EXPECT_EQ(n, 3);
    EXPECT_FLOAT_EQ(zc, 1800.0f);

    // A full list takes nothing more and writes nothing past it: 71 route points, the last four
    // places being the end marker's.
    install_terrain(wall_at(100000.0f));
    RoutePoints full{};
    int32_t nf = 0;
    for (int k = 0; k < 71; ++k) {
        float z = -10.0f;  // below the ground: no glide between points, none is dropped
        ASSERT_TRUE(
            store_pos(glide_params_in_force(), nf, full, 1000.0f + 10.0f * float(k), 1000.0f, z, grid_in_force()));
    }
    ASSERT_EQ(nf, 71);
    float z = -10.0f;
    EXPECT_FALSE(store_pos(glide_params_in_force(), nf, full, 5000.0f, 5000.0f, z, grid_in_force()));
    EXPECT_EQ(nf, 71);
    EXPECT_FLOAT_EQ(full(1, 71), 1000.0f + 10.0f * 70.0f);
    for (int32_t k = 72; k <= route_capacity; ++k) EXPECT_EQ(full(1, k), 0.0f) << k;
}

TEST_F(Glide, GlideFactorFollowsTheWind) {
    install_terrain(flat_plane(0.0f, 51));
    EXPECT_FLOAT_EQ(glide_factor(glide_params_in_force(), 0, 0, 0, 1000), 1.0f);
    set_wind(0.0f, 36.0f);
    EXPECT_NEAR(glide_factor(glide_params_in_force(), 0, 0, 0, 1000), 25.0f / 15.0f, 1e-5f);  // into the wind
    EXPECT_NEAR(glide_factor(glide_params_in_force(), 0, 1000, 0, 0), 25.0f / 35.0f, 1e-5f);  // with it
    EXPECT_FLOAT_EQ(glide_factor(glide_params_in_force(), 5, 5, 5, 5), 1.0f);                 // no direction
}

// The glide routines take the ratio, the margins and the wind from the GlideParams they are given:
// settings changed after the record was built change nothing, and the record's own values decide.
TEST_F(Glide, GlideRoutinesReadTheirGlideParamsOnly) {
    RidgeSpec spec;
    spec.h = 1500.0f;
    install_terrain(ridge(spec));
    set_wind(90.0f, 30.0f);
    const GlideParams g = glide_params_in_force();
    struct Outcome {
        bool straight, crete, talweg;
        float end_z, miss, slope_z, crete_z, talweg_z;
        int32_t crete_n, talweg_n;
    };
    auto run_all = [&](const GlideParams& gp) {
        Outcome o{};
        const float x0 = 9000.0f, y0 = 13500.0f, z0 = 1400.0f, xt = 19000.0f, yt = 13500.0f;
        float x = x0, y = y0, z = z0, zg = 0, dhg = 0, ddh = 0;
        o.straight = ligne_droite(gp, true, x, y, z, xt, yt, grid_in_force(), zg, dhg);
        o.end_z = z;
        o.miss = get_miss_hei(gp, x0, y0, z0, xt, yt, 5000.0f, grid_in_force());
        float sx = spec.xr - 600.0f, sy = y0, sz = 600.0f;  // 100 m above the slope: moved off it
        int32_t ns = 0;
        slope(gp, sx, sy, sz, gp.sfty_g, grid_in_force(), dhg, ns);
        o.slope_z = sz;
        RoutePoints ppp{};
        int32_t nndd = 1;
        ppp(1, 1) = x, ppp(2, 1) = y, ppp(3, 1) = z;
        bool qblock = false;
        float cx = x, cy = y, cz = z;
        o.crete = ligne_crb_crete(gp, cx, cy, cz, ppp, nndd, xt, yt, 0.0f, grid_in_force(), zg, dhg, ddh, qblock);
        o.crete_z = cz;
        o.crete_n = nndd;
        RoutePoints ppv{};
        int32_t nv = 1;
        ppv(1, 1) = x, ppv(2, 1) = y, ppv(3, 1) = z;
        float vx = x, vy = y, vz = z;
        o.talweg = ligne_crb_talweg(gp, vx, vy, vz, ppv, nv, xt, yt, 0.0f, grid_in_force(), zg, dhg, ddh, qblock);
        o.talweg_z = vz;
        o.talweg_n = nv;
        return o;
    };
    const Outcome a = run_all(g);
    // Other settings in force: the same record gives the same routes.
    loca00.fcalc = 8.0f;
    loca00.sfty_g = 600.0f;
    loca00.sfty_h = 20.0f;
    set_wind(270.0f, 80.0f);
    const Outcome b = run_all(g);
    EXPECT_EQ(a.straight, b.straight);
    EXPECT_EQ(a.crete, b.crete);
    EXPECT_EQ(a.talweg, b.talweg);
    EXPECT_EQ(a.end_z, b.end_z);
    EXPECT_EQ(a.miss, b.miss);
    EXPECT_EQ(a.slope_z, b.slope_z);
    EXPECT_EQ(a.crete_z, b.crete_z);
    EXPECT_EQ(a.talweg_z, b.talweg_z);
    EXPECT_EQ(a.crete_n, b.crete_n);
    EXPECT_EQ(a.talweg_n, b.talweg_n);
    // A record with a flatter glide and a lower margin: the straight glide loses less height.
    GlideParams flatter = g;
    flatter.fcalc = 60.0f;
    flatter.fcalc_inv = 1.0f / 60.0f;
    flatter.qwind = false;
    const Outcome c = run_all(flatter);
    EXPECT_FALSE(a.straight);
    EXPECT_GT(a.miss, 0.0f);
    EXPECT_LT(c.miss, a.miss);
}
