// The passes of a reach computation that touch every cell of the window or of a lattice, checked cell
// by cell against what is written out here, over windows that lie inside the terrain or hang over its
// edges, on one thread and several: the starting call readies every cell and finds the candidates of
// the straight glide from the origin (calm air and a wind); the heights pass turns the arrivals of the
// reached lattice cells of the candidate range into heights above the terrain and gives their extent.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/glide_terrain.hpp"
#include "fixtures/reader_env.hpp"
#include "reach/reach_driver.hpp"
#include "reach/reachable.hpp"
#include "reach/scoped_affinity.hpp"
#include "shared/shared_state.hpp"
#include "support/flight_support.hpp"

using namespace rg_fixture;

namespace {

struct StartCase {
    const char* name;
    GlideTerrain terrain;
    int32_t n;          // window cells a side
    int32_t ci, cj;     // the terrain node under the glider (the window's centre)
    float z;            // the glider's altitude
    float wind_dir, wind_kmh;
    int threads;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// The straight glide of the starting call, in single precision: from (x0, y0, z0) to the centre
// (xt, yt) of a cell over terrain zg, losing the distance over the glide ratio times the wind factor
// of its direction (airspeed over ground speed; 1 within a micrometre of the origin, a million for no
// ground speed). The cell is a candidate when the glide arrives above zg plus the glide margin and
// the cell is not the origin's own point.
bool straight_glide_clears(const GlideParams& g, float x0, float y0, float z0, float xt, float yt, float zg) {
    const float dx = xt - x0, dy = yt - y0;
    const float d = std::sqrt(dx * dx + dy * dy);
    float fw = 1.0f;
    if (g.qwind && d > 1e-6f) {
        const float vx = g.vtrans * (dx / d) - g.wnd_x, vy = g.vtrans * (dy / d) - g.wnd_y;
        const float v = std::sqrt(vx * vx + vy * vy);
        fw = v > 0.0f ? g.vtrans / v : 1000000.0f;
    }
    const float z = z0 - g.fcalc_inv * d * fw;
    return z > zg + g.sfty_g && d > 0.0f;
}

class StartingCall : public ::testing::TestWithParam<StartCase> {
protected:
    rg_test::ReaderEnv env;
};

}  // namespace

// Every cell of the window has the position of its terrain node (the map frame's x), no arrival and
// no link unless the direct-glide pass that follows reached it (lattice cells only), and state -1
// exactly where the straight glide does not clear the terrain or the cell lies off it; the
// candidates found are counted here, and the candidate range the call leaves is their box.
TEST_P(StartingCall, ReadiesEveryCellAndFindsTheCandidatesOfTheStraightGlide) {
    const StartCase& c = GetParam();
    rg_test::EveryThreadTakesPart every_thread;
    install_terrain(c.terrain);
    set_wind(c.wind_dir, c.wind_kmh);
    rguard00.max_gri = 8;
    rguard00.qdecentr = false;
    rguard00.num_threads = c.threads;
    rg_test::flight().ntot = 0;  // no fixes: the origin is not moved off a slope
    const GlideParams glide = glide_params_in_force();
    ASSERT_EQ(glide.qwind, c.wind_kmh > 0.0f);
    const float x0 = node_x(c.ci), y0 = node_y(c.cj);
    ReachGrid g;
    ASSERT_TRUE(g.allocate(c.n, c.n));
    int32_t nex = -100;
    float xd = 0.0f, yd = 0.0f;
    testing::internal::CaptureStdout();
    const ReachCall call = get_reach_p(g.engine, glide, rg_test::flight(), c.n, c.n, g.ppp_rch, g.n_rch, nex, 8,
                                       trn001.x_scn_mx - x0, y0, c.z, 0.0f, 1, xd, yd);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(call.failed);
    // The window is centred on the glider's node.
    const int32_t i_first = c.ci - (c.n - 1) / 2, j_first = c.cj - (c.n - 1) / 2;
    ASSERT_EQ(rch001.irch_1, i_first);
    ASSERT_EQ(rch001.jrch_1, j_first);
    const FArray<int32_t, 2>& lc = reachable_mod.l_connect;
    int64_t expected = 0, found = 0, wrong_state = 0, wrong_cell = 0, reached = 0;
    int32_t imin = c.n, imax = 1, jmin = c.n, jmax = 1;  // the candidates' box
    for (int32_t j = 1; j <= c.n; ++j) {
        for (int32_t i = 1; i <= c.n; ++i) {
            const int32_t ti = i + i_first - 1, tj = j + j_first - 1;
            const bool on_terrain = ti >= 1 && ti <= trn001.ni_00 && tj >= 1 && tj <= trn001.nj_00;
            const bool candidate = on_terrain && straight_glide_clears(glide, x0, y0, c.z, node_x(ti), node_y(tj),
                                                                       altitude.zp(ti, tj));
            const int32_t state = g.n_rch(i, j);
            expected += candidate ? 1 : 0;
            found += state != -1 ? 1 : 0;
            if ((state != -1) != candidate || state < -1 || state > 1) {
                if (++wrong_state <= 5) ADD_FAILURE() << "cell " << i << "," << j << " state " << state;
            }
            const bool on_lattice = (i - 1) % 8 == 0 && (j - 1) % 8 == 0;
            if (state == 1) {
                ++reached;
                EXPECT_TRUE(on_lattice) << i << "," << j;
                EXPECT_GT(g.ppp_rch(3, i, j), altitude.zp(ti, tj) + glide.sfty_g) << i << "," << j;
                EXPECT_EQ(lc(i, j), 0) << i << "," << j;
            } else if (g.ppp_rch(3, i, j) != -1000.0f || lc(i, j) != -999) {
                if (++wrong_cell <= 5) ADD_FAILURE() << "cell " << i << "," << j << " not readied";
            }
            if (g.ppp_rch(1, i, j) != trn001.x_scn_mx - node_x(ti) || g.ppp_rch(2, i, j) != node_y(tj)) {
                if (++wrong_cell <= 5) ADD_FAILURE() << "cell " << i << "," << j << " misplaced";
            }
            if (candidate) {
                imin = std::min(imin, i), imax = std::max(imax, i);
                jmin = std::min(jmin, j), jmax = std::max(jmax, j);
            }
        }
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(wrong_state, 0);
    EXPECT_EQ(wrong_cell, 0);
    EXPECT_GT(expected, 100);                 // each case has candidates ...
    EXPECT_LT(expected, int64_t(c.n) * c.n);  // ... and cells that are not
    EXPECT_EQ(reached, nex);
    // The candidate range the call leaves is the candidates' box widened to the lattice of the
    // coarsest step (down at its start, up at its end but within the window): each end within a step.
    EXPECT_LE(rch001.irch_min, imin);
    EXPECT_GT(rch001.irch_min, imin - 8);
    EXPECT_LE(rch001.jrch_min, jmin);
    EXPECT_GT(rch001.jrch_min, jmin - 8);
    EXPECT_GT(rch001.irch_max, imax - 8);
    EXPECT_LT(rch001.irch_max, imax + 8);
    EXPECT_GT(rch001.jrch_max, jmax - 8);
    EXPECT_LT(rch001.jrch_max, jmax + 8);
}

namespace {
GlideTerrain alpine_at(int32_t n, int32_t i_00, int32_t j_00) {
    GlideTerrain t = alpine(n);
    t.i_00 = i_00;
    t.j_00 = j_00;
    return t;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Windows, StartingCall,
    ::testing::Values(
        // Inside the terrain, every cell over it.
        StartCase{"inside_calm", alpine(401), 201, 200, 200, 2600.0f, 0.0f, 0.0f, 1},
        StartCase{"inside_wind", alpine(401), 201, 200, 200, 2600.0f, 250.0f, 40.0f, 3},
        // Hanging over the south-west corner: rows and columns off the terrain, the first column over
        // it not the first of a group of four.
        StartCase{"south_west_edge", alpine_at(401, 7, 3), 203, 30, 41, 2400.0f, 0.0f, 0.0f, 8},
        // Over the north-east corner, an even size, in a wind across the window.
        StartCase{"north_east_edge_wind", alpine(401), 202, 389, 377, 2300.0f, 120.0f, 55.0f, 2},
        // Flat ground: the candidates' edge a circle, many cells on it.
        StartCase{"flat_circle", flat_plane(100.0f, 401), 301, 201, 201, 600.0f, 0.0f, 0.0f, 8},
        // The start-up window over a smaller terrain: overhanging on every side.
        StartCase{"start_up_window", alpine(801), 1121, 401, 399, 2200.0f, 200.0f, 30.0f, 8}));

namespace {

struct HeightsCase {
    const char* name;
    int32_t n;                           // window cells a side
    int32_t irch_1, jrch_1;              // terrain cell of window cell (1, 1)
    int32_t imin, imax, jmin, jmax;      // the candidate range
    int32_t g;                           // lattice step
    int threads;
    bool none = false;                   // no cell is converted
};

void PrintTo(const HeightsCase& c, std::ostream* os) { *os << c.name; }

class Heights : public ::testing::TestWithParam<HeightsCase> {
protected:
    rg_test::ReaderEnv env;
};

}  // namespace

// Every lattice cell of the candidate range over the terrain whose arrival is above 0 gets its height
// above the terrain, and no other cell changes; the extent is the box of those cells and the distance
// from the origin to the farthest of them with more than the glide margin, whichever thread took
// which row.
TEST_P(Heights, TurnTheReachedLatticeCellsOfTheRangeOverTheTerrain) {
    const HeightsCase& c = GetParam();
    install_terrain(alpine(61));
    const GlideParams glide = glide_params_in_force();
    rch001.irch_1 = c.irch_1, rch001.jrch_1 = c.jrch_1;
    rch001.irch_min = c.imin, rch001.irch_max = c.imax, rch001.jrch_min = c.jmin, rch001.jrch_max = c.jmax;
    posi00.x_rch = trn001.x_scn_mx - node_x(30);
    posi00.y_rch = node_y(31);
    ReachCells cells;
    ASSERT_TRUE(cells.allocate({1, 3}, {1, c.n}, {1, c.n}));
    // Arrivals above and below the terrain, none (-1000), and 0, on and off the lattice.
    for (int32_t j = 1; j <= c.n; ++j)
        for (int32_t i = 1; i <= c.n; ++i) {
            cells(1, i, j) = trn001.x_scn_mx - node_x(i + c.irch_1 - 1);
            cells(2, i, j) = node_y(j + c.jrch_1 - 1);
            const int32_t k = (i * 37 + j * 11) % 23;
            cells(3, i, j) = k == 0 ? -1000.0f : k == 1 ? 0.0f : 250.0f + float((i * 53 + j * 29) % 2900);
        }
    const ReachCells before = cells;
    // What the pass should give, counted here.
    float xmin = 1e10f, ymin = 1e10f, xmax = -1e10f, ymax = -1e10f, dmax = 0.0f;
    int converted = 0;
    std::vector<float> want(before.data(), before.data() + before.size());
    for (int32_t j = 1; j <= c.n; ++j)
        for (int32_t i = 1; i <= c.n; ++i) {
            const int32_t ti = i + c.irch_1 - 1, tj = j + c.jrch_1 - 1;
            const bool in = (i - 1) % c.g == 0 && (j - 1) % c.g == 0 && i >= c.imin && i <= c.imax && j >= c.jmin &&
                            j <= c.jmax && ti >= 1 && ti <= trn001.ni_00 && tj >= 1 && tj <= trn001.nj_00;
            if (!in || !(before(3, i, j) > 0.0f)) continue;
            const float h = before(3, i, j) - altitude.zp(ti, tj);
            want[std::size_t(3 * ((j - 1) * c.n + (i - 1)) + 2)] = h;
            ++converted;
            const float x = before(1, i, j), y = before(2, i, j);
            xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
            const float dx = x - posi00.x_rch, dy = y - posi00.y_rch;
            if (h > glide.sfty_g) dmax = std::max(dmax, std::sqrt(dx * dx + dy * dy));
        }
    if (c.none) ASSERT_EQ(converted, 0);
    else ASSERT_GT(converted, 10);
    ReachExtent pm{};
    pm(1) = pm(2) = pm(3) = pm(4) = 77.0f;  // left as they are when nothing is converted
    if (c.none) xmin = ymin = xmax = ymax = 77.0f;
    to_agl(glide, c.n, c.n, cells, c.g, pm, c.threads);
    int wrong = 0;
    for (std::size_t k = 0; k < want.size(); ++k)
        if (cells.data()[k] != want[k] && ++wrong <= 5) ADD_FAILURE() << "value " << k << ": " << cells.data()[k] << " for " << want[k];
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(pm(1), xmin);
    EXPECT_EQ(pm(2), ymin);
    EXPECT_EQ(pm(3), xmax);
    EXPECT_EQ(pm(4), ymax);
    EXPECT_EQ(pm(5), dmax);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Heights,
    ::testing::Values(
        // Inside the terrain, the range a part of the window.
        HeightsCase{"inside", 41, 10, 12, 3, 38, 2, 40, 2, 1},
        // Over the west and north edges, the range's ends off the lattice.
        HeightsCase{"west_north_edges", 41, -5, 30, 2, 40, 4, 41, 4, 3},
        // Over the east and south edges, every cell a lattice cell.
        HeightsCase{"east_south_edges", 37, 40, -7, 1, 37, 1, 37, 1, 3},
        // A range wholly off the terrain: nothing changes.
        HeightsCase{"range_off_terrain", 41, -30, 5, 1, 20, 1, 41, 2, 2, true}));
