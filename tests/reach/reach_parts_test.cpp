// The pieces of the reach engine on small hand-made grids: the direct pass's rows, limits, link
// decoding and its fault, ring order, the self-check's fault report, refinement, heights and timing
// line, the outline, the height query, window placement (decentring, relocation, equal fix times) and
// the link array's size.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/glide_terrain.hpp"
#include "fixtures/reader_env.hpp"
#include "reach/reach_driver.hpp"
#include "reach/reachable.hpp"
#include "reach/scoped_affinity.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "support/flight_support.hpp"

using namespace rg_fixture;

namespace {

class ReachParts : public ::testing::Test {
protected:
    void SetUp() override {
        install_terrain(flat_plane(100.0f, 41));
    }
    // A window of n x n cells lying on terrain cells 1.. (irch_1 = jrch_1 = 1), every cell a candidate
    // at -1000, the candidate range the whole window.
    void small_window(ReachGrid& g, int32_t n) {
        ASSERT_TRUE(g.allocate(n, n));
        ASSERT_TRUE(reachable_mod.l_connect.allocate({1, n}, {1, n}));
        reachable_mod.l_connect.fill(-999);
        rch001.irch_1 = rch001.jrch_1 = 1;
        rch001.irch_min = rch001.jrch_min = 1;
        rch001.irch_max = rch001.jrch_max = n;
        for (int32_t j = 1; j <= n; ++j)
            for (int32_t i = 1; i <= n; ++i) {
                g.ppp_rch(1, i, j) = trn001.x_scn_mx - node_x(i);
                g.ppp_rch(2, i, j) = node_y(j);
                g.ppp_rch(3, i, j) = -1000.0f;
                g.n_rch(i, j) = 0;
            }
    }
    void reach_cell(ReachGrid& g, int32_t i, int32_t j, float z, int32_t link = 0, int32_t state = 1) {
        g.ppp_rch(3, i, j) = z;
        g.n_rch(i, j) = state;
        reachable_mod.l_connect(i, j) = link;
    }
    rg_test::ReaderEnv env;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) v.push_back(l);
    return v;
}

}  // namespace

// The direct-glide pass visits every lattice row of the candidate range once, whatever the number of
// threads the rows are dealt to (each taking part): over flat ground from high above, every lattice
// cell but the origin's own is reached directly, and no other cell.
TEST_F(ReachParts, DirectPassVisitsEveryLatticeRow) {
    rg_test::EveryThreadTakesPart every_thread;
    rguard00.max_gri = 8;
    rguard00.qdecentr = false;
    rg_test::flight().ntot = 0;
    const int32_t n = 33;  // window cells 1..33 on terrain cells 5..37, around terrain cell 21
    for (int nth : {1, 3, 8}) {
        rguard00.num_threads = nth;
        ReachGrid g;  // a new engine: the thread count of this setting
        ASSERT_TRUE(g.allocate(n, n));
        int32_t nex = -100;
        float xd = 0.0f, yd = 0.0f;
        testing::internal::CaptureStdout();
        const ReachCall call = get_reach_p(g.engine, glide_params_in_force(), rg_test::flight(), n, n, g.ppp_rch,
                                           g.n_rch, nex, 8, trn001.x_scn_mx - node_x(21), node_y(21), 5000.0f, 0.0f, 1,
                                           xd, yd);
        testing::internal::GetCapturedStdout();
        int32_t direct = 0, off_lattice = 0;
        for (int32_t j = 1; j <= n; ++j)
            for (int32_t i = 1; i <= n; ++i) {
                if (g.n_rch(i, j) != 1) continue;
                ++direct;
                if ((i - 1) % 8 != 0 || (j - 1) % 8 != 0) ++off_lattice;
            }
        EXPECT_EQ(direct, 5 * 5 - 1) << nth;  // lattice rows and columns 1, 9, 17, 25, 33; (17, 17) is the origin
        EXPECT_EQ(off_lattice, 0) << nth;
        EXPECT_EQ(nex, direct) << nth;
        EXPECT_FALSE(call.failed);
        EXPECT_EQ(call.stats.took_part, std::min({nth, usable_cores(), 5})) << nth;  // a thread a row at most
    }
}

TEST_F(ReachParts, AdjustLimitsFitsTerrainWindowAndLattice) {
    // Window of 101 on terrain of 41 cells starting at terrain cell -9: window cells 11..51 are terrain.
    int32_t a = 3, b = 90, c = 20, d = 30;
    adjust_limits(101, 101, 41, 41, -9, 1, 8, a, b, c, d);
    EXPECT_EQ(a, 17);  // 11 up to the 8-lattice
    EXPECT_EQ(b, 49);  // 51 down to it
    EXPECT_EQ(c, 25);
    EXPECT_EQ(d, 25);
    // An empty range becomes the whole window.
    a = 10, b = 5, c = 1, d = 101;
    adjust_limits(101, 101, 200, 200, 1, 1, 1, a, b, c, d);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 101);
}

TEST_F(ReachParts, LinkDecodingAndTheInvalidLinkFault) {
    ReachGrid g;
    small_window(g, 21);
    reach_cell(g, 21, 1, 500.0f);
    reach_cell(g, 1, 2, 600.0f);
    float x, y, z;
    ASSERT_TRUE(get_xyz(0, 1.0f, 2.0f, 3.0f, 21, 21, g.ppp_rch, x, y, z));
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(z, 3.0f);
    ASSERT_TRUE(get_xyz(21, 0, 0, 0, 21, 21, g.ppp_rch, x, y, z));  // column 21 of row 1
    EXPECT_FLOAT_EQ(z, 500.0f);
    ASSERT_TRUE(get_xyz(22, 0, 0, 0, 21, 21, g.ppp_rch, x, y, z));  // column 1 of row 2
    EXPECT_FLOAT_EQ(z, 600.0f);
    // A code beyond the window: an error, the computation stops, the program goes on.
    const int32_t errors = cmndta001.nberr;
    EXPECT_FALSE(get_xyz(21 * 21 + 1, 7, 8, 9, 21, 21, g.ppp_rch, x, y, z));
    EXPECT_EQ(cmndta001.nberr, errors + 1);
    EXPECT_FLOAT_EQ(x, 7.0f);
    // A refinement with such a link stops at once, with one error, and says it failed; so does every
    // later call of the computation, which does nothing.
    reach_cell(g, 1, 1, 900.0f, 9999);
    reach_cell(g, 3, 1, 900.0f, 9999);
    int32_t nex = 0;
    testing::internal::CaptureStdout();
    const ReachCall refined = refine_reach(g.engine, glide_params_in_force(), 21, 21, g.ppp_rch, g.n_rch, nex, 1, 0, 0, 1000);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(refined.failed);
    EXPECT_EQ(cmndta001.nberr, errors + 2);
    EXPECT_EQ(nex, 0);
    const float before = g.ppp_rch(3, 2, 1);
    nex = -1;
    float xd = 0, yd = 0;
    testing::internal::CaptureStdout();
    const ReachCall next = get_reach_p(g.engine, glide_params_in_force(), rg_test::flight(), 21, 21, g.ppp_rch, g.n_rch,
                                       nex, 1, 0, 0, 0, 0, 0, xd, yd);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(next.failed);
    EXPECT_EQ(nex, 0);
    EXPECT_FLOAT_EQ(g.ppp_rch(3, 2, 1), before);
    EXPECT_EQ(cmndta001.nberr, errors + 2);
}

// Two neighbours giving the same altitude: the one earlier in ring order is the predecessor, and a
// nearer ring wins over a farther one.
TEST_F(ReachParts, RingOrderDecidesTies) {
    ReachGrid g;
    small_window(g, 21);
    ReachStencil st;
    reach_stencil(glide_params_in_force(), 1, st, 21);
    EXPECT_FLOAT_EQ(st.dz9[4 + 1][4 + 0], 90.0f / 40.0f);
    // Ring 1: (1, 0) comes before (-1, 0).
    reach_cell(g, 9, 11, 1000.0f, 0);
    reach_cell(g, 11, 11, 1000.0f, 0);
    testing::internal::CaptureStdout();
    EXPECT_GT(rech_vois(glide_params_in_force(), 10, 11, 10, 11, 1, 4, 21, 21, g.ppp_rch, g.n_rch, st), 0);  // terrain queries
    EXPECT_EQ(g.n_rch(10, 11), 10);
    EXPECT_EQ(reachable_mod.l_connect(10, 11), 11 + 10 * 21);
    EXPECT_NEAR(g.ppp_rch(3, 10, 11), 1000.0f - 90.0f / 40.0f, 0.01f);
    // Ring 1 against ring 2 at the same arrival altitude: ring 1.
    reach_cell(g, 4, 5, 1000.0f, 0);                   // (-1, 0) from (5, 5)
    reach_cell(g, 7, 5, 1000.0f + 90.0f / 40.0f, 0);   // (2, 0): one cell farther, 2.25 m higher
    rech_vois(glide_params_in_force(), 5, 5, 5, 5, 1, 4, 21, 21, g.ppp_rch, g.n_rch, st);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(reachable_mod.l_connect(5, 5), 4 + 4 * 21);
    // A cell reached directly or settled is never relaxed by a pass (the pass skips it).
}

// A cell reached in a pass below its clearance: withdrawn, and written to one fault report with the
// flight's name, the origin and the cell's line; two reports within a second never share a file.
TEST_F(ReachParts, FaultReportOfTheSelfCheck) {
    ReachGrid g;
    small_window(g, 21);
    rg_test::flight().file = "/flights/test flight.igc";
    loca00.sfty_g = 150.0f;
    reach_cell(g, 5, 5, 1000.0f, 0, 1);
    reach_cell(g, 7, 5, 100.0f + 120.0f, 5 + 4 * 21, 10);  // 120 m above its terrain: faulty
    reach_cell(g, 9, 5, 100.0f + 400.0f, 5 + 4 * 21, 10);  // fine
    // The self-check reads the lattice limits of the last direct pass: run one on this window.
    int32_t nex = -1;
    float xd = 0, yd = 0;
    rguard00.num_threads = 1;
    testing::internal::CaptureStdout();
    get_reach_p(g.engine, glide_params_in_force(), rg_test::flight(), 21, 21, g.ppp_rch, g.n_rch, nex, 1, 0, 0, 0, 0, 0, xd, yd);
    const ReachSelfCheck checked = reach_self_check(g.engine, glide_params_in_force(), rg_test::flight(), 21, 21,
                                                    g.ppp_rch, g.n_rch, 1, 123.5f, 456.25f, 1500.0f, 3725.0f);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(checked.settled, 1);
    EXPECT_EQ(g.n_rch(9, 5), 2);
    EXPECT_EQ(g.n_rch(7, 5), 0);
    EXPECT_FLOAT_EQ(g.ppp_rch(3, 7, 5), -1000.0f);
    const std::string first = checked.fault_report;
    ASSERT_EQ(first.rfind("RangeguardBug_", 0), 0u);
    const auto lines = lines_of(rg_test::read_file(env.path(first)));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "/flights/test flight.igc");
    EXPECT_EQ(lines[1], "123.50 456.25 1500.00 3725.00 1:02:05");
    std::istringstream cellline(lines[2]);
    int ii, jj, ti, tj, pi, pj;
    float x, y, h, px, py;
    cellline >> ii >> jj >> ti >> tj >> x >> y >> h >> pi >> pj >> px >> py;
    EXPECT_EQ(ii, 7);
    EXPECT_EQ(jj, 5);
    EXPECT_EQ(ti, 7);
    EXPECT_EQ(tj, 5);
    EXPECT_NEAR(h, 120.0f, 0.01f);
    EXPECT_EQ(pi, 5);
    EXPECT_EQ(pj, 5);
    EXPECT_FLOAT_EQ(px, g.ppp_rch(1, 5, 5));

    // A second fault at once: another file.
    reach_cell(g, 11, 5, 100.0f + 10.0f, 5 + 4 * 21, 10);
    testing::internal::CaptureStdout();
    const std::string second =
        reach_self_check(g.engine, glide_params_in_force(), rg_test::flight(), 21, 21, g.ppp_rch, g.n_rch, 1, 0, 0, 0, 0)
            .fault_report;
    testing::internal::GetCapturedStdout();
    EXPECT_NE(second, first);
    EXPECT_TRUE(std::filesystem::exists(env.path(first)));
    EXPECT_TRUE(std::filesystem::exists(env.path(second)));
}

// The self-check settles and reports the same cells on 1, 2, 3 and 8 threads as a plain walk of the
// lattice written here: over a window of 401 x 401 cells at step 2, drawn states and altitudes (the
// margin's bound itself, just below it, -1000 and just above it, cells in state 10 off the lattice and
// outside the pass's range; steps 1 and 2, the first with work for 8 threads), each lattice cell in state 10 inside the range becomes 2 when its altitude
// is -1000 or less or at least its terrain plus the margin, else 0 at -1000 and a line of the report,
// the lines in row order, then column order.
TEST_F(ReachParts, SelfCheckOnSeveralThreadsIsThePlainWalk) {
    rg_test::EveryThreadTakesPart every_thread;
    constexpr int32_t n = 401;
    install_terrain(flat_plane(100.0f, n));
    loca00.sfty_g = 150.0f;
    const float bound = 100.0f + 150.0f;
    const float drawn[] = {bound, std::nextafter(bound, 0.0f), std::nextafter(bound, 1e9f), -1000.0f,
                           std::nextafter(-1000.0f, 0.0f), bound - 120.0f, bound + 400.0f, 2000.0f};
    std::string first_text[3];
    for (int nth : {1, 2, 3, 8}) for (int32_t step : {1, 2}) {
        rguard00.num_threads = nth;
        ReachGrid g;  // a new engine: the thread count of this setting
        small_window(g, n);
        // The range of the last direct pass: rows and columns 5 .. 391 (lattice cells of step 2).
        rch001.irch_min = rch001.jrch_min = 5;
        rch001.irch_max = rch001.jrch_max = 391;
        int32_t nex = -1;
        float xd = 0, yd = 0;
        testing::internal::CaptureStdout();
        get_reach_p(g.engine, glide_params_in_force(), rg_test::flight(), n, n, g.ppp_rch, g.n_rch, nex, step, 0, 0, 0, 0,
                    0, xd, yd);
        testing::internal::GetCapturedStdout();
        // Drawn cells (the same draw for every thread count), and the plain walk's expectation.
        uint32_t seed = 12345u;
        auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        std::vector<int32_t> want_state(std::size_t(n) * n);
        std::vector<float> want_alt(std::size_t(n) * n);
        std::vector<std::pair<int32_t, int32_t>> want_lines;
        int32_t want_settled = 0;
        for (int32_t j = 1; j <= n; ++j)
            for (int32_t i = 1; i <= n; ++i) {
                const uint32_t d = next();
                const int32_t state = d % 5 == 0 ? 0 : d % 5 == 1 ? 1 : 10;
                const float alt = state == 0 ? -1000.0f : drawn[(d >> 4) % 8];
                reach_cell(g, i, j, alt, 1, state);
                const std::size_t k = std::size_t(j - 1) * n + std::size_t(i - 1);
                want_state[k] = state;
                want_alt[k] = alt;
            }
        for (int32_t j = 1; j <= n; ++j)
            for (int32_t i = 1; i <= n; ++i) {
                const std::size_t k = std::size_t(j - 1) * n + std::size_t(i - 1);
                const bool lattice = (i - 1) % step == 0 && (j - 1) % step == 0;
                const bool in_range = i >= 5 && i <= 391 && j >= 5 && j <= 391;
                if (!lattice || !in_range || want_state[k] != 10) continue;
                if (want_alt[k] > -1000.0f && want_alt[k] < bound) {
                    want_state[k] = 0;
                    want_alt[k] = -1000.0f;
                    want_lines.emplace_back(i, j);
                } else {
                    want_state[k] = 2;
                    ++want_settled;
                }
            }
        testing::internal::CaptureStdout();
        const ReachSelfCheck checked =
            reach_self_check(g.engine, glide_params_in_force(), rg_test::flight(), n, n, g.ppp_rch, g.n_rch, step, 0, 0, 0, 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(checked.settled, want_settled) << nth << ", step " << step;
        int32_t wrong = 0;
        for (int32_t j = 1; j <= n; ++j)
            for (int32_t i = 1; i <= n; ++i) {
                const std::size_t k = std::size_t(j - 1) * n + std::size_t(i - 1);
                if (g.n_rch(i, j) != want_state[k] || g.ppp_rch(3, i, j) != want_alt[k]) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << nth << ", step " << step;
        ASSERT_FALSE(checked.fault_report.empty()) << nth;
        const std::string text = rg_test::read_file(env.path(checked.fault_report));
        const auto lines = lines_of(text);
        ASSERT_EQ(lines.size(), want_lines.size() + 2) << nth;
        for (std::size_t m = 0; m < want_lines.size(); ++m) {
            std::istringstream cellline(lines[m + 2]);
            int ii = 0, jj = 0;
            cellline >> ii >> jj;
            ASSERT_EQ(std::make_pair(ii, jj), want_lines[m]) << nth << ", line " << m;
        }
        if (nth == 1) first_text[step] = text;
        EXPECT_EQ(text, first_text[step]) << nth << ", step " << step;
        EXPECT_GT(want_lines.size(), 1000u);
        EXPECT_GT(want_settled, 1000);
    }
}

TEST_F(ReachParts, RefinementSeedsFromCorners) {
    ReachGrid g;
    small_window(g, 21);
    // Old step 2: corners 00 = (1, 1), 20 = (3, 1), 02 = (1, 3), 22 = (3, 3).
    reach_cell(g, 1, 1, 1000.0f, 0);
    reach_cell(g, 3, 1, 990.0f, 0);
    reach_cell(g, 1, 3, 980.0f, 0);
    reach_cell(g, 3, 3, 970.0f, 0);
    int32_t nex = 0;
    testing::internal::CaptureStdout();
    refine_reach(g.engine, glide_params_in_force(), 21, 21, g.ppp_rch, g.n_rch, nex, 1, 0, 0, 2000);
    testing::internal::GetCapturedStdout();
    // Same predecessor: the means.
    EXPECT_EQ(g.n_rch(2, 1), 3);
    EXPECT_FLOAT_EQ(g.ppp_rch(3, 2, 1), 995.0f);
    EXPECT_FLOAT_EQ(g.ppp_rch(3, 1, 2), 990.0f);
    EXPECT_FLOAT_EQ(g.ppp_rch(3, 2, 2), 985.0f);
    EXPECT_EQ(reachable_mod.l_connect(2, 2), 0);
    // Three cells of the square of (1, 1), and the edges (3, 2) and (2, 3) of its neighbours' squares.
    EXPECT_EQ(nex, 5);
    EXPECT_FLOAT_EQ(g.ppp_rch(3, 3, 2), 980.0f);
    EXPECT_EQ(g.n_rch(4, 4), 0);

    // Different predecessors: the higher seeding glide; cell 10 takes corner 20's on a tie.
    small_window(g, 21);
    reach_cell(g, 10, 10, 1500.0f, 0);                   // predecessor A
    reach_cell(g, 1, 1, 1200.0f, 10 + 9 * 21);           // corner 00 from A
    reach_cell(g, 3, 1, 1200.0f, 10 + 9 * 21);           // corner 20 from A as well
    reach_cell(g, 1, 3, 1100.0f, 0);                     // corner 02 from the origin
    nex = 0;
    testing::internal::CaptureStdout();
    refine_reach(g.engine, glide_params_in_force(), 21, 21, g.ppp_rch, g.n_rch, nex, 1, trn001.x_scn_mx - node_x(2), node_y(2),
                 1000.0f);
    testing::internal::GetCapturedStdout();
    // Cell 01 = (1, 2) between 00 (from A) and 02 (from the origin, which lies on (2, 2) at 1000 m):
    const float da = std::hypot(node_x(10) - node_x(1), node_y(10) - node_y(2));
    const float from_a = 1500.0f - da / 40.0f, from_origin = 1000.0f - 90.0f / 40.0f;
    EXPECT_FLOAT_EQ(g.ppp_rch(3, 1, 2), std::max(from_a, from_origin));
    EXPECT_EQ(reachable_mod.l_connect(1, 2), from_a > from_origin ? 10 + 9 * 21 : 0);
}

TEST_F(ReachParts, HeightsExtentAndTimingLine) {
    ReachGrid g;
    small_window(g, 21);
    loca00.sfty_g = 150.0f;
    posi00.x_rch = g.ppp_rch(1, 11, 11);
    posi00.y_rch = g.ppp_rch(2, 11, 11);
    posi00.t_rch = 3600.0f;
    posi00.z_rch = 1234.5f;
    ReachExtent pm{};
    pm(1) = pm(2) = pm(3) = pm(4) = 77.0f;
    // Nothing reached: the extent stays, the distance is 0.
    to_agl(glide_params_in_force(), 21, 21, g.ppp_rch, 4, pm);
    EXPECT_FLOAT_EQ(pm(1), 77.0f);
    EXPECT_FLOAT_EQ(pm(5), 0.0f);
    // Lattice of step 4: (1, 1), (5, 1), ...; a height of exactly sfty_g does not count for the distance.
    reach_cell(g, 5, 1, 100.0f + 150.0f);
    reach_cell(g, 9, 9, 100.0f + 400.0f);
    reach_cell(g, 10, 10, 100.0f + 900.0f);  // off the lattice: not converted
    to_agl(glide_params_in_force(), 21, 21, g.ppp_rch, 4, pm);
    EXPECT_FLOAT_EQ(g.ppp_rch(3, 5, 1), 150.0f);
    EXPECT_FLOAT_EQ(g.ppp_rch(3, 9, 9), 400.0f);
    EXPECT_FLOAT_EQ(g.ppp_rch(3, 10, 10), 1000.0f);
    EXPECT_FLOAT_EQ(pm(1), std::min(g.ppp_rch(1, 5, 1), g.ppp_rch(1, 9, 9)));
    EXPECT_FLOAT_EQ(pm(4), g.ppp_rch(2, 9, 9));
    EXPECT_NEAR(pm(5), std::hypot(2 * 90.0f, 2 * 90.0f), 0.01f);
    const auto lines = lines_of(rg_test::read_file(env.path(reach_timing_file)));
    ASSERT_EQ(lines.size(), 2u);
    // Cell size 360 then three commas before the clock.
    EXPECT_EQ(lines[1].substr(0, 31), "  3600.0,  1234.5,   254.6,360,");
    EXPECT_EQ(lines[1].substr(31, 3), ",, ");
}

// The reach times file of an earlier process (the run's account cleared: a new process) is the file's
// own, in English and in French, whatever its clock figure's exponent: the lines go on in it, and no
// numbered copy is made. With the name and every numbered name up to _99 holding a user's file, nothing
// is written and the warning names those files, never an empty name.
TEST_F(ReachParts, TimingFileOfAnEarlierProcessIsItsOwn) {
    ReachGrid g;
    small_window(g, 21);
    loca00.sfty_g = 150.0f;
    posi00.t_rch = 3600.0f;
    posi00.z_rch = 1234.5f;
    ReachExtent pm{};
    const std::filesystem::path file = env.path(reach_timing_file);
    std::size_t lines = 0;
    for (const bool fr : {false, true, false}) {
        SCOPED_TRACE(fr ? "French" : "English");
        cmndta001.qfr = fr;
        account_clear();  // a new process
        testing::internal::CaptureStderr();
        to_agl(glide_params_in_force(), 21, 21, g.ppp_rch, 4, pm);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "");
        ++lines;
        const auto now = lines_of(rg_test::read_file(file));
        ASSERT_EQ(now.size(), lines);
        EXPECT_NE(now.back().find('E'), std::string::npos) << now.back();  // the clock in exponent form
        EXPECT_FALSE(std::filesystem::exists(env.path("Rangeguard_reach_times_2.txt")));
    }
    // A file whose first line holds letters besides an exponent is a user's: kept.
    for (const char* head : {"notes 1.5E+02\n", "E-01\n", "1,2,3E\n", "\n"}) {
        rg_test::write_file(file, head);
        account_clear();
        testing::internal::CaptureStderr();
        to_agl(glide_params_in_force(), 21, 21, g.ppp_rch, 4, pm);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rg_test::read_file(file), head);
        EXPECT_NE(err.find("written as Rangeguard_reach_times_2.txt: Rangeguard_reach_times.txt holds another file"),
                  std::string::npos) << head << err;
        std::filesystem::remove(env.path("Rangeguard_reach_times_2.txt"));
    }
    cmndta001.qfr = false;
    rg_test::write_file(file, "my notes\n");
    for (int n = 2; n <= 99; ++n)
        rg_test::write_file(env.path("Rangeguard_reach_times_" + std::to_string(n) + ".txt"), "my notes\n");
    account_clear();
    testing::internal::CaptureStderr();
    to_agl(glide_params_in_force(), 21, 21, g.ppp_rch, 4, pm);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Rangeguard: warning: the reach times file is not written: Rangeguard_reach_times.txt and its "
                   "numbered names (Rangeguard_reach_times_2.txt to Rangeguard_reach_times_99.txt) hold other files "
                   "and are kept as they were\n");
    EXPECT_FALSE(std::filesystem::exists(env.path("Rangeguard_reach_times_100.txt")));
    EXPECT_EQ(rg_test::read_file(file), "my notes\n");
}

TEST_F(ReachParts, RadialOutlineOnFlatGround) {
    install_terrain(flat_plane(0.0f, 501));
    loca00.fcalc = 20.0f;
    loca00.sfty_g = 150.0f;
    auto out = std::make_unique<ReachOutline>();
    int32_t n = 0;
    const float cx = node_x(251), cy = node_y(251);
    get_reach(glide_params_in_force(), n, *out, trn001.x_scn_mx - cx, cy, 1000.0f);
    ASSERT_EQ(n, 361);
    // 4.5 m lost per 90 m step: the first altitude not above 150 m comes after 189 steps (17 010 m).
    for (int32_t k = 1; k <= n; ++k) {
        const float r = std::hypot(trn001.x_scn_mx - (*out)(1, k) - cx, (*out)(2, k) - cy);
        EXPECT_NEAR(r, 189 * 90.0f, 1.0f) << k;
        EXPECT_LE((*out)(3, k), 150.0f);
        EXPECT_GT((*out)(3, k), 150.0f - 4.5f);
    }
    EXPECT_NEAR((*out)(4, 361), 2.0f * float(std::numbers::pi), 1e-3f);
    EXPECT_NEAR((*out)(1, 361), (*out)(1, 1), 2.0f);
    EXPECT_NEAR((*out)(2, 361), (*out)(2, 1), 2.0f);
    // At most sfty_g above the ground: every ray stays at the glider.
    get_reach(glide_params_in_force(), n, *out, trn001.x_scn_mx - cx, cy, 150.0f);
    EXPECT_FLOAT_EQ((*out)(1, 100), trn001.x_scn_mx - cx);
}

TEST_F(ReachParts, HeightQueryFromTheGrid) {
    ReachGrid g;
    small_window(g, 21);
    rguard00.min_gri = 2;
    rch001.irch_min = rch001.jrch_min = 1;
    rch001.irch_max = rch001.jrch_max = 19;
    // Lattice cells of step 2 around (5, 5): heights above the terrain.
    reach_cell(g, 5, 5, 300.0f);
    reach_cell(g, 7, 5, 200.0f);
    reach_cell(g, 7, 7, 250.0f);
    reach_cell(g, 5, 7, -5.0f, -999, 0);
    auto at = [&](int32_t i, int32_t j) {
        return get_reach_agl(g.ppp_rch(1, i, j), g.ppp_rch(2, i, j), 21, 21, g.ppp_rch, g.n_rch);
    };
    EXPECT_FLOAT_EQ(at(6, 6), 200.0f);    // unreached: the smallest of its lattice square
    EXPECT_FLOAT_EQ(at(5, 5), 200.0f);    // a lower neighbour at +g counts
    EXPECT_FLOAT_EQ(at(20, 20), -9999.0f);  // outside the candidate range
    EXPECT_FLOAT_EQ(get_reach_agl(-1e6f, 0.0f, 21, 21, g.ppp_rch, g.n_rch), -9999.0f);
    EXPECT_FLOAT_EQ(at(13, 13), -9999.0f);  // nothing reached there
}

// The window moves ahead of the glider along its track of the last minute, in whole coarse steps.
TEST_F(ReachParts, DecentringAlongTheTrack) {
    install_terrain(flat_plane(0.0f, 401));
    rguard00.qdecentr = true;
    rguard00.max_gri = 8;
    rguard00.num_threads = 1;
    const float x = node_x(201), y = node_y(201);
    // Fixes: 2440 m east... along +x, 61 s before the origin (40 m/s), then two at the origin.
    rg_test::flight().ppsec.allocate({0, 4}, {1, 3});
    const float fx[3] = {x - 2440.0f, x - 20.0f, x}, ft[3] = {0.0f, 60.5f, 61.0f};
    for (int k = 0; k < 3; ++k) {
        rg_test::flight().ppsec(0, k + 1) = ft[k];
        rg_test::flight().ppsec(1, k + 1) = fx[k];
        rg_test::flight().ppsec(2, k + 1) = y;
        rg_test::flight().ppsec(3, k + 1) = 1000.0f;
    }
    rg_test::flight().ntot = 3;
    ReachGrid g;
    ASSERT_TRUE(g.allocate(1121, 1121));
    int32_t nex = -100;
    float xd = 0, yd = 0;
    testing::internal::CaptureStdout();
    get_reach_p(g.engine, glide_params_in_force(), rg_test::flight(), 1121, 1121, g.ppp_rch, g.n_rch, nex, 8, trn001.x_scn_mx - x, y, 1000.0f, 61.0f,
                3, xd, yd);
    testing::internal::GetCapturedStdout();
    // f = 40 / 80 = 0.5: 280 x 0.5 = 140 columns, truncated to 136.
    EXPECT_FLOAT_EQ(xd, -0.5f);
    EXPECT_FLOAT_EQ(yd, 0.0f);
    EXPECT_EQ(rch001.irch_1, 201 - (560 - 136));
    EXPECT_EQ(rch001.jrch_1, 201 - 560);
    // Within 500 m of the reference fix: centred.
    rg_test::flight().ppsec(1, 1) = x - 400.0f;
    nex = -100;
    testing::internal::CaptureStdout();
    get_reach_p(g.engine, glide_params_in_force(), rg_test::flight(), 1121, 1121, g.ppp_rch, g.n_rch, nex, 8, trn001.x_scn_mx - x, y, 1000.0f, 61.0f,
                3, xd, yd);
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(xd, 0.0f);
    EXPECT_EQ(rch001.irch_1, 201 - 560);
    EXPECT_EQ(rch001.jrch_1, 201 - 560);
    // The origin's cell is window cell (561, 561), on every lattice.
    EXPECT_EQ(g.n_rch(561, 561), -1);  // at distance 0: never a candidate
}

// Fixes of equal time and the first fix: no speed, no move off the slope, no division by zero.
TEST_F(ReachParts, EqualFixTimesAndTheFirstFix) {
    // Rising 0.3 m per m: a glider 50 m above it would be moved if it were fast.
    install_terrain(constant_slope(0.0f, 0.3f, 201));
    loca00.vfmax = 25.0f;
    rguard00.num_threads = 1;
    rguard00.nrcdim0 = 101;
    rguard00.max_gri = rguard00.min_gri = 2;
    const float x = node_x(101), y = node_y(101), z = 0.3f * x + 100.0f;  // within sfty_g of the slope
    rg_test::flight().ppsec.allocate({0, 4}, {1, 3});
    for (int k = 1; k <= 3; ++k) {
        rg_test::flight().ppsec(0, k) = 100.0f;  // all at the same time
        rg_test::flight().ppsec(1, k) = x - 5000.0f * float(k - 1);
        rg_test::flight().ppsec(2, k) = y;
    }
    rg_test::flight().ntot = 3;
    ReachGrid g;
    ReachRun r;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(compute_reach(g, glide_params_in_force(), rg_test::flight(), trn001.x_scn_mx - x, y, z, 100.0f, 1, r));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(rch001.irch_1, 101 - 50);  // not moved off the slope: no speed is known
    // The same fixes 10 s apart (500 m/s): the origin is moved downhill, and the window with it.
    for (int k = 1; k <= 3; ++k) rg_test::flight().ppsec(0, k) = 100.0f + 10.0f * float(k - 1);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(compute_reach(g, glide_params_in_force(), rg_test::flight(), trn001.x_scn_mx - x, y, z, 115.0f, 2, r));
    testing::internal::GetCapturedStdout();
    EXPECT_LT(rch001.irch_1, 101 - 50);
    // At the first fix (t0 before the second): no earlier fix, no move.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(compute_reach(g, glide_params_in_force(), rg_test::flight(), trn001.x_scn_mx - x, y, z, 105.0f, 1, r));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rch001.irch_1, 101 - 50);
    // A different window size re-creates the link array with it.
    rguard00.nrcdim0 = 61;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(compute_reach(g, glide_params_in_force(), rg_test::flight(), trn001.x_scn_mx - x, y, z, 100.0f, 1, r));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(reachable_mod.l_connect.extent(1), 61);
    EXPECT_EQ(reachable_mod.l_connect.extent(2), 61);
    EXPECT_EQ(g.n1, 61);
}

// An origin off the terrain (or not a number): nothing is a candidate, every call returns 0.
TEST_F(ReachParts, OriginOutsideTheTerrain) {
    rguard00.nrcdim0 = 41;
    rguard00.max_gri = 8;
    rguard00.min_gri = 2;
    rguard00.max_pass = 1;
    rguard00.num_threads = 2;
    rg_test::flight().ntot = 0;
    for (float x : {-1e7f, 1e30f, std::nanf("")}) {
        ReachGrid g;
        ReachRun r;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(compute_reach(g, glide_params_in_force(), rg_test::flight(), x, 1000.0f, 3000.0f, 0.0f, 1, r));
        testing::internal::GetCapturedStdout();
        for (const ReachPass& p : r.passes) {
            if (p.kind != "refine") {
                EXPECT_EQ(p.nex, 0) << p.kind;
            }
        }
        int reached = 0;
        for (int32_t j = 1; j <= g.n2; ++j)
            for (int32_t i = 1; i <= g.n1; ++i) reached += g.n_rch(i, j) > 0 ? 1 : 0;
        EXPECT_EQ(reached, 0);
    }
}
