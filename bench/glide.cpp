// Straight glides per second over the in-memory test terrains and over the sample grid DEMO.DEM, and
// one landing-zone build over France.cup (1218 landable fields) on the DEMO.DEM window.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "terrain/geogra.hpp"
#include "fixtures/demo_terrain.hpp"
#include "fixtures/glide_terrain.hpp"
#include "fixtures/reader_env.hpp"
#include "reach/get_lz.hpp"
#include "reach/topogr.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/topogr.hpp"

namespace {

// A glide to time: a start with its altitude, and a target given by position alone.
struct Line {
    float x0, y0, z0, x1, y1;
};

// Glides from random points of the window toward random points 2 to 30 km away, starting 300 to
// 3300 m above the terrain.
std::vector<Line> lines_in_window(int n) {
    std::vector<Line> v;
    // The fixed seed gives the same sequence at each call, so runs over the same terrain time the
    // same glides.
    unsigned s = 2024;
    auto rnd = [&s]() {
        s = s * 1103515245u + 12345u;
        // Takes 16 bits from the middle of the state and scales them to 0..1, both ends included:
        // 65535 gives exactly 1.
        return float((s >> 8) & 0xFFFF) / 65535.0f;
    };
    const float w = trn001.xmax_r - trn001.xmin_r, h = trn001.ymax_r - trn001.ymin_r;
    while (int(v.size()) < n) {
        Line l{};
        // Starts keep a margin of a tenth of the window on each side: in a window 100 km wide they
        // lie between 10 and 90 km from its west edge.
        l.x0 = trn001.xmin_r + 0.1f * w + 0.8f * w * rnd();
        l.y0 = trn001.ymin_r + 0.1f * h + 0.8f * h * rnd();
        const float d = 2000.0f + 28000.0f * rnd(), a = 6.2831853f * rnd();
        l.x1 = l.x0 + d * std::cos(a);
        l.y1 = l.y0 + d * std::sin(a);
        // A target outside the window is dropped and the whole glide drawn again, so long glides
        // are rarer than an even draw would give. The window must have room for glides of at least
        // 2 km, or the loop would not end.
        if (l.x1 < trn001.xmin_r || l.x1 > trn001.xmax_r || l.y1 < trn001.ymin_r || l.y1 > trn001.ymax_r) continue;
        float zg = z_ground_p(l.x0, l.y0, grid_in_force());
        l.z0 = zg + 300.0f + 3000.0f * rnd();
        v.push_back(l);
    }
    return v;
}

void run_glides(benchmark::State& state, const std::vector<Line>& lines) {
    // Goes round the list in order, starting over after the last line, so the list must not be
    // empty.
    std::size_t k = 0;
    int64_t reached = 0;
    const GlideParams glide = glide_params_in_force();
    for (auto _ : state) {
        const Line& l = lines[k++ % lines.size()];
        // Fresh copies for each glide, so the stored lines stay the same whatever the call does to
        // its arguments.
        float x = l.x0, y = l.y0, z = l.z0, zg = 0, dhg = 0;
        reached += ligne_droite(glide, false, x, y, z, l.x1, l.y1, grid_in_force(), zg, dhg) ? 1 : 0;
        // Keeps the compiler from treating the glide's output as unused.
        benchmark::DoNotOptimize(dhg);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["reached_share"] = double(reached) / double(std::max<int64_t>(1, state.iterations()));
}

void BM_GlideHarness(benchmark::State& state) {
    reset_shared_state();
    using namespace rg_fixture;
    switch (state.range(0)) {
        case 0: install_terrain(flat_plane(200.0f, 401)); break;
        case 1: {
            RidgeSpec r;
            r.xr = 18000.0f;
            r.y_lo = 5000.0f;
            r.y_hi = 30000.0f;
            install_terrain(ridge(r, 401));
            break;
        }
        default: install_terrain(alpine(401)); break;
    }
    // Must follow the terrain installation: the lines are drawn from the window in trn001 and the
    // heights of the grid in force.
    const std::vector<Line> lines = lines_in_window(4096);
    state.SetLabel(state.range(0) == 0 ? "flat" : state.range(0) == 1 ? "ridge" : "alpine");
    run_glides(state, lines);
}
BENCHMARK(BM_GlideHarness)->Arg(0)->Arg(1)->Arg(2);

void BM_GlideDemoDem(benchmark::State& state) {
    if (!rg_fixture::load_demo_terrain()) {
        state.SkipWithError("sample folder tests/data absent");
        return;
    }
    // Drawn from the window the sample load has just set, before the timed loop starts.
    const std::vector<Line> lines = lines_in_window(4096);
    run_glides(state, lines);
}
BENCHMARK(BM_GlideDemoDem);

void BM_GetLzFrance(benchmark::State& state) {
    rg_test::ReaderEnv env;
    if (!rg_fixture::load_demo_terrain()) {
        state.SkipWithError("sample folder tests/data absent");
        return;
    }
    rd_fpl_4.tp_septhr = 1500.0f;
    loca00.nbcup = 1;
    rguard01.cupfile(1) = rg_test::data_file("cup/France.cup").string();
    // Every field counts as a candidate, to time the duplicate scan too.
    trn002.qshow_unreach = true;
    // The inputs are gathered once, after the settings above, so the loop times get_lz without
    // them.
    const GlideParams glide = glide_params_in_force();
    const Landscape land = landscape_in_force();
    const Fields in_force = fields_of(lz0000);
    int32_t nb_lnd = 0;
    // Each result is a temporary dropped at the end of the statement, so releasing it counts in
    // the time; only the field count is kept.
    for (auto _ : state) nb_lnd = get_lz(land, in_force, false, glide).table->nb_lnd();
    state.counters["nb_lnd"] = nb_lnd;
}
BENCHMARK(BM_GetLzFrance)->Unit(benchmark::kMillisecond);

}  // namespace
