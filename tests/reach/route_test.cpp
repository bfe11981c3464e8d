// Ridge detour and valley route over in-memory terrains, started the way the check starts them: the
// route holds the glider's position, the straight glide toward the field stopped at a blocking point,
// which is appended.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "fixtures/glide_terrain.hpp"
#include "reach/ligne_crb_talweg.hpp"
#include "reach/topogr.hpp"
#include "shared/shared_state.hpp"
#include "terrain/topogr.hpp"

using namespace rg_fixture;

namespace {

class Route : public ::testing::Test {
protected:
    void SetUp() override { reset_shared_state(); }
    void TearDown() override { reset_shared_state(); }
};

struct RouteRun {
    bool ok = false;
    bool blocked_straight = false;
    bool qblock = false;
    float x = 0, y = 0, z = 0, zg = 0, dhg = 0, ddh = 0;
    RoutePoints ppp{};
    int32_t n = 0;
};

enum class Kind { ridge, valley };

RouteRun run_route(Kind kind, float x0, float y0, float z0, float xt, float yt) {
    RouteRun r;
    r.x = x0;
    r.y = y0;
    r.z = z0;
    float zs = z0;
    store_pos(glide_params_in_force(), r.n, r.ppp, x0, y0, zs, grid_in_force());
    if (ligne_droite(glide_params_in_force(), true, r.x, r.y, r.z, xt, yt, grid_in_force(), r.zg, r.dhg)) return r;
    r.blocked_straight = true;
    float zb = r.z;
    store_pos(glide_params_in_force(), r.n, r.ppp, r.x, r.y, zb, grid_in_force());
    const float zt = z_ground_p(xt, yt, grid_in_force());
    if (kind == Kind::ridge) {
        r.ok = ligne_crb_crete(glide_params_in_force(), r.x, r.y, r.z, r.ppp, r.n, xt, yt, zt, grid_in_force(), r.zg,
                               r.dhg, r.ddh, r.qblock);
    } else {
        r.ok = ligne_crb_talweg(glide_params_in_force(), r.x, r.y, r.z, r.ppp, r.n, xt, yt, zt, grid_in_force(), r.zg,
                                r.dhg, r.ddh, r.qblock);
    }
    return r;
}

// Every route point clears the terrain, and the altitudes fall along the route.
void expect_sound_route(const RouteRun& r) {
    for (int32_t k = 1; k <= r.n; ++k) {
        const float zt = z_ground_p(r.ppp(1, k), r.ppp(2, k), grid_in_force());
        EXPECT_GT(r.ppp(3, k), zt) << "point " << k;
        if (k > 1) {
            EXPECT_LE(r.ppp(3, k), r.ppp(3, k - 1)) << "point " << k;
        }
    }
}

float min_y(const RouteRun& r) {
    float m = 1e9f;
    for (int32_t k = 1; k <= r.n; ++k) m = std::min(m, r.ppp(2, k));
    return m;
}
float max_y(const RouteRun& r) {
    float m = -1e9f;
    for (int32_t k = 1; k <= r.n; ++k) m = std::max(m, r.ppp(2, k));
    return m;
}

}  // namespace

// A ridge across the line to the field, the field beyond one of its ends: the detour follows the
// ridge's flank toward the field's side and round that end.
TEST_F(Route, RidgeDetourLeftAndRight) {
    const float xs = 4545.0f, xt = 22545.0f, ys = 13545.0f;
    struct Case {
        float y_lo, y_hi, yt;
        bool south;
    };
    // The straight line crosses the crest at y = 9795 (first case) and 17295 (second).
    const Case cases[] = {{9000.0f, 40000.0f, 6045.0f, true}, {-20000.0f, 18000.0f, 21045.0f, false}};
    for (const Case& c : cases) {
        RidgeSpec spec;
        spec.xr = 13545.0f;
        spec.y_lo = c.y_lo;
        spec.y_hi = c.y_hi;
        spec.h = 4000.0f;
        install_terrain(ridge(spec));
        const RouteRun r = run_route(Kind::ridge, xs, ys, 2500.0f, xt, c.yt);
        ASSERT_TRUE(r.blocked_straight);
        EXPECT_TRUE(r.ok) << "south " << c.south;
        EXPECT_FALSE(r.qblock);
        ASSERT_GE(r.n, 3);
        EXPECT_FLOAT_EQ(r.ppp(1, r.n), xt);
        EXPECT_FLOAT_EQ(r.ppp(2, r.n), c.yt);
        EXPECT_GT(r.dhg, 0.0f);
        if (c.south)
            EXPECT_LT(min_y(r), c.y_lo);
        else
            EXPECT_GT(max_y(r), c.y_hi);
        expect_sound_route(r);
        // The arrival altitude is what the legs of the route cost from the start.
        float len = 0.0f;
        for (int32_t k = 2; k <= r.n; ++k)
            len += std::hypot(r.ppp(1, k) - r.ppp(1, k - 1), r.ppp(2, k) - r.ppp(2, k - 1));
        EXPECT_NEAR(r.ppp(3, r.n), 2500.0f - len / 40.0f, 0.5f);
    }
}

// Too low to reach the field even over flat ground: the detour ends at once, and fails.
TEST_F(Route, RidgeDetourOutOfReachOverFlatGround) {
    RidgeSpec spec;
    spec.xr = 13545.0f;
    spec.h = 4000.0f;
    install_terrain(ridge(spec));
    const RouteRun r = run_route(Kind::ridge, 4545.0f, 13545.0f, 400.0f, 22545.0f, 13545.0f);
    ASSERT_TRUE(r.blocked_straight);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.qblock);
    EXPECT_LT(r.ddh, 0.0f);
}

// A wall across the whole window: the contour follower runs along it toward the field's side and
// gives up; with a gap on that side it finds the way through.
TEST_F(Route, RidgeWithAndWithoutGap) {
    RidgeSpec spec;
    spec.xr = 13545.0f;
    spec.y_lo = -10000.0f;
    spec.y_hi = 40000.0f;
    spec.h = 4000.0f;
    const float xs = 4545.0f, ys = 13545.0f, xt = 22545.0f, yt = 20545.0f;  // crossing at y = 17045
    install_terrain(ridge(spec));
    const RouteRun closed = run_route(Kind::ridge, xs, ys, 2500.0f, xt, yt);
    ASSERT_TRUE(closed.blocked_straight);
    EXPECT_FALSE(closed.ok);
    // North to the field's foot on the wall, back once, then south along the wall until the contour
    // samples (450 m across) leave the terrain window: the route fails there, without swinging about
    // the foot until the iterations run out.
    EXPECT_FALSE(closed.qblock);
    EXPECT_LT(closed.y, window_edges().y_first + 450.0f);
    EXPECT_LE(closed.n, route_points_max);

    spec.gap_y = 18750.0f;
    spec.gap_width = 1500.0f;
    install_terrain(ridge(spec));
    const RouteRun open = run_route(Kind::ridge, xs, ys, 2500.0f, xt, yt);
    ASSERT_TRUE(open.blocked_straight);
    EXPECT_TRUE(open.ok);
    EXPECT_FALSE(open.qblock);
    EXPECT_FLOAT_EQ(open.ppp(1, open.n), xt);
    EXPECT_FLOAT_EQ(open.ppp(2, open.n), yt);
    expect_sound_route(open);
}

// Down a valley whose walls hide the field until its mouth.
TEST_F(Route, ValleyRouteFollowsTheFloorToTheMouth) {
    const float xv = 13545.0f;
    install_terrain(valley(xv, 1500.0f, 0.05f, 0.6f, 18000.0f));
    const float xt = xv + 9000.0f, yt = 22000.0f;
    // On the floor at y = 3045 (floor 1347.75 m), 400 m above it.
    const RouteRun r = run_route(Kind::valley, xv, 3045.0f, 1500.0f - 0.05f * 3045.0f + 400.0f, xt, yt);
    ASSERT_TRUE(r.blocked_straight);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.qblock);
    EXPECT_FLOAT_EQ(r.ppp(1, r.n), xt);
    EXPECT_FLOAT_EQ(r.ppp(2, r.n), yt);
    expect_sound_route(r);
    // Every point but the last lies on the valley's floor (on its axis).
    for (int32_t k = 3; k < r.n; ++k) EXPECT_NEAR(r.ppp(1, k), xv, 1.0f) << "point " << k;
    // Points at intervals of more than 250 m.
    for (int32_t k = 4; k < r.n; ++k)
        EXPECT_GT(std::hypot(r.ppp(1, k) - r.ppp(1, k - 1), r.ppp(2, k) - r.ppp(2, k - 1)), 250.0f);
}

TEST_F(Route, ValleyRouteEndsInAClosedBasin) {
    // A crater: floor at 800 m, rim at 1400 m 3 km out, the plain outside at 0.
    install_terrain(closed_basin(13545.0f, 13545.0f, 800.0f, 0.2f, 3000.0f));
    // On the bowl's side, 200 m above it; the field on the plain beyond the rim.
    const RouteRun r = run_route(Kind::valley, 13545.0f + 1800.0f, 13545.0f, 800.0f + 0.2f * 1800.0f + 200.0f,
                                 13545.0f + 10000.0f, 13545.0f);
    ASSERT_TRUE(r.blocked_straight);
    EXPECT_TRUE(r.qblock);
    EXPECT_FALSE(r.ok);
}

// A valley running out of the window: the last node has no interpolated terrain, which never counts
// as clearance.
TEST_F(Route, ValleyRouteAtTheWindowEdgeIsNeverClear) {
    const float xv = 4545.0f;
    install_terrain(valley(xv, 3000.0f, 0.1f, 0.6f, 0.0f, 101));
    const float top = node_y(101);
    const RouteRun r = run_route(Kind::valley, xv, top - 3000.0f, 3000.0f - 0.1f * (top - 3000.0f) + 600.0f, xv,
                                 top + 5000.0f);
    ASSERT_TRUE(r.blocked_straight);
    EXPECT_FALSE(r.ok);
    EXPECT_LT(r.dhg, 10000.0f);
}

TEST_F(Route, MinLocScanOrderAndRadius) {
    GlideTerrain t = flat_plane(100.0f, 9);
    install_terrain(t);
    FArray<float, 2>& zp = altitude.zp;
    int32_t ki = 7, kj = 7;
    // All equal: no node is lower than the centre, (0, 0), whatever comes first in the scan.
    min_loc(1, 5, 5, 9, 9, grid_in_force(), ki, kj);
    EXPECT_EQ(ki, 0);
    EXPECT_EQ(kj, 0);
    // Nor at any radius.
    ki = kj = 7;
    min_loc(3, 5, 5, 9, 9, grid_in_force(), ki, kj);
    EXPECT_EQ(ki, 0);
    EXPECT_EQ(kj, 0);
    // A strictly lower node replaces the centre; an equally low one after it in the scan does not.
    zp(6, 5) = 50.0f;
    zp(4, 6) = 50.0f;
    min_loc(1, 5, 5, 9, 9, grid_in_force(), ki, kj);
    EXPECT_EQ(ki, 1);
    EXPECT_EQ(kj, 0);
    // The centre lowest: (0, 0).
    zp(5, 5) = 10.0f;
    min_loc(1, 5, 5, 9, 9, grid_in_force(), ki, kj);
    EXPECT_EQ(ki, 0);
    EXPECT_EQ(kj, 0);
    // Radius 2 sees a lower node two cells away.
    zp(7, 3) = 5.0f;
    min_loc(2, 5, 5, 9, 9, grid_in_force(), ki, kj);
    EXPECT_EQ(ki, 2);
    EXPECT_EQ(kj, -2);
    // Nodes outside the grid are not counted; a square wholly outside leaves the offsets.
    zp(1, 1) = 1.0f;
    min_loc(1, 1, 1, 9, 9, grid_in_force(), ki, kj);
    EXPECT_EQ(ki, 0);
    EXPECT_EQ(kj, 0);
    ki = 3;
    kj = 3;
    min_loc(1, 20, 20, 9, 9, grid_in_force(), ki, kj);
    EXPECT_EQ(ki, 3);
    EXPECT_EQ(kj, 3);
}

// A node whose neighbours are all higher, with a lower node two cells away: the route jumps two
// nodes at once and pays for the longer step.
TEST_F(Route, ValleyRouteJumpsOverARim) {
    GlideTerrain t = flat_plane(1000.0f, 41);
    install_terrain(t);
    FArray<float, 2>& zp = altitude.zp;
    // A descending channel along j = 20 toward +i, with a one-node rim at i = 12.
    for (int32_t i = 1; i <= 41; ++i) zp(i, 20) = 900.0f - 5.0f * float(i);
    zp(12, 20) = 960.0f;
    zp(12, 19) = zp(12, 21) = 1000.0f;
    // Start on node (10, 20), the field far to +x beyond a wall that closes the channel too.
    // (four nodes thick: the widest search, three nodes, cannot see past it).
    for (int32_t i = 30; i <= 33; ++i)
        for (int32_t j = 1; j <= 41; ++j) zp(i, j) = 5000.0f;
    const float x0 = node_x(10), y0 = node_y(20);
    RoutePoints ppp{};
    int32_t n = 0;
    float z0 = 1000.0f;
    store_pos(glide_params_in_force(), n, ppp, x0, y0, z0, grid_in_force());
    float x = x0, y = y0, z = 1000.0f, zg = 0, dhg = 0, ddh = 0;
    bool qblock = false;
    ligne_crb_talweg(glide_params_in_force(), x, y, z, ppp, n, node_x(40), y0, 0.0f, grid_in_force(), zg, dhg, ddh,
                     qblock);
    // Past the rim along the channel, down to the foot of the wall, which closes it.
    EXPECT_TRUE(qblock);
    EXPECT_FLOAT_EQ(x, node_x(29));
    EXPECT_NEAR(y, y0, 0.01f);
    EXPECT_NEAR(z, 1000.0f - (node_x(29) - x0) / 40.0f, 0.01f);
}

namespace {

// Smallest clearance along the route's legs, sampled every 10 m.
float least_leg_clearance(const RouteRun& r) {
    float least = 1e9f;
    for (int32_t k = 2; k <= r.n; ++k) {
        const float x0 = r.ppp(1, k - 1), y0 = r.ppp(2, k - 1), z0 = r.ppp(3, k - 1);
        const float x1 = r.ppp(1, k), y1 = r.ppp(2, k), z1 = r.ppp(3, k);
        const int steps = std::max(1, int(std::hypot(x1 - x0, y1 - y0) / 10.0f));
        for (int s = 0; s <= steps; ++s) {
            const float f = float(s) / float(steps);
            const float x = x0 + f * (x1 - x0), y = y0 + f * (y1 - y0);
            least = std::min(least, z0 + f * (z1 - z0) - z_ground_p(x, y, grid_in_force()));
        }
    }
    return least;
}

}  // namespace

// A finite ridge with its middle across the way home, worked by hand. Flat ground at 200 m; a
// north-south ridge 5 km east of the field (x = 15000, x growing westward), flat top at 1200 m and
// 500 m wide, flanks 1 km wide, full height for 9000 <= y <= 15000 and its height shrinking to the
// ground over 500 m beyond each end. Field F (20000, 12000): its foot on the ridge, (15000, 12000),
// lies in the middle. Glider G (10000, 13000), 10 km east and 1 km north of it; GR 20, sfty_h 300,
// sfty_g 150. The straight line crosses the crest at y = 12500 about 4775 m out, 239 m lower than
// the start: from 1550 m at 1311 m, less than 1200 + 150, so every start below is blocked.
//
// Two hand routes round the north end bound the arrival (arrival = z0 - length / 20 - 200):
// - best possible: every route crosses the crest line x = 15000, at y = 15000 + t over the taper
//   the crest stands 1000 (1 - t / 500) m above the ground, so it needs z0 - |GC| / 20 > 1350 - 2 t
//   there. The first t that allows it gives the shortest route G-C-F:
//     z0 1550: t =  35, |GC| 5405.8 + |CF| 5846.9 = 11252.7 m, arrival 787.6 m;
//     z0 1200: t = 212, 5463.3 + 5937.8 = 11401.1 m, 429.5 m;
//     z0 1100: t = 262, 5482.6 + 5965.7 = 11448.3 m, 327.1 m.
// - round the ridge's foot (corners (13750, 15500) and (16250, 15500), over flat ground):
//     hypot(3750, 2500) 4506.9 + 2500 + hypot(3750, 3500) 5129.6 = 12136.5 m:
//     arrivals 743.2, 393.2 and 293.2 m.
// Moved 3 km north (full height 12000 .. 18000) the foot of F is the ridge's south end, and the
// routes go round it: best 844.8, 492.7, 391.9 m (t = 28, 204, 254 below y = 12000); round the foot
// (corners at y = 11500: 4038.9 + 2500 + 3783.2 = 10322.1 m) 833.9, 483.9, 383.9 m.
// With 2 km flanks (a gentle 1 in 2) and G (5000, 13000), F (25000, 12000), 20 km apart, from 1550 m:
// a glide toward F from beside the flank now gets several hundred metres before it is stopped, which
// must not make the blocking point the next point (the route would climb the flank and slide back
// until the iterations run out). Best: t = 156, 10229.7 + 10486.1 = 20715.8 m, arrival 314.2; round
// the foot (corners (12750, 15500), (17250, 15500)): 8143.2 + 4500 + 8503.7 = 21146.9 m, 292.7.
TEST_F(Route, RidgeDetourRoundAFiniteRidge) {
    struct Case {
        float shift, flank, gx, fx, z0, foot_route, best_route;
    };
    const Case cases[] = {{0.0f, 1000.0f, 10000.0f, 20000.0f, 1550.0f, 743.2f, 787.6f},
                          {0.0f, 1000.0f, 10000.0f, 20000.0f, 1200.0f, 393.2f, 429.5f},
                          {0.0f, 1000.0f, 10000.0f, 20000.0f, 1100.0f, 293.2f, 327.1f},
                          {3000.0f, 1000.0f, 10000.0f, 20000.0f, 1550.0f, 833.9f, 844.8f},
                          {3000.0f, 1000.0f, 10000.0f, 20000.0f, 1200.0f, 483.9f, 492.7f},
                          {3000.0f, 1000.0f, 10000.0f, 20000.0f, 1100.0f, 383.9f, 391.9f},
                          {0.0f, 2000.0f, 5000.0f, 25000.0f, 1550.0f, 292.7f, 314.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << " flanks " << c.flank << " start " << c.z0);
        FlatTopRidgeSpec spec;
        spec.y_lo += c.shift;
        spec.y_hi += c.shift;
        spec.flank_width = c.flank;
        install_terrain(flat_top_ridge(spec));
        glide_settings(20.0f);
        const RouteRun r = run_route(Kind::ridge, c.gx, 13000.0f, c.z0, c.fx, 12000.0f);
        ASSERT_TRUE(r.blocked_straight);
        EXPECT_TRUE(r.ok);
        EXPECT_FALSE(r.qblock);
        ASSERT_GE(r.n, 3);
        EXPECT_FLOAT_EQ(r.ppp(1, r.n), c.fx);
        EXPECT_FLOAT_EQ(r.ppp(2, r.n), 12000.0f);
        // Between the two hand routes (the glide tests its clearance every 90 m near the ground,
        // which may gain it a metre over the continuous best).
        EXPECT_GE(r.dhg, c.foot_route);
        EXPECT_LE(r.dhg, c.best_route + 1.0f);
        EXPECT_NEAR(r.ppp(3, r.n) - 200.0f, r.dhg, 0.01f);
        // Round the north end in the middle case, round the south end when moved north.
        if (c.shift == 0.0f) EXPECT_GT(max_y(r), spec.y_hi);
        else EXPECT_LT(min_y(r), spec.y_lo);
        expect_sound_route(r);
        EXPECT_GT(least_leg_clearance(r), 140.0f);
    }
}

// The valley route reaches the field only by a glide. A valley along y (floor 1000 m at y = 0,
// falling 1 m per 100 m, sides rising 0.6 m per m) with a one-node rise of 200 m on its floor two
// nodes before the field: every glide from up the valley hits it, and the route jumps it (radius 2)
// to the node 90 m before the field, within 1.2 cells. GR 20: each metre along the floor costs 5 cm
// of height and the floor falls 1 cm, so the clearance shrinks by 4 cm per metre.
// Start 1080 m up the valley on the floor's axis:
// - 300 m above the floor: after 990 m the node before the field is 260.4 m clear, and the glide on
//   to the field arrives 300 - 0.04 x 1080 = 256.8 m above it. The route's last point is the field;
//   the last node kept on the way (360 m back, 271.2 m clear) is no arrival.
// - 180 m above the floor: the node before the field is 140.4 m clear, below the 150 m margin, so no
//   glide reaches the field and the route fails (its last kept node is still 151.2 m clear).
TEST_F(Route, ValleyRouteArrivesByTheGlideThatReachesTheField) {
    const int32_t iv = 50, js = 20, jt = 32;
    install_terrain(valley((float(iv) - 0.5f) * 90.0f, 1000.0f, 0.01f, 0.6f));  // on node column iv
    glide_settings(20.0f);
    altitude.zp(iv, jt - 2) += 200.0f;
    const float xv = node_x(iv), ys = node_y(js), yt = node_y(jt);
    const float floor_s = 1000.0f - 0.01f * ys, floor_t = 1000.0f - 0.01f * yt;
    struct Case {
        float above;
        bool ok;
        float arrival;
    };
    for (const Case c : {Case{300.0f, true, 256.8f}, Case{180.0f, false, 0.0f}}) {
        SCOPED_TRACE(c.above);
        RoutePoints ppp{};
        int32_t n = 0;
        float z0 = floor_s + c.above;
        store_pos(glide_params_in_force(), n, ppp, xv, ys, z0, grid_in_force());
        float x = xv, y = ys, z = z0, zg = 0, dhg = 0, ddh = 0;
        bool qblock = false;
        const bool ok = ligne_crb_talweg(glide_params_in_force(), x, y, z, ppp, n, xv, yt, floor_t, grid_in_force(), zg,
                                         dhg, ddh, qblock);
        EXPECT_EQ(ok, c.ok);
        EXPECT_FALSE(qblock);
        if (c.ok) {
            EXPECT_FLOAT_EQ(ppp(1, n), xv);
            EXPECT_FLOAT_EQ(ppp(2, n), yt);
            EXPECT_NEAR(dhg, c.arrival, 0.05f);
            EXPECT_NEAR(ppp(3, n) - floor_t, c.arrival, 0.05f);
        } else {
            EXPECT_NEAR(ppp(2, n), yt - 360.0f, 0.01f);
            EXPECT_NEAR(dhg, 151.2f, 0.05f);
        }
    }
}
