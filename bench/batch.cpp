// A batch of 20 generated 3-hour Condor tracks over the demo landscape, through the load road of each
// flight (track reading, whole-second fixes, terrain window and grid, landing zones, check): flights
// per second, the share of the terrain loading, and the peak memory of the process.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "app/startup.hpp"
#include "foundation/logfile.hpp"
#include "foundation/timers.hpp"
#include "foundation/units.hpp"
#include "shared/shared_state.hpp"
#include "terrain/geogra.hpp"
#include "tools/generators/ftr_writer.hpp"
#include "tools/rgdemo/demo_landscape.hpp"
#include "support/flight_support.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kFlights = 20;
constexpr int kSeconds = 3 * 3600;

struct Batch {
    fs::path dir;
    rg_demo::DemoFiles demo;
    std::vector<fs::path> tracks;
    std::vector<int32_t> fixes;  // fixes of each track
    Batch() {
        setenv("RANGEGUARD_DIALOGS", "none", 1);
        dir = fs::temp_directory_path() / ("rg-bench-batch-" + std::to_string(::getpid()));
        demo = rg_demo::write_demo(dir / "demo");
        // Each flight takes off from the airfield, circles it at about 1500 m on its own radius and lands:
        // one fix a second for 3 hours.
        for (int f = 0; f < kFlights; ++f) {
            rg_test::FtrTrack t;
            t.version = 2050;
            t.landscape = rg_demo::kLandscape;
            t.weather_zones = {rg_test::FtrWeatherZone{}};
            for (const rg_demo::Fix& x : rg_demo::flight_circling(kSeconds, 2000.0f + 300.0f * float(f)))
                t.fixes.push_back({11.0 + x.t / 3600.0, x.x, x.y, x.z, 0.0f});
            fixes.push_back(int32_t(t.fixes.size()));
            t.trailer = rg_test::ftr_trailer(1, 11.0f, 3.0f, 11.0f, 3.0f, 1, 0, 0, 0, 0);
            tracks.push_back(dir / ("flight" + std::to_string(f) + ".ftr"));
            rg_test::write_ftr(tracks.back(), t);
        }
    }
    ~Batch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Batch& batch() {
    static Batch b;
    return b;
}

void batch_state() {
    reset_shared_state();
    set_startup_values();
    init_units();
    set_log_file_name((batch().dir / "bench.log").string());
    verdbg00.qdis_wrn = true;
    rguard00.qautowg = false;
    rguard02.qbatch = true;
    cmndta000.app_name = "Rangeguard";
    inst00.instpath2 = (batch().demo.wine_prefix / "drive_c" / "Condor2").string();
    inst00.condor_version = 2;
    rguard01.lnd_path = inst00.instpath2 + "/Landscapes";
    loca00.nbcup = 1;
    rguard01.cupfile(1) = batch().demo.cup.string();
}

// Runs f with standard output closed to the load road's console trace.
template <class F>
void silently(F f) {
    std::fflush(stdout);
    const int saved = dup(1);
    std::FILE* null = std::fopen("/dev/null", "w");
    if (null) dup2(fileno(null), 1);
    f();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    if (null) std::fclose(null);
}

double peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void BM_BatchOf20ThreeHourTracks(benchmark::State& state) {
    batch();
    batch_state();
    double terrain_s = 0.0, total_s = 0.0;
    int loaded = 0;
    LoadMemory kept;
    for (auto _ : state) {
        silently([&] {
            for (std::size_t i = 0; i < batch().tracks.size(); ++i) {
                const fs::path& p = batch().tracks[i];
                const float t0 = elapsed_time();
                FlightDisplay out;
                open_file(p.string(), out, kept, SettingsWind{});  // tracks carry the wind of their own plan
                total_s += double(elapsed_time() - t0);
                if (rg_test::flight().ntot == batch().fixes[i]) ++loaded;
                // The terrain part on its own: the same load of the grid and landing zones again.
                const float t1 = elapsed_time();
                geogra_flight(rg_test::flight(), load_neighbours(fields_of(lz0000))).result;
                terrain_s += double(elapsed_time() - t1);
            }
        });
    }
    const double n = double(state.iterations()) * kFlights;
    state.counters["flights_per_s"] = n / total_s;  // the load road alone, without the extra terrain load
    state.counters["ms_per_flight"] = 1000.0 * total_s / n;
    state.counters["terrain_ms_per_flight"] = 1000.0 * terrain_s / n;
    state.counters["loaded"] = double(loaded) / double(state.iterations());
    state.counters["check"] = flight_check_available() ? 1 : 0;
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_BatchOf20ThreeHourTracks)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
