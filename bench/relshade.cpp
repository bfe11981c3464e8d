// Relief-shading speed on a generated 1024 x 1024 window of hills and valleys, in pixels per second,
// for each light. The shading's console lines go to /dev/null while it runs.
#include <cmath>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/relshade.hpp"

namespace {

void BM_Relshade(benchmark::State& state) {
    constexpr int n = 1024;
    reset_shared_state();
    verdbg00.qdis_wrn = true;
    rguard02.qbatch = true;
    rg_test::TempDir dir;
    rg_test::write_file(dir / "AltCol.txt", "[RGB]\n0 110 160 215\n500 200 238 168\n1500 245 222 166\n"
                                            "2500 218 210 205\n9000 255 255 255\n");
    cmndta000.app_path = dir.path().string() + "/";
    relsh001.relsh_smin = 10.0f;
    relsh001.relsh_smax = 60.0f;
    relsh001.relsh_cntr = 4.0f;
    relsh001.relsh_swnd = 30.0f;
    relsh001.annee = 2023;
    relsh001.mois = 6;
    relsh001.jour = 21;
    relsh001.heure = 10.0f;
    relsh001.cur_lat = 46.0f;
    loca00.wnd_x = 3.0f;
    loca00.wnd_y = -5.0f;
    rguard00.nrelsha = int32_t(state.range(0));
    trn001.ni_00 = trn001.nj_00 = n;
    trn001.rew = trn001.rns = 90.0f;
    if (!altitude.zp.allocate({1, n}, {1, n})) {
        state.SkipWithError("no memory for the grid");
        return;
    }
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i)
            altitude.zp(i, j) = 1200.0f + 900.0f * std::sin(float(i) / 37.0f) * std::cos(float(j) / 53.0f) +
                                150.0f * std::sin(float(i + 2 * j) / 7.0f);
    std::vector<uint8_t> img(std::size_t(n) * n * 3);
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (auto _ : state) {
        relshade(n, n, 3, img);
        benchmark::DoNotOptimize(img.data());
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    state.SetItemsProcessed(int64_t(state.iterations()) * n * n);
    altitude.zp.deallocate();
}
BENCHMARK(BM_Relshade)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
