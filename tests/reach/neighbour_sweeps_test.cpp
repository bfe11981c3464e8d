// The neighbour pass (its sweeps over the cells listed as still open, passing over those whose
// neighbours have not changed since their last relaxation) gives, cell for cell, what its four sweeps
// give over every cell in their plain serial order: rows one after the other, each row's cells in
// turn, each cell relaxed from the values its neighbours hold at its turn. The plain order is written
// here from the pass's parts (the stencil, one cell's relaxation, the self-check), over a table of
// generated landscapes and DEMO.DEM, lattice steps and the thread counts of the passes around it, for
// a first neighbour pass and the next one.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/demo_terrain.hpp"
#include "fixtures/glide_terrain.hpp"
#include "fixtures/reader_env.hpp"
#include "foundation/utm.hpp"
#include "reach/reach_calls.hpp"
#include "reach/reach_driver.hpp"
#include "reach/reachable.hpp"
#include "reach/scoped_affinity.hpp"
#include "shared/shared_state.hpp"
#include "support/flight_support.hpp"
#include "support/test_support.hpp"
#include "terrain/topogr.hpp"

using namespace rg_fixture;

namespace {

// Everything a neighbour pass reads and writes: the cells, their states and links, and the count.
struct Cells {
    std::vector<float> ppp;
    std::vector<int32_t> states, links;
    int32_t nex = 0;
};

Cells cells_of(const ReachCells& ppp, const ReachStates& ns, int32_t nex) {
    const FArray<int32_t, 2>& lc = reachable_mod.l_connect;
    return Cells{std::vector<float>(ppp.data(), ppp.data() + ppp.size()),
                 std::vector<int32_t>(ns.data(), ns.data() + ns.size()),
                 std::vector<int32_t>(lc.data(), lc.data() + lc.size()), nex};
}

void restore(const Cells& c, ReachCells& ppp, ReachStates& ns) {
    std::memcpy(ppp.data(), c.ppp.data(), c.ppp.size() * sizeof(float));
    std::memcpy(ns.data(), c.states.data(), c.states.size() * sizeof(int32_t));
    std::memcpy(reachable_mod.l_connect.data(), c.links.data(), c.links.size() * sizeof(int32_t));
}

// The cells where two results differ (bit for bit for the altitudes), and how many.
int32_t differences(const Cells& a, const Cells& b, std::string& first) {
    int32_t n = 0;
    for (std::size_t k = 0; k < a.states.size(); ++k) {
        const bool same = a.states[k] == b.states[k] && a.links[k] == b.links[k] &&
                          std::memcmp(&a.ppp[3 * k], &b.ppp[3 * k], 3 * sizeof(float)) == 0;
        if (!same && n++ == 0)
            first = "cell " + std::to_string(k) + ": state " + std::to_string(a.states[k]) + " / " +
                    std::to_string(b.states[k]) + ", altitude " + std::to_string(a.ppp[3 * k + 2]) + " / " +
                    std::to_string(b.ppp[3 * k + 2]);
    }
    return n;
}

// One neighbour pass in the serial order, from the parts of the pass.
int32_t serial_pass(const ReachEngine& eng, const GlideParams& glide, int32_t n, ReachCells& ppp, ReachStates& ns,
                    int32_t ngri, float x0, float y0, float z0, float t0) {
    ReachStencil st;
    reach_stencil(glide, ngri, st, n);
    const int32_t imin = eng.ical_min, jmin = eng.jcal_min;
    const int32_t itop = imin + (eng.ical_max - imin) / ngri * ngri, jtop = jmin + (eng.jcal_max - jmin) / ngri * ngri;
    for (int sweep = 1; sweep <= 4; ++sweep) {
        const bool rows_up = sweep == 1 || sweep == 4, cols_up = sweep == 1 || sweep == 2;
        for (int32_t r = 0; r <= (jtop - jmin) / ngri; ++r) {
            const int32_t j = rows_up ? jmin + r * ngri : jtop - r * ngri;
            for (int32_t k = 0; k <= (itop - imin) / ngri; ++k) {
                const int32_t i = cols_up ? imin + k * ngri : itop - k * ngri;
                if (ns(i, j) == 0 || ns(i, j) == 10)
                    rech_vois(glide, i, j, i + rch001.irch_1 - 1, j + rch001.jrch_1 - 1, ngri, 4, n, n, ppp, ns, st);
            }
        }
    }
    return reach_self_check(eng, glide, rg_test::flight(), n, n, ppp, ns, ngri, x0, y0, z0, t0).settled;
}

// The neighbour pass's rule written out plainly, for the cells of a computation under way: four
// sweeps (rows up and columns up, rows down and columns up, rows down and columns down, rows up and
// columns down) over the lattice cells of the range that are open (state 0 or 10) when the pass
// begins, every one relaxed in every sweep from every neighbour of its stencil (radius 4, ring by
// ring, each ring from its corner of lowest row and column along that row, up the column of highest
// column, back along the row of highest row and down the column of lowest column), then the cells
// changed settled. A neighbour inside the candidate range, reached (state > 0), whose altitude less
// the glide's loss beats the cell's best so far and clears the cell's terrain by the margin is glided
// from in 90 m steps, each step's end above the terrain plus the margin; the first neighbour that
// arrives strictly higher than the best so far wins. It passes over nothing: every cell, every sweep,
// every neighbour.
namespace plain {

struct Offset {
    int p, q;
};

std::vector<Offset> ring_offsets() {
    std::vector<Offset> o;
    for (int r = 1; r <= 4; ++r) {
        for (int a = -r; a <= r; ++a) o.push_back({a, -r});
        for (int b = -r + 1; b <= r; ++b) o.push_back({r, b});
        for (int a = r - 1; a >= -r; --a) o.push_back({a, r});
        for (int b = r - 1; b >= -r + 1; --b) o.push_back({-r, b});
    }
    return o;
}

bool glide_from(float sg, float x, float y, float z, float dd, float dx, float dy, float loss, float& zarr) {
    const TerrainGrid grid = grid_in_force();
    float zg = z_ground_p(x, y, grid);
    float rem = dd, step = dxy_c;
    for (;;) {
        if (z <= zg + sg || zg <= -100.0f) return false;
        if (std::fabs(rem) < 0.9f) {
            zarr = z;
            return true;
        }
        step = std::min(step, rem);
        rem -= step;
        x += step * dx;
        y += step * dy;
        z -= step * loss;
        zg = z_ground_p(x, y, grid);
    }
}

struct Outcome {
    int32_t settled = 0;
    int32_t improved = 0;  // relaxations that raised a cell
    int32_t ties = 0;      // glides that arrived exactly as high as the cell's best so far, lost to it
};

Outcome neighbour_pass(const ReachEngine& eng, const GlideParams& glide, int32_t n, ReachCells& ppp, ReachStates& ns,
                       int32_t g) {
    Outcome out;
    const std::vector<Offset> ring = ring_offsets();
    const rch001_t& r = rch001;
    const int32_t i0 = eng.ical_min, j0 = eng.jcal_min;
    const int32_t ni = eng.ical_max < i0 ? 0 : (eng.ical_max - i0) / g + 1;
    const int32_t nj = eng.jcal_max < j0 ? 0 : (eng.jcal_max - j0) / g + 1;
    std::vector<char> open(std::size_t(ni) * std::size_t(nj) + 1, 0);
    for (int32_t b = 0; b < nj; ++b)
        for (int32_t a = 0; a < ni; ++a) {
            const int32_t s = ns(i0 + a * g, j0 + b * g);
            open[std::size_t(b) * std::size_t(ni) + std::size_t(a)] = s == 0 || s == 10;
        }
    auto relax = [&](int32_t i, int32_t j) {
        float zbest = ppp(3, i, j);
        int32_t bi = 0, bj = 0;
        const float zcell = altitude.zp(i + r.irch_1 - 1, j + r.jrch_1 - 1);
        for (const Offset& o : ring) {
            const int32_t ii = i + o.p * g, jj = j + o.q * g;
            if (ii < r.irch_min || ii > r.irch_max || jj < r.jrch_min || jj > r.jrch_max || ns(ii, jj) <= 0) continue;
            const float dd = dxy_c * float(g) * std::sqrt(float(o.p * o.p + o.q * o.q));
            const float dx = -dxy_c * float(o.p) * float(g) / dd, dy = -dxy_c * float(o.q) * float(g) / dd;
            const float ff = glide.wind(dx, dy);
            const float zn = ppp(3, ii, jj);
            const float zt = zn - dd * glide.fcalc_inv * ff;
            if (!(zt > zbest) || !(zt - zcell > glide.sfty_g)) continue;
            float zarr = 0.0f;
            if (!glide_from(glide.sfty_g, frame_flip_x(ppp(1, ii, jj)), ppp(2, ii, jj), zn, dd, dx, dy,
                            glide.fcalc_inv * ff, zarr))
                continue;
            if (zarr > zbest) {
                zbest = zarr;
                bi = ii;
                bj = jj;
            } else if (zarr == zbest) {
                ++out.ties;
            }
        }
        if (bi == 0) return;
        ++out.improved;
        ppp(3, i, j) = zbest;
        ns(i, j) = 10;
        reachable_mod.l_connect(i, j) = bi + (bj - 1) * n;
    };
    for (int sweep = 1; sweep <= 4; ++sweep) {
        const bool rows_up = sweep == 1 || sweep == 4, cols_up = sweep == 1 || sweep == 2;
        for (int32_t b = 0; b < nj; ++b) {
            const int32_t bb = rows_up ? b : nj - 1 - b;
            for (int32_t a = 0; a < ni; ++a) {
                const int32_t aa = cols_up ? a : ni - 1 - a;
                if (open[std::size_t(bb) * std::size_t(ni) + std::size_t(aa)]) relax(i0 + aa * g, j0 + bb * g);
            }
        }
    }
    for (int32_t b = 0; b < nj; ++b)
        for (int32_t a = 0; a < ni; ++a) {
            const int32_t i = i0 + a * g, j = j0 + b * g;
            const int32_t ti = i + r.irch_1 - 1, tj = j + r.jrch_1 - 1;
            if (ti < 1 || ti > trn001.ni_00 || tj < 1 || tj > trn001.nj_00 || ns(i, j) != 10) continue;
            if (ppp(3, i, j) > -1000.0f && ppp(3, i, j) < altitude.zp(ti, tj) + glide.sfty_g) {
                ppp(3, i, j) = -1000.0f;
                ns(i, j) = 0;
            } else {
                ns(i, j) = 2;
                ++out.settled;
            }
        }
    return out;
}

}  // namespace plain

struct SweptLandscape {
    const char* name;
    GlideTerrain terrain;
    float height;  // of the glider above the ground below it
    bool detours;  // the first neighbour pass reaches cells that no straight glide reaches
};

// A block of `h` metres over ground at 100 m with sheer sides, from x = xs to xs + 2000 m and from
// y = y_lo to y_hi.
GlideTerrain cliff(float xs, float y_lo, float y_hi, float h, int32_t n) {
    GlideTerrain t = flat_plane(100.0f, n);
    t.z = [=](float x, float y) { return x >= xs && x <= xs + 2000.0f && y >= y_lo && y <= y_hi ? 100.0f + h : 100.0f; };
    return t;
}

class NeighbourSweeps : public ::testing::Test {
protected:
    // A flight of one fix at (x, y, z), landscape frame.
    void glider_at(float x, float y, float z) {
        ox = x, oy = y, oz = z;
        rg_test::flight().ppsec.allocate({0, 4}, {1, 2});
        for (int k = 1; k <= 2; ++k) {
            rg_test::flight().ppsec(0, k) = float(k - 1) * 10.0f;
            rg_test::flight().ppsec(1, k) = x;
            rg_test::flight().ppsec(2, k) = y;
            rg_test::flight().ppsec(3, k) = z;
        }
        rg_test::flight().ntot = 2;
        rguard00.qdecentr = false;
    }

    // For each thread count of `counts`: a computation started at lattice step ngri on a new engine of
    // that count, then two neighbour passes, each compared with the cells `reference(engine, glide, ppp,
    // ns)` gives from the same cells. Returns the cells that differ, over all counts and passes (the
    // first one told). detours: the reference's first pass must reach some cell by a detour.
    template <class Reference>
    int32_t compare_passes(const std::string& what, int32_t n, int32_t ngri, std::initializer_list<int> counts,
                           bool detours, Reference&& reference) {
        int32_t differing = 0;
        const GlideParams glide = glide_params_in_force();
        const float x0 = trn001.x_scn_mx - ox;
        for (int nth : counts) {
            rguard00.num_threads = nth;
            ReachGrid g;
            EXPECT_TRUE(g.allocate(n, n));
            EXPECT_FALSE(rg_test::reach_call(g, glide, -100, ngri, x0, oy, oz).call.failed) << what;
            for (int pass = 1; pass <= 2; ++pass) {
                const std::string where = what + ", step " + std::to_string(ngri) + ", " + std::to_string(nth) +
                                          " threads, pass " + std::to_string(pass);
                const Cells before = cells_of(g.ppp_rch, g.n_rch, 0);
                const rg_test::ReachCallSeen call = rg_test::reach_call(g, glide, 0, ngri, x0, oy, oz);
                EXPECT_FALSE(call.call.failed) << where;
                const Cells pass_cells = cells_of(g.ppp_rch, g.n_rch, call.nex);
                restore(before, g.ppp_rch, g.n_rch);
                const Cells expected = reference(g.engine, glide, g.ppp_rch, g.n_rch);
                std::string first;
                const int32_t d = differences(pass_cells, expected, first);
                EXPECT_EQ(d, 0) << where << ": " << first;
                EXPECT_EQ(pass_cells.nex, expected.nex) << where;
                if (pass == 1 && detours) {
                    EXPECT_GT(expected.nex, 0) << where << ": no cell reached by a detour";
                }
                differing += d;
            }
        }
        return differing;
    }

    // Against the serial order of the sweeps, on 2, 3 and 8 threads (or the counts given).
    int32_t compare(const std::string& what, int32_t n, int32_t ngri, bool detours,
                    std::initializer_list<int> counts = {2, 3, 8}) {
        const float x0 = trn001.x_scn_mx - ox;
        return compare_passes(what, n, ngri, counts, detours,
                              [&](const ReachEngine& eng, const GlideParams& glide, ReachCells& ppp, ReachStates& ns) {
                                  const int32_t settled = serial_pass(eng, glide, n, ppp, ns, ngri, x0, oy, oz, 10.0f);
                                  return cells_of(ppp, ns, settled);
                              });
    }

    // Against the plain rule, on 1 and 3 threads; adds up what the plain passes did.
    int32_t compare_with_plain(const std::string& what, int32_t n, int32_t ngri, plain::Outcome& seen) {
        return compare_passes(what, n, ngri, {1, 3}, false,
                              [&](const ReachEngine& eng, const GlideParams& glide, ReachCells& ppp, ReachStates& ns) {
                                  const plain::Outcome o = plain::neighbour_pass(eng, glide, n, ppp, ns, ngri);
                                  seen.improved += o.improved;
                                  seen.ties += o.ties;
                                  return cells_of(ppp, ns, o.settled);
                              });
    }

    rg_test::ReaderEnv env;
    float ox = 0, oy = 0, oz = 0;
};

}  // namespace

TEST_F(NeighbourSweeps, ThePassGivesThePlainSerialOrdersCellsOnGeneratedLandscapes) {
    rg_test::EveryThreadTakesPart every_thread;
    constexpr int32_t nodes = 241, window = 201;
    const float mid = 45.0f + 120 * 90.0f;  // the middle node
    const RidgeSpec gapped{.xr = mid - 2500.0f, .y_lo = mid - 8000.0f, .y_hi = mid + 8000.0f, .h = 1500.0f,
                           .gap_y = mid + 2000.0f, .gap_width = 1200.0f};
    RidgeSpec wall = gapped;  // across the whole window, lower than the glider
    wall.y_lo = -1.0e6f;
    wall.y_hi = 1.0e6f;
    wall.h = 700.0f;
    wall.gap_width = 0.0f;
    const SweptLandscape table[] = {
        {"ridge with a gap", ridge(gapped, nodes), 1100.0f, true},
        {"wall across the window", ridge(wall, nodes), 900.0f, false},
        {"bowl", closed_basin(mid, mid, 200.0f, 0.08f, 0.0f, nodes), 900.0f, false},
        {"cliff", cliff(mid + 1800.0f, mid - 3000.0f, mid + 3000.0f, 1500.0f, nodes), 1000.0f, true},
        {"sea level with one hill", single_hill(mid + 3000.0f, mid, 600.0f, 2000.0f, 0.0f, nodes), 500.0f, true},
        {"mountains", alpine(nodes), 1200.0f, true},
    };
    for (const SweptLandscape& l : table) {
        install_terrain(l.terrain);
        glider_at(mid, mid, z_ground_p(mid, mid, grid_in_force()) + l.height);
        for (int32_t ngri : {8, 4, 2}) EXPECT_EQ(compare(l.name, window, ngri, l.detours), 0) << l.name << ", step " << ngri;
    }
}

TEST_F(NeighbourSweeps, ThePassGivesThePlainSerialOrdersCellsOnTheDemoGrid) {
    RG_REQUIRE_DATA();
    rg_test::EveryThreadTakesPart every_thread;
    ASSERT_TRUE(load_demo_terrain());
    float x = 0, y = 0;
    latlontoxy(projection_in_force(), 0.5f * (demo_latmin + demo_latmax), 0.5f * (demo_lonmin + demo_lonmax), x, y);
    glider_at(x, y, z_ground_p(x, y, grid_in_force()) + 900.0f);
    for (int32_t ngri : {8, 2}) EXPECT_EQ(compare("DEMO.DEM", 401, ngri, true), 0) << "step " << ngri;
}

// Towers of `h` metres over ground at 100 m, square, centred at (x, y) with half side `half`.
struct Tower {
    float x, y, half, h;
};
GlideTerrain towers(const std::vector<Tower>& ts, int32_t n) {
    GlideTerrain t = flat_plane(100.0f, n);
    t.z = [ts](float x, float y) {
        float z = 100.0f;
        for (const Tower& w : ts)
            if (std::fabs(x - w.x) <= w.half && std::fabs(y - w.y) <= w.half) z = std::max(z, 100.0f + w.h);
        return z;
    };
    return t;
}

// Towers at places and of heights drawn from a seeded generator, around (cx, cy).
std::vector<Tower> drawn_towers(unsigned seed, int count, float cx, float cy) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> at(-3500.0f, 3500.0f), half(100.0f, 400.0f), h(600.0f, 2500.0f);
    std::vector<Tower> ts;
    for (int k = 0; k < count; ++k) {
        const float dx = at(gen), dy = at(gen);
        if (std::fabs(dx) < 500.0f && std::fabs(dy) < 500.0f) continue;  // not under the glider
        ts.push_back({cx + dx, cy + dy, half(gen), h(gen)});
    }
    return ts;
}

TEST_F(NeighbourSweeps, ThePassGivesThePlainRulesCellsWithTiesWindAndTheRangesEdges) {
    constexpr int32_t nodes = 241, window = 97;  // the glider's cell on every lattice of the window
    const float mid = 45.0f + 120 * 90.0f;       // the middle node
    const float corner = 45.0f + 24 * 90.0f;     // a node whose window reaches past the terrain's corner
    const RidgeSpec gapped{.xr = mid - 1800.0f, .y_lo = mid - 8000.0f, .y_hi = mid + 8000.0f, .h = 1500.0f,
                           .gap_y = mid + 900.0f, .gap_width = 900.0f};
    struct Case {
        const char* name;
        GlideTerrain terrain;
        float x, y, height;
        float ld, wind_kmh;
        // Glides arrive exactly as high as the cell's best so far (the glide ratio decides how the
        // steps' losses round): the first in ring order keeps the cell.
        bool ties;
    };
    const Case table[] = {
        {"thin towers on the glider's row and column",
         towers({{mid + 1170.0f, mid, 40.0f, 2500.0f},
                 {mid - 1890.0f, mid, 40.0f, 2500.0f},
                 {mid, mid + 1530.0f, 40.0f, 2500.0f},
                 {mid, mid - 2250.0f, 40.0f, 2500.0f}},
                nodes),
         mid, mid, 800.0f, 33.0f, 0.0f, true},
        {"drawn towers", towers(drawn_towers(7, 14, mid, mid), nodes), mid, mid, 900.0f, 37.0f, 0.0f, true},
        {"drawn towers in wind", towers(drawn_towers(11, 14, mid, mid), nodes), mid, mid, 1000.0f, 40.0f, 35.0f, false},
        {"ridge with a gap in wind", ridge(gapped, nodes), mid, mid, 1100.0f, 40.0f, 25.0f, false},
        {"towers by the terrain's corner", towers(drawn_towers(3, 10, corner, corner), nodes), corner, corner, 900.0f,
         28.0f, 0.0f, true},
    };
    for (const Case& c : table) {
        install_terrain(c.terrain);
        glide_settings(c.ld);
        if (c.wind_kmh > 0.0f) set_wind(250.0f, c.wind_kmh);
        glider_at(c.x, c.y, z_ground_p(c.x, c.y, grid_in_force()) + c.height);
        plain::Outcome seen;
        for (int32_t ngri : {8, 4, 2})
            EXPECT_EQ(compare_with_plain(c.name, window, ngri, seen), 0) << c.name << ", step " << ngri;
        EXPECT_GT(seen.improved, 0) << c.name << ": no cell reached by a neighbour";
        if (c.ties) { EXPECT_GT(seen.ties, 0) << c.name << ": no tie between neighbours"; }
    }
}

// Hills of heights, widths and places drawn from a seeded generator over ground at z0, steep or gentle.
GlideTerrain drawn_hills(unsigned seed, int count, float cx, float cy, float z0, float steepness, int32_t n) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> at(-6000.0f, 6000.0f), h(300.0f, 2200.0f), w(600.0f, 2500.0f);
    struct Hill {
        float x, y, h, r;
    };
    std::vector<Hill> hills;
    for (int k = 0; k < count; ++k) {
        const float dx = at(gen), dy = at(gen);
        if (std::fabs(dx) < 700.0f && std::fabs(dy) < 700.0f) continue;  // not under the glider
        hills.push_back({cx + dx, cy + dy, h(gen), w(gen) / steepness});
    }
    GlideTerrain t = flat_plane(z0, n);
    t.z = [hills, z0](float x, float y) {
        float z = z0;
        for (const Hill& hl : hills) {
            const float d = std::hypot(x - hl.x, y - hl.y);
            if (d < hl.r) z = std::max(z, z0 + hl.h * (1.0f - d / hl.r));
        }
        return z;
    };
    return t;
}

// A neighbour pass whose listing and packing run on the thread team gives the cells the plain serial
// order gives, on 1, 2, 3 and 8 threads, whatever the landscape: hills drawn from
// several seeds (gentle and steep), a ridge, flat ground, a steep slope.
TEST_F(NeighbourSweeps, TheSweepsOnSeveralThreadsGiveTheSerialOrdersCellsOverDrawnLandscapes) {
    rg_test::EveryThreadTakesPart every_thread;
    constexpr int32_t nodes = 241, window = 201;
    const float mid = 45.0f + 120 * 90.0f;  // the middle node
    struct Case {
        std::string name;
        GlideTerrain terrain;
        float height;
    };
    std::vector<Case> table;
    for (unsigned seed : {1u, 2u, 5u, 9u}) {
        table.push_back({"gentle hills, seed " + std::to_string(seed), drawn_hills(seed, 30, mid, mid, 200.0f, 1.0f, nodes),
                         1000.0f});
        table.push_back({"steep hills, seed " + std::to_string(seed), drawn_hills(seed + 100, 40, mid, mid, 0.0f, 4.0f, nodes),
                         1200.0f});
    }
    table.push_back({"ridge", ridge(RidgeSpec{.xr = mid + 2500.0f, .y_lo = mid - 6000.0f, .y_hi = mid + 6000.0f,
                                              .h = 1400.0f, .gap_y = mid, .gap_width = 800.0f},
                                    nodes),
                     1100.0f});
    table.push_back({"flat", flat_plane(300.0f, nodes), 800.0f});
    table.push_back({"steep slope", constant_slope(0.0f, 0.25f, nodes), 900.0f});
    for (const Case& c : table) {
        install_terrain(c.terrain);
        glider_at(mid, mid, z_ground_p(mid, mid, grid_in_force()) + c.height);
        for (int32_t ngri : {4, 2})
            EXPECT_EQ(compare(c.name, window, ngri, false, {1, 2, 3, 8}), 0) << c.name << ", step " << ngri;
    }
}
