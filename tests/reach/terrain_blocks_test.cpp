// The terrain by blocks and the glides that lean on it: every height interpolated in a block lies
// between its bounds, and a glide that asks no height where the bounds tell it clears the terrain gives
// what a plain walk asking the height at every sample gives (reached or not, where it ended, the
// altitude to the bit), on a table of generated terrains, margins, glide ratios and winds, over random
// lines; the direct pass gives every cell what the plain walk gives it.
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
#include "shared/shared_state.hpp"
#include "support/flight_support.hpp"
#include "terrain/topogr.hpp"

using namespace rg_fixture;

namespace {

constexpr int32_t nodes = 161;  // 20 blocks of 8 squares a side
constexpr float cell = 90.0f;

// A small generator of its own (the same numbers on every platform).
struct Lcg {
    uint64_t s;
    float next(float lo, float hi) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * float(double(s >> 11) / double(1ull << 53));
    }
};

bool at_node(float v, int32_t k) { return std::fabs(v - node_x(k)) < 1.0f; }

// The terrains: heights of the landscape frame; node k (1-based) at (k - 0.5) * 90 m. With the blocks
// over every square, block b covers squares 1 + 8b .. 8 + 8b and nodes 1 + 8b .. 9 + 8b: node 9 is the
// last corner of the first block and the first of the second.
struct TestLandscape {
    const char* name;
    GlideTerrain terrain;
};
std::vector<TestLandscape> landscapes() {
    std::vector<TestLandscape> v;
    v.push_back({"mountains", alpine(nodes)});
    GlideTerrain spike = flat_plane(400.0f, nodes);  // one node high inside a block
    spike.z = [](float x, float y) { return at_node(x, 36) && at_node(y, 44) ? 2600.0f : 400.0f; };
    v.push_back({"spike inside a block", spike});
    GlideTerrain edge_spike = flat_plane(300.0f, nodes);  // one node high on blocks' shared corners
    edge_spike.z = [](float x, float y) {
        return (at_node(x, 81) && at_node(y, 76)) || (at_node(x, 73) && at_node(y, 81)) ? 2400.0f : 300.0f;
    };
    v.push_back({"spike on a block edge", edge_spike});
    GlideTerrain cliff = flat_plane(100.0f, nodes);  // 1900 m up from node 89 on, a block edge
    cliff.z = [](float x, float) { return x > node_x(89) - 1.0f ? 2000.0f : 100.0f; };
    v.push_back({"cliff at a block edge", cliff});
    GlideTerrain plateau = flat_plane(200.0f, nodes);  // a plateau at exactly the glides' height
    plateau.z = [](float x, float y) {
        const float d = std::hypot(x - node_x(81), y - node_y(81));
        return d > 2000.0f && d < 5000.0f ? 1250.0f : 200.0f;
    };
    v.push_back({"plateau at the glide height", plateau});
    GlideTerrain sea = flat_plane(0.0f, nodes);  // sea level, a shelf at -100 m and a hole below
    sea.z = [](float x, float y) {
        if (x > node_x(100) && y > node_y(100)) return -150.0f;
        if (x > node_x(100)) return -100.0f;
        return std::fabs(x - node_x(60)) < 500.0f ? 900.0f : 0.0f;
    };
    v.push_back({"sea level", sea});
    return v;
}

// Glide parameters: a working glide ratio, a margin, a wind (from the north at 30 km/h or calm).
GlideParams params(float ld, float margin, bool wind) {
    GlideParams p;
    p.fcalc = ld;
    p.fcalc_inv = 1.0f / ld;
    p.sfty_g = margin;
    p.vtrans = 25.0f;
    p.qwind = wind;
    p.wnd_x = 0.0f;
    p.wnd_y = wind ? 30.0f / 3.6f : 0.0f;
    return p;
}

// The direct pass's straight glide, asking the height at every sample: one cell, then a cell longer
// each step, up to two cells under three margins of clearance and six above, shortened where the
// clearance, falling as over the last step, reaches two margins within it.
ReachGlide plain_direct(const GlideParams& gp, float x0, float y0, float z0, float xt, float yt) {
    ReachGlide w;
    const float sg = gp.sfty_g;
    const float dx = xt - x0, dy = yt - y0;
    const float d = std::sqrt(dx * dx + dy * dy);
    w.left = d;
    if (!(d > cell)) return w;
    const float ux = (xt - x0) / d, uy = (yt - y0) / d;
    const float loss = gp.fcalc_inv * gp.wind(ux, uy);
    float x = x0, y = y0, z = z0;
    float g = z_ground_p(x, y, grid_in_force());
    ++w.queries;
    float before = z - g, left = d, step = cell;
    for (int k = 0;; ++k) {
        w.left = left;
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
                const float reach2 = (2.0f * sg - c) / ((c - before) / (step + 0.1f));
                const float top = c >= 3.0f * sg ? 6.0f * cell : 2.0f * cell;
                most = reach2 < 0.0f || std::isnan(reach2) ? top : std::clamp(reach2, cell, top);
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

// A neighbour glide asking the height at every sample: steps of one cell, the last shorter.
ReachGlide plain_neighbour(float sg, float x, float y, float z, float dd, float dx, float dy, float loss) {
    ReachGlide w;
    float left = dd, step = cell;
    for (;;) {
        w.left = left;
        const float g = z_ground_p(x, y, grid_in_force());
        ++w.queries;
        if (z <= g + sg || g <= -100.0f) return w;
        if (std::fabs(left) < 0.9f) {
            w.reached = true;
            w.z = z;
            return w;
        }
        step = std::min(step, left);
        left -= step;
        x += step * dx;
        y += step * dy;
        z -= step * loss;
    }
}

bool same(const ReachGlide& a, const ReachGlide& b) {
    return a.reached == b.reached && std::memcmp(&a.z, &b.z, sizeof(float)) == 0 &&
           std::memcmp(&a.left, &b.left, sizeof(float)) == 0;
}

std::string told(const ReachGlide& g) {
    return std::string(g.reached ? "reached at " : "stopped, ") + std::to_string(g.z) + ", " + std::to_string(g.left) +
           " m left";
}

class TerrainBlocksTest : public ::testing::Test {
protected:
    rg_test::ReaderEnv env;
};

}  // namespace

// Every height the grid gives in a block lies between the block's bounds, at random points and at the
// nodes, and the bounds stand within a few metres of the highest and lowest corner of the point's
// square (an upper bound far above every height would tell nothing). clears() says yes only where the
// height asked says so.
TEST_F(TerrainBlocksTest, EveryHeightOfABlockLiesBetweenItsBounds) {
    for (const TestLandscape& l : landscapes()) {
        install_terrain(l.terrain);
        const TerrainGrid grid = grid_in_force();
        const TerrainBlocks blocks = terrain_blocks(grid, 1, nodes - 1, 1, nodes - 1, 3);
        ASSERT_TRUE(blocks.of(grid)) << l.name;
        Lcg rng{17};
        int32_t inside = 0, cleared = 0;
        for (int k = 0; k < 40000; ++k) {
            // Random points, and every fifth one on a node line (a square's edge).
            float x = rng.next(node_x(1) - 200.0f, node_x(nodes) + 200.0f);
            float y = rng.next(node_y(1) - 200.0f, node_y(nodes) + 200.0f);
            if (k % 5 == 0) x = node_x(1 + int32_t(rng.next(0.0f, float(nodes - 1))));
            float lo = 0.0f, hi = 0.0f;
            const float h = z_ground_p(x, y, grid);
            if (!blocks.bounds(x, y, lo, hi)) {
                EXPECT_FALSE(blocks.clears(x, y, 1.0e6f, 0.0f)) << l.name;
                continue;
            }
            ++inside;
            ASSERT_GT(h, -1.0e5f) << l.name << " at " << x << ", " << y << ": bounds outside the grid";
            ASSERT_LE(h, hi) << l.name << " at " << x << ", " << y;
            ASSERT_GE(h, lo) << l.name << " at " << x << ", " << y;
            // The corners of the point's square, read here, and those of its block.
            const int32_t i = int32_t((x + 45.0f) / cell), j = int32_t((y + 45.0f) / cell);
            const float c[4] = {altitude.zp(i, j), altitude.zp(i + 1, j), altitude.zp(i, j + 1), altitude.zp(i + 1, j + 1)};
            EXPECT_GE(hi, *std::max_element(c, c + 4)) << l.name;
            float bmax = -1.0e9f, bmin = 1.0e9f;
            const int32_t bi = 1 + (i - 1) / 8 * 8, bj = 1 + (j - 1) / 8 * 8;
            for (int32_t q = bj; q <= std::min(bj + 8, nodes); ++q)
                for (int32_t p = bi; p <= std::min(bi + 8, nodes); ++p) {
                    bmax = std::max(bmax, altitude.zp(p, q));
                    bmin = std::min(bmin, altitude.zp(p, q));
                }
            EXPECT_LE(hi, bmax + 1.0f) << l.name;
            EXPECT_GE(lo, bmin - 1.0f) << l.name;
            const float z = h + rng.next(-50.0f, 400.0f), sg = 150.0f;
            if (blocks.clears(x, y, z, sg)) {
                ++cleared;
                EXPECT_TRUE(z > h + sg && h > -100.0f) << l.name << " at " << x << ", " << y;
            }
        }
        EXPECT_GT(inside, 20000) << l.name;
        EXPECT_GT(cleared, 0) << l.name;
    }
}

// The bounds belong to the grid they were made from; a range that holds no square gives none.
TEST_F(TerrainBlocksTest, BoundsOfOneGridOnly) {
    install_terrain(alpine(nodes));
    const TerrainBlocks blocks = terrain_blocks(grid_in_force(), 1, nodes - 1, 1, nodes - 1, 1);
    EXPECT_TRUE(blocks.of(grid_in_force()));
    GlideTerrain other = alpine(nodes);
    other.i_00 = 5;
    install_terrain(other);
    EXPECT_FALSE(blocks.of(grid_in_force()));
    const TerrainBlocks none = terrain_blocks(grid_in_force(), nodes + 3, nodes + 9, 1, nodes - 1, 1);
    float lo = 0.0f, hi = 0.0f;
    EXPECT_FALSE(none.bounds(node_x(80), node_y(80), lo, hi));
    EXPECT_FALSE(none.of(grid_in_force()));
}

// Direct and neighbour glides with the blocks give what the plain walks give, glide for glide, over
// random lines from random heights above the terrain; the blocks save queries.
TEST_F(TerrainBlocksTest, GlidesWithTheBlocksGiveThePlainWalks) {
    const GlideParams table[] = {params(40.0f, 150.0f, false), params(20.0f, 100.0f, true), params(60.0f, 300.0f, false),
                                 params(30.0f, 10.0f, true)};
    for (const TestLandscape& l : landscapes()) {
        install_terrain(l.terrain);
        const TerrainGrid grid = grid_in_force();
        const TerrainBlocks blocks = terrain_blocks(grid, 1, nodes - 1, 1, nodes - 1, 2);
        for (const GlideParams& gp : table) {
            Lcg rng{99};
            int64_t plain_q = 0, block_q = 0;
            int32_t reached = 0, stopped = 0;
            for (int k = 0; k < 3000; ++k) {
                const float x0 = rng.next(node_x(2), node_x(nodes - 1)), y0 = rng.next(node_y(2), node_y(nodes - 1));
                const float xt = rng.next(node_x(2), node_x(nodes - 1)), yt = rng.next(node_y(2), node_y(nodes - 1));
                const float ground = std::max(z_ground_p(x0, y0, grid), 0.0f);
                // Heights about the glide's margins above the ground, and exactly the plateau's.
                float z0 = ground + rng.next(0.0f, 3000.0f);
                if (k % 7 == 0) z0 = 1250.0f + gp.sfty_g * float(k % 4);
                const ReachGlide plain = plain_direct(gp, x0, y0, z0, xt, yt);
                const ReachGlide with = direct_glide(gp, grid, &blocks, x0, y0, z0, xt, yt);
                const ReachGlide without = direct_glide(gp, grid, nullptr, x0, y0, z0, xt, yt);
                ASSERT_TRUE(same(plain, with)) << l.name << ", L/D " << gp.fcalc << ", margin " << gp.sfty_g << ", glide "
                                               << k << ": plain " << told(plain) << ", with the blocks " << told(with);
                ASSERT_TRUE(same(plain, without)) << l.name << ", glide " << k;
                EXPECT_EQ(without.queries, plain.queries) << l.name << ", glide " << k;
                plain_q += plain.queries;
                block_q += with.queries;
                (plain.reached ? reached : stopped) += 1;
                // A neighbour glide of up to four lattice steps of 8 cells.
                const float dd = rng.next(0.5f, 45.0f) * cell, a = rng.next(0.0f, 6.2831853f);
                const float ux = std::cos(a), uy = std::sin(a), loss = gp.fcalc_inv * gp.wind(ux, uy);
                const ReachGlide pn = plain_neighbour(gp.sfty_g, x0, y0, z0, dd, ux, uy, loss);
                const ReachGlide wn = neighbour_glide(gp.sfty_g, grid, &blocks, x0, y0, z0, dd, ux, uy, loss);
                ASSERT_TRUE(same(pn, wn)) << l.name << ", neighbour glide " << k << ": plain " << told(pn)
                                          << ", with the blocks " << told(wn);
                plain_q += pn.queries;
                block_q += wn.queries;
            }
            EXPECT_GT(reached, 100) << l.name;
            EXPECT_GT(stopped, 100) << l.name;
            EXPECT_LT(block_q, plain_q) << l.name << ": the blocks saved no query";
        }
    }
}

// The direct pass of a computation (its blocks made by the starting call) gives every lattice cell of
// its range what the plain walk from the origin gives: reached (state 1, the altitude to the bit) or
// left a candidate.
TEST_F(TerrainBlocksTest, TheDirectPassGivesEveryCellThePlainWalk) {
    constexpr int32_t window = 121;
    for (const TestLandscape& l : landscapes()) {
        install_terrain(l.terrain);
        const float x = node_x(81), y = node_y(81);
        const float z = std::max(z_ground_p(x, y, grid_in_force()), 0.0f) + 1400.0f;
        rg_test::flight().ppsec.allocate({0, 4}, {1, 2});
        for (int k = 1; k <= 2; ++k) {
            rg_test::flight().ppsec(0, k) = float(k - 1) * 10.0f;
            rg_test::flight().ppsec(1, k) = x;
            rg_test::flight().ppsec(2, k) = y;
            rg_test::flight().ppsec(3, k) = z;
        }
        rg_test::flight().ntot = 2;
        rguard00.qdecentr = false;
        const GlideParams glide = glide_params_in_force();
        for (int32_t ngri : {4, 2}) {
            rguard00.num_threads = 3;
            ReachEngine eng;
            ReachCells ppp;
            ReachStates ns;
            ASSERT_TRUE(allocate_reach_cells(window, window, ppp, ns));
            float xd = 0, yd = 0;
            int32_t nex = -100;
            testing::internal::CaptureStdout();
            const ReachCall call = get_reach_p(eng, glide, rg_test::flight(), window, window, ppp, ns, nex, ngri,
                                               trn001.x_scn_mx - x, y, z, 10.0f, 2, xd, yd);
            testing::internal::GetCapturedStdout();
            ASSERT_FALSE(call.failed) << l.name;
            ASSERT_TRUE(eng.blocks.of(grid_in_force())) << l.name;
            int32_t reached = 0, candidates = 0, differing = 0;
            for (int32_t j = eng.jcal_min; j <= eng.jcal_max; j += ngri)
                for (int32_t i = eng.ical_min; i <= eng.ical_max; i += ngri) {
                    if (ns(i, j) != 0 && ns(i, j) != 1) continue;
                    const ReachGlide w = plain_direct(glide, eng.x00, eng.y00, eng.z00, trn001.x_scn_mx - ppp(1, i, j),
                                                      ppp(2, i, j));
                    const bool ok = w.reached ? ns(i, j) == 1 && std::memcmp(&w.z, &ppp(3, i, j), sizeof(float)) == 0
                                              : ns(i, j) == 0;
                    if (!ok && differing++ == 0)
                        ADD_FAILURE() << l.name << ", step " << ngri << ", cell " << i << ", " << j << ": state "
                                      << ns(i, j) << ", altitude " << ppp(3, i, j) << "; plain walk " << told(w);
                    (w.reached ? reached : candidates) += 1;
                }
            EXPECT_EQ(differing, 0) << l.name << ", step " << ngri;
            EXPECT_GT(reached, 50) << l.name << ", step " << ngri;
            EXPECT_EQ(nex, reached) << l.name << ", step " << ngri;
        }
    }
}
