// z_ground_p throughput on a 1024 x 1024-cell window: queries per second on one thread and on every
// core (the reach engine calls it from parallel threads).
#include <cmath>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "shared/shared_state.hpp"
#include "terrain/topogr.hpp"

namespace {

struct Window {
    std::vector<float> xs, ys;
    Window() {
        reset_shared_state();
        const int32_t n = 1024;
        trn001.i_00 = 201;
        trn001.j_00 = 301;
        trn001.ni_00 = trn001.nj_00 = n;
        trn001.xmin_r = 200 * 90.0f;
        trn001.ymin_r = 300 * 90.0f;
        altitude.zp.allocate({1, n}, {1, n});
        for (int32_t j = 1; j <= n; ++j)
            for (int32_t i = 1; i <= n; ++i)
                altitude.zp(i, j) = 500.0f + 300.0f * std::sin(float(i) * 0.05f) * std::cos(float(j) * 0.03f);
        // Points along glide lines: mostly inside, a few outside the window.
        unsigned s = 12345;
        for (int k = 0; k < (1 << 16); ++k) {
            s = s * 1103515245u + 12345u;
            xs.push_back(trn001.xmin_r - 1000.0f + float(s % 94000u));
            s = s * 1103515245u + 12345u;
            ys.push_back(trn001.ymin_r - 1000.0f + float(s % 94000u));
        }
    }
};

Window& window() {
    static Window w;
    return w;
}

void BM_ZGroundP(benchmark::State& state) {
    const Window& w = window();
    const std::size_t n = w.xs.size();
    const TerrainGrid g = grid_in_force();
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::size_t k = 0; k < n; ++k) sum += z_ground_p(w.xs[k], w.ys[k], g);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}
BENCHMARK(BM_ZGroundP)->Threads(1)->UseRealTime();
BENCHMARK(BM_ZGroundP)->Threads(int(std::thread::hardware_concurrency()))->UseRealTime();

void BM_RechxyIThenZGroundI(benchmark::State& state) {
    const Window& w = window();
    const std::size_t n = w.xs.size();
    const TerrainGrid g = grid_in_force();
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::size_t k = 0; k < n; ++k) {
            int32_t ii, jj;
            float tx, ty;
            if (rechxy_i(g, w.xs[k], w.ys[k], ii, jj, tx, ty)) sum += z_ground_i(ii, jj, tx, ty, g);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}
BENCHMARK(BM_RechxyIThenZGroundI)->Threads(1)->UseRealTime();

}  // namespace
