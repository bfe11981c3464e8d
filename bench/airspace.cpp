// Airspace: reading AirspaceAus-DAA.txt (662 zones) in zones per second, and the per-fix zone test
// of a 5000-fix flight against it in zone tests (fixes) per second. The console traces go to
// /dev/null and the log to a scratch file. Skipped when the public sample folder is absent.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "airspace/airspace.hpp"
#include "tools/generators/airspace_frame.hpp"
#include "airspace/topogr_as.hpp"
#include "foundation/logfile.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"

namespace {

constexpr int kFixes = 5000;

// No dialogs, the log to a scratch file.
struct Quiet {
    rg_test::TempDir dir;
    Quiet() {
        setenv("RANGEGUARD_DIALOGS", "none", 1);
        set_log_file_name((dir.path() / "bench.log").string());
    }
};

// Standard output (the routines' console traces) to /dev/null for a scope.
class NoTrace {
public:
    NoTrace() {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        const int fd = ::open("/dev/null", O_WRONLY);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::close(fd);
        }
    }
    ~NoTrace() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
        }
    }

private:
    int saved_ = -1;
};

struct Setup {
    Quiet quiet;
    std::string file;
    as_frame::Display* display = nullptr;
    std::vector<float> xs, ys, zs;
    Setup() {
        const auto p = rg_test::data_file("openair/AirspaceAus-DAA.txt");
        if (p.empty() || !std::filesystem::exists(p)) return;
        file = p.string();
        reset_shared_state();
        verdbg00.qdis_wrn = true;
        as_frame::start_up_classes();
        // Frame around Sydney; every zone of the continent kept.
        as_frame::frame_around(-33.9, 151.2, 1.0e6f);
        as_frame::window(-1.0e9f, 1.0e9f, -1.0e9f, 1.0e9f);
        as0003.qshow_unreach_as = true;
        loca00.dt_chk = 20.0f;
        {
            NoTrace no_trace;
            display = new as_frame::Display();
        }
        // A flight of 5000 fixes: a loop of 60 km radius around Sydney, climbing and sinking between
        // 300 and 3300 m; flat ground at 50 m under a 140 km window.
        const float c = 1.0e6f;
        for (int k = 0; k < kFixes; ++k) {
            const double t = 2.0 * std::numbers::pi * k / kFixes;
            xs.push_back(c + 60000.0f * float(std::cos(t)));
            ys.push_back(c + 60000.0f * float(std::sin(t)));
            zs.push_back(1800.0f + 1500.0f * float(std::sin(7.0 * t)));
        }
        as_frame::flat_ground(1600, 1600, 50.0f);
        trn001.i_00 = int32_t((c - 70000.0f) / 90.0f);
        trn001.j_00 = int32_t((c - 70000.0f) / 90.0f);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_ReadAirspaceAus(benchmark::State& state) {
    Setup& s = setup();
    if (s.file.empty()) {
        state.SkipWithError("public sample folder tests/data is absent");
        return;
    }
    const int32_t room = int32_t(state.range(0));
    int64_t zones = 0;
    NoTrace no_trace;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.display->read(s.file, airspace_room(64).zones, room));
        zones += s.display->info.zones_in_file;
    }
    state.counters["zones_kept"] = double(as0001.nb_zon);
    state.counters["zones_read/s"] = benchmark::Counter(double(zones), benchmark::Counter::kIsRate);
}
// The room of the settings' default, and a room of 50000 points (where reading stops at zone 151).
BENCHMARK(BM_ReadAirspaceAus)->Arg(airspace_room(64).points)->Arg(50000)->Unit(benchmark::kMillisecond);

// The same file read for a later flight of a run, from what the run kept of it (as a batch reads it):
// arg 0 every zone kept, 1 a flight's window of 140 km around Sydney.
void BM_ReadAirspaceAusKept(benchmark::State& state) {
    Setup& s = setup();
    if (s.file.empty()) {
        state.SkipWithError("public sample folder tests/data is absent");
        return;
    }
    const float c = 1.0e6f;
    if (state.range(0) == 1) as_frame::window(c - 70000.0f, c + 70000.0f, c - 70000.0f, c + 70000.0f);
    const AsRoom room = airspace_room(64);
    as_frame::Display& d = *s.display;
    as000c.aspfile = s.file;
    AirspaceTextKeep keep;
    NoTrace no_trace;
    d.nbzon = 0;
    benchmark::DoNotOptimize(read_airspace(0, d.sp, d.sb, d.nbzon, d.zon, d.pp, room.zones, room.points, &keep));
    for (auto _ : state) {
        d.nbzon = 0;
        benchmark::DoNotOptimize(read_airspace(0, d.sp, d.sb, d.nbzon, d.zon, d.pp, room.zones, room.points, &keep));
    }
    state.counters["zones_kept"] = double(d.nbzon);
    as_frame::window(-1.0e9f, 1.0e9f, -1.0e9f, 1.0e9f);
}
BENCHMARK(BM_ReadAirspaceAusKept)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ZoneTestsFlight(benchmark::State& state) {
    Setup& s = setup();
    if (s.file.empty()) {
        state.SkipWithError("public sample folder tests/data is absent");
        return;
    }
    NoTrace no_trace;
    s.display->read(s.file, airspace_room(64).zones, airspace_room(64).points);
    int64_t tests = 0, hits = 0;
    const TerrainGrid g = grid_in_force();
    const Airspace& zones = *s.display->info.airspace;
    std::vector<float> zone_time(std::size_t(std::max(zones.nb_zon, 0)), 0.0f);
    for (auto _ : state) {
        for (int k = 0; k < kFixes; ++k) {
            int32_t k_typ = kAsNoZone;
            hits += check_as_wn(zones, g, s.xs[std::size_t(k)], s.ys[std::size_t(k)], s.zs[std::size_t(k)], false,
                                false, false, k_typ, 1.0f, zone_time)
                        ? 0
                        : 1;
        }
        tests += kFixes;
    }
    state.counters["zones"] = double(zones.nb_zon);
    state.counters["fixes_in_airspace"] = double(hits) / double(state.iterations());
    state.counters["zone_tests/s"] = benchmark::Counter(double(tests), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZoneTestsFlight)->Unit(benchmark::kMillisecond);

}  // namespace
