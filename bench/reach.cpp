// One reach computation at the default settings (1121-cell window, steps 8 -> 4 -> 2, one neighbour
// pass more per step) from the highest fix of DEMO.IGC over DEMO.DEM (alpine) and from a fix 1000 m
// over the flat generated terrain, for 1, 2, 4 and 8 threads: wall time of the whole computation and
// per pass (candidate, direct at each step, neighbour passes and inside them the listing and packing, the
// sweeps proper and the self-check, refinement, heights), terrain queries (all,
// and those of the neighbour passes' glides), the most threads a pass used, the process's peak memory
// and a checksum of the cell arrays. The same over a generated landscape of Condor's size (4000 x 4000
// cells of 90 m, ridges and valleys) from 3000 m with a glide ratio of 40.
//
// BM_FirstReach*: one computation with a new grid, nothing computed before in the process: the wait of
// a pilot's first reach, allocation of the arrays included. Run each alone in a process to time a
// process's first reach, e.g. --benchmark_filter='BM_FirstReachDemo/8/' (repeat the process for a
// median).
//
// Every thread a pass is given takes part (PassSharing::fixed_shares), so that thread counts compare
// on a machine that other work keeps busy; BM_ReachAlpineDemoIdleCores shares them as the program does
// (PassSharing::idle_cores: no more threads than the cores other programs leave idle, a worker that
// comes late holding nobody up), which on a busy machine tells what a pilot waits for.
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "fixtures/demo_terrain.hpp"
#include "fixtures/glide_terrain.hpp"
#include "fixtures/reader_env.hpp"
#include "foundation/threads.hpp"
#include "reach/reach_driver.hpp"
#include "shared/reach_records.hpp"
#include "shared/shared_state.hpp"
#include "support/flight_support.hpp"

namespace {

void default_reach_settings(int threads) {
    rguard00.nrcdim0 = 1121;
    rguard00.max_gri = 8;
    rguard00.min_gri = 2;
    rguard00.max_pass = 1;
    rguard00.qdecentr = false;
    rguard00.num_threads = threads;  // each benchmark's grid fixes its thread count at its first computation
}

// FNV-1a over the bytes of the cell arrays and the links, its low 32 bits (exact in a counter).
double checksum(const ReachGrid& g) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
    };
    mix(g.ppp_rch.data(), g.ppp_rch.size() * sizeof(float));
    mix(g.n_rch.data(), g.n_rch.size() * sizeof(int32_t));
    mix(reachable_mod.l_connect.data(), reachable_mod.l_connect.size() * sizeof(int32_t));
    return double(h & 0xffffffffull);
}

void report(benchmark::State& state, const ReachRun& r, int n) {
    double direct[9] = {}, neigh[9] = {}, refine = 0;
    int64_t queries = 0, neigh_queries = 0;
    for (const ReachPass& p : r.passes) {
        queries += p.queries;
        if (p.kind == "neighbour") {
            neigh[p.ngri] += p.seconds;
            neigh_queries += p.queries;
        } else if (p.kind == "refine") refine += p.seconds;
        else direct[p.ngri] += p.seconds;
    }
    auto ms = [n](double s) { return 1000.0 * s / n; };
    state.counters["threads"] = r.threads;
    state.counters["used"] = r.took_part;  // the most threads one pass of any run used
    state.counters["cand_ms"] = ms(r.candidate_seconds);
    state.counters["dir8_ms"] = ms(direct[8] - r.candidate_seconds);
    state.counters["dir4_ms"] = ms(direct[4]);
    state.counters["dir2_ms"] = ms(direct[2]);
    state.counters["nb8_ms"] = ms(neigh[8]);
    state.counters["nb4_ms"] = ms(neigh[4]);
    state.counters["nb2_ms"] = ms(neigh[2]);
    state.counters["refine_ms"] = ms(refine);
    state.counters["agl_ms"] = ms(r.heights_seconds);
    // Inside the neighbour passes: the listing and packing (thread team), the sweeps proper and the
    // self-checks (the calling thread alone: the serial part of the computation on several threads).
    state.counters["list_ms"] = ms(r.listing_seconds);
    state.counters["sweep_ms"] = ms(r.sweep_seconds);
    state.counters["check_ms"] = ms(r.check_seconds);
    state.counters["queries"] = double(queries);
    state.counters["nb_queries"] = double(neigh_queries);  // those of the neighbour passes' glides
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_MB"] = double(ru.ru_maxrss) / 1024.0;
}

// Sums the per-pass figures of n runs into acc (same passes every run).
void accumulate(ReachRun& acc, const ReachRun& r) {
    if (acc.passes.empty()) {
        acc = r;
        return;
    }
    for (std::size_t k = 0; k < acc.passes.size() && k < r.passes.size(); ++k) acc.passes[k].seconds += r.passes[k].seconds;
    acc.took_part = std::max(acc.took_part, r.took_part);
    acc.candidate_seconds += r.candidate_seconds;
    acc.heights_seconds += r.heights_seconds;
    acc.listing_seconds += r.listing_seconds;
    acc.sweep_seconds += r.sweep_seconds;
    acc.check_seconds += r.check_seconds;
}

// The process's anonymous memory on huge pages (AnonHugePages of /proc/self/smaps_rollup), kB; 0 where
// the system does not tell it.
double huge_page_kb() {
    std::ifstream in("/proc/self/smaps_rollup");
    std::string key;
    double kb = 0;
    while (in >> key) {
        if (key == "AnonHugePages:") {
            in >> kb;
            return kb;
        }
        in.ignore(1 << 20, '\n');
    }
    return 0;
}

int64_t minor_faults() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return int64_t(ru.ru_minflt);
}

void run_reach(benchmark::State& state, float x0, float y0, float z0, float t0, int32_t nt0,
               PassSharing sharing = PassSharing::fixed_shares) {
    set_pass_sharing(sharing);
    ReachGrid grid;
    ReachRun r, acc;
    int n = 0;
    const GlideParams glide = glide_params_in_force();
    const double huge0 = huge_page_kb();
    const int64_t faults0 = minor_faults();
    for (auto _ : state) {
        compute_reach(grid, glide, rg_test::flight(), x0, y0, z0, t0, nt0, r);
        accumulate(acc, r);
        ++n;
    }
    // Page faults of the computations (per computation) and the huge pages they added to the process.
    state.counters["faults"] = double(minor_faults() - faults0) / std::max(n, 1);
    state.counters["huge_MB"] = (huge_page_kb() - huge0) / 1024.0;
    report(state, acc, n);
    state.counters["sum32"] = checksum(grid);
    // The extent of the last computation (the box of its reached cells and its farthest reach).
    state.counters["box_m"] = double(r.pmima(1)) + double(r.pmima(2)) + double(r.pmima(3)) + double(r.pmima(4));
    state.counters["far_m"] = r.pmima(5);
    set_pass_sharing(PassSharing::idle_cores);
}

// The demo flight over DEMO.DEM, the highest fix; false when the sample folder is absent.
bool demo_start(benchmark::State& state, float& x, float& y, float& z, float& t, int32_t& k) {
    if (!rg_fixture::load_demo_flight()) {
        state.SkipWithError("sample folder tests/data absent");
        return false;
    }
    int32_t best = 1;
    for (int32_t m = 1; m <= rg_test::flight().ntot; ++m)
        if (rg_test::flight().ppsec(3, m) > rg_test::flight().ppsec(3, best)) best = m;
    const auto& p = rg_test::flight().ppsec;
    state.SetLabel("fix " + std::to_string(best) + " at " + std::to_string(int(p(3, best))) + " m");
    x = frame_flip_x(p(1, best));
    y = p(2, best);
    z = p(3, best);
    t = p(0, best);
    k = best;
    return true;
}

// A landscape of Condor's size (4000 x 4000 cells of 90 m, ridges and valleys between 300 and 3000 m)
// and a glider over its middle at 3000 m, glide ratio 40, two fixes a second apart.
void condor_start(float& x, float& y, float& z) {
    using namespace rg_fixture;
    install_terrain(alpine(4000));
    glide_settings(40.0f);
    x = node_x(2000);
    y = node_y(2000);
    z = 3000.0f;
    rg_test::flight().ppsec.allocate({0, 4}, {1, 2});
    for (int k = 1; k <= 2; ++k) {
        rg_test::flight().ppsec(0, k) = float(k);
        rg_test::flight().ppsec(1, k) = x;
        rg_test::flight().ppsec(2, k) = y;
        rg_test::flight().ppsec(3, k) = z;
    }
    rg_test::flight().ntot = 2;
    x = frame_flip_x(x);
}

void BM_ReachCondor(benchmark::State& state) {
    rg_test::ReaderEnv env;
    float x, y, z;
    condor_start(x, y, z);
    default_reach_settings(int(state.range(0)));
    run_reach(state, x, y, z, 2.0f, 2);
}
BENCHMARK(BM_ReachCondor)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The reach from the highest fix of DEMO.IGC over DEMO.DEM, the passes shared as `sharing` says.
void demo_reach(benchmark::State& state, PassSharing sharing = PassSharing::fixed_shares) {
    rg_test::ReaderEnv env;
    float x, y, z, t;
    int32_t k;
    if (!demo_start(state, x, y, z, t, k)) return;
    default_reach_settings(int(state.range(0)));
    run_reach(state, x, y, z, t, k, sharing);
}

void BM_FirstReachDemo(benchmark::State& state) { demo_reach(state); }
BENCHMARK(BM_FirstReachDemo)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_FirstReachCondor(benchmark::State& state) {
    rg_test::ReaderEnv env;
    float x, y, z;
    condor_start(x, y, z);
    default_reach_settings(int(state.range(0)));
    run_reach(state, x, y, z, 2.0f, 2);
}
BENCHMARK(BM_FirstReachCondor)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_ReachAlpineDemo(benchmark::State& state) { demo_reach(state); }
BENCHMARK(BM_ReachAlpineDemo)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_ReachAlpineDemoIdleCores(benchmark::State& state) { demo_reach(state, PassSharing::idle_cores); }
BENCHMARK(BM_ReachAlpineDemoIdleCores)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_ReachFlat(benchmark::State& state) {
    rg_test::ReaderEnv env;
    using namespace rg_fixture;
    install_terrain(flat_plane(200.0f, 1301));
    default_reach_settings(int(state.range(0)));
    const float x = node_x(651), y = node_y(651);
    rg_test::flight().ppsec.allocate({0, 4}, {1, 2});
    for (int k = 1; k <= 2; ++k) {
        rg_test::flight().ppsec(0, k) = float(k);
        rg_test::flight().ppsec(1, k) = x;
        rg_test::flight().ppsec(2, k) = y;
        rg_test::flight().ppsec(3, k) = 1200.0f;
    }
    rg_test::flight().ntot = 2;
    run_reach(state, frame_flip_x(x), y, 1200.0f, 2.0f, 2);
}
BENCHMARK(BM_ReachFlat)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
