// Terrain loading rates: a 4000 x 4000-cell .trn (32 MB) and a 3600 x 3600 .asc, against the rate of
// plain reads of the same files (MB/s; the files sit in the page cache after the first pass).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "fixtures/terrain_fixtures.hpp"
#include "foundation/utm.hpp"
#include "shared/shared_state.hpp"
#include "terrain/geogra.hpp"
#include "terrain/read_trn.hpp"
#include "support/flight_support.hpp"

namespace fs = std::filesystem;

namespace {

struct Files {
    fs::path dir;
    std::string trn, asc;
    Files() {
        setenv("RANGEGUARD_DIALOGS", "none", 1);
        dir = fs::temp_directory_path() / ("rg-bench-terrain-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        trn = (dir / "big.trn").string();
        asc = (dir / "big.asc").string();
        rg_fixture::TrnGrid t;
        t.lng = t.larg = 4000;
        t.z = [](int32_t i, int32_t j) { return int16_t((i * 7 + j * 13) % 3000); };
        rg_fixture::write_trn(trn, t);
        rg_fixture::AscGrid a;
        a.ncols = a.nrows = 3600;
        a.xllcorner = 9.0;
        a.yllcorner = 45.0;
        a.cellsize = 1.0 / 3600.0;  // 1" cells: a 1 x 1 degree tile
        a.z = [](int32_t c, int32_t r) { return std::to_string((c * 3 + r * 5) % 2900 - 10); };
        rg_fixture::write_asc(asc, a);
    }
    ~Files() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Files& files() {
    static Files f;
    return f;
}

double size_of(const std::string& p) { return double(fs::file_size(p)); }

void quiet_state() {
    reset_shared_state();
    verdbg00.qdis_wrn = true;
    rguard02.qbatch = true;
    loca00.fcalc_igc = 30.0f;
}

// Baseline: reading the file into memory in 1 MB blocks.
void BM_PlainRead(benchmark::State& state, bool asc) {
    const std::string& p = asc ? files().asc : files().trn;
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        std::FILE* f = std::fopen(p.c_str(), "rb");
        std::size_t n = 0, k;
        while ((k = std::fread(buf.data(), 1, buf.size(), f)) > 0) n += k;
        std::fclose(f);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * size_of(p)));
}
BENCHMARK_CAPTURE(BM_PlainRead, trn, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainRead, asc, true)->Unit(benchmark::kMillisecond);

// The whole .trn into the elevation grid through the loader (a -chk load: every cell).
void BM_TrnLoadWhole(benchmark::State& state) {
    const std::string& p = files().trn;
    for (auto _ : state) {
        quiet_state();
        rguard00.qcheck_cup = true;
        trn00c.trnfile = p;
        if (geogra_flight(rg_test::flight()).result != 1) state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * size_of(p)));
}
BENCHMARK(BM_TrnLoadWhole)->Unit(benchmark::kMillisecond);

// The .asc grid parsed into 16-bit values (header and grid readers of the loader).
void BM_AscParse(benchmark::State& state) {
    const std::string& p = files().asc;
    std::vector<int16_t> g;
    for (auto _ : state) {
        asc_header_t h;
        if (read_asc_header(p, h, false) != 0 || read_asc_grid(p, h, g) != 0) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(g.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * size_of(p)));
}
BENCHMARK(BM_AscParse)->Unit(benchmark::kMillisecond);

// The .asc through the loader: parse, then resampling of the whole 1 x 1 degree tile onto 90 m cells
// (about 870 x 1230 cells, one inverse projection each). With `kept`, the loads keep the grid for the
// next one as a run does (after the first, resampling only).
void asc_load_whole(benchmark::State& state, bool kept) {
    const std::string& p = files().asc;
    TerrainCache run;
    for (auto _ : state) {
        quiet_state();
        rguard02.qgenmap = true;
        trn00c.trnfile = p;
        float rxm = 0, rym = 0;
        utm_init(p, rxm, rym);
        const TerrainLoad load =
            kept ? geogra_flight(rg_test::flight(), trn00c.trnfile, run, {}) : geogra_flight(rg_test::flight());
        if (load.result != 1) state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * size_of(p)));
    state.counters["cells"] = double(trn001.ni_00) * trn001.nj_00;
}
void BM_AscLoadWhole(benchmark::State& state) { asc_load_whole(state, false); }
BENCHMARK(BM_AscLoadWhole)->Unit(benchmark::kMillisecond);
void BM_AscLoadKept(benchmark::State& state) { asc_load_whole(state, true); }
BENCHMARK(BM_AscLoadKept)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// The two parts of a whole .trn load: reading the records into an allocated grid, and the grid's
// allocation (4 bytes per cell, zero-filled).
void BM_TrnWindowOnly(benchmark::State& state) {
    const std::string& p = files().trn;
    trn_header_t h;
    read_trn_header(p, h);
    FArray<float, 2> zp;
    zp.allocate({1, 4000}, {1, 4000});
    for (auto _ : state) {
        if (read_trn_window(p, h, 1, 1, 4000, 4000, zp) != 0) state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * size_of(p)));
}
BENCHMARK(BM_TrnWindowOnly)->Unit(benchmark::kMillisecond);
void BM_ZpAlloc(benchmark::State& state) {
    for (auto _ : state) {
        FArray<float, 2> zp;
        zp.allocate({1, 4000}, {1, 4000});
        benchmark::DoNotOptimize(zp.data());
    }
}
BENCHMARK(BM_ZpAlloc)->Unit(benchmark::kMillisecond);
}  // namespace
