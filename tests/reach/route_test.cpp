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
    store_pos(r.n, r.ppp, x0, y0, zs);
    if (ligne_droite(true, r.x, r.y, r.z, xt, yt, altitude.zp, r.zg, r.dhg)) return r;
    r.blocked_straight = true;
    float zb = r.z;
    store_pos(r.n, r.ppp, r.x, r.y, zb);
    const float zt = z_ground_p(xt, yt, altitude.zp);
    if (kind == Kind::ridge) {
        r.ok = ligne_crb_crete(r.x, r.y, r.z, r.ppp, r.n, xt, yt, zt, altitude.zp, r.zg, r.dhg, r.ddh, r.qblock);
    } else {
        r.ok = ligne_crb_talweg(r.x, r.y, r.z, r.ppp, r.n, xt, yt, zt, altitude.zp, r.zg, r.dhg, r.ddh, r.qblock);
    }
    return r;
}

// Every route point clears the terrain, and the altitudes fall along the route.
void expect_sound_route(const RouteRun& r) {
    for (int32_t k = 1; k <= r.n; ++k) {
        const float zt = z_ground_p(r.ppp(1, k), r.ppp(2, k), altitude.zp);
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
    EXPECT_TRUE(closed.qblock);  // 333 iterations along the wall
    EXPECT_LE(closed.n, route_capacity);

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
    // All equal: the first node of the scan (offset -1, -1) wins over the centre.
    min_loc(1, 5, 5, 9, 9, zp, ki, kj);
    EXPECT_EQ(ki, -1);
    EXPECT_EQ(kj, -1);
    // A strictly lower node later in the scan replaces it; an equal one after it does not.
    zp(6, 5) = 50.0f;
    zp(4, 6) = 50.0f;
    min_loc(1, 5, 5, 9, 9, zp, ki, kj);
    EXPECT_EQ(ki, 1);
    EXPECT_EQ(kj, 0);
    // The centre lowest: (0, 0).
    zp(5, 5) = 10.0f;
    min_loc(1, 5, 5, 9, 9, zp, ki, kj);
    EXPECT_EQ(ki, 0);
    EXPECT_EQ(kj, 0);
    // Radius 2 sees a lower node two cells away.
    zp(7, 3) = 5.0f;
    min_loc(2, 5, 5, 9, 9, zp, ki, kj);
    EXPECT_EQ(ki, 2);
    EXPECT_EQ(kj, -2);
    // Nodes outside the grid are not counted; a square wholly outside leaves the offsets.
    zp(1, 1) = 1.0f;
    min_loc(1, 1, 1, 9, 9, zp, ki, kj);
    EXPECT_EQ(ki, 0);
    EXPECT_EQ(kj, 0);
    ki = 3;
    kj = 3;
    min_loc(1, 20, 20, 9, 9, zp, ki, kj);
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
    store_pos(n, ppp, x0, y0, z0);
    float x = x0, y = y0, z = 1000.0f, zg = 0, dhg = 0, ddh = 0;
    bool qblock = false;
    ligne_crb_talweg(x, y, z, ppp, n, node_x(40), y0, 0.0f, zp, zg, dhg, ddh, qblock);
    // Past the rim along the channel, down to the foot of the wall, which closes it.
    EXPECT_TRUE(qblock);
    EXPECT_FLOAT_EQ(x, node_x(29));
    EXPECT_NEAR(y, y0, 0.01f);
    EXPECT_NEAR(z, 1000.0f - (node_x(29) - x0) / 40.0f, 0.01f);
}
