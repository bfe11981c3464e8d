// The whole local-flight check: the generated 3-hour mountain flight logged every 10 s, and the
// sample flight DEMO.IGC over dem/DEMO.DEM with the fields of cup/DEMO_points.cup (skipped when the
// sample folder is absent). Argument: the thread count. The check's console trace goes to /dev/null.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>

#include <fcntl.h>

#include "airspace/airspace_store.hpp"
#include "check/check_local.hpp"
#include "fixtures/check_flights.hpp"
#include "foundation/units.hpp"
#include "foundation/utm.hpp"
#include "terrain/read_trn.hpp"
#include "reach/get_lz.hpp"
#include "records/read_igc.hpp"
#include "settings/read_local.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/glider_records.hpp"
#include "shared/landing_records.hpp"
#include "shared/plan_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/shared_state.hpp"
#include "shared/terrain_records.hpp"
#include "terrain/geogra.hpp"
#include "support/flight_support.hpp"
#include "foundation/messages.hpp"

namespace {

// Runs f with standard output sent to /dev/null.
template <class F>
void silently(F f) {
    // Text already waiting in the stdio buffer is flushed first, or it would follow descriptor 1
    // to /dev/null and be lost.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    f();
    // This flush has to come before descriptor 1 is restored: what f printed may still sit in the
    // buffer and would otherwise reach the real console.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
}

// Takes its glide parameters, settings, fields, landscape and airspace from the shared state at
// each call, so the caller must have finished its set-up and put the flight in place first. A
// result of 1 is what both benchmarks accept as success.
CheckResult run_check() {
    CheckResult res;
    CheckInputs in;
    in.glide = glide_params_in_force();
    in.settings = check_settings_in_force();
    const Fields fields = fields_of(lz0000);
    silently([&] {
        MessageBuffer told;
        res = check_flight(rg_test::flight(), landscape_in_force(), fields, airspace_in_force(), in.glide, in.settings, told);
        // Given out inside the silenced part, so that whatever it prints to standard output is
        // dropped too.
        give_out(told);
    });
    return res;
}

double max_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in kilobytes. It is the peak of the whole process so far and cannot
    // fall, so a later row also carries the peak of the rows run before it.
    return double(u.ru_maxrss) / 1024.0;
}

void BM_CheckMountain3h(benchmark::State& st) {
    reset_shared_state();
    rg_test::check_settings();
    rg_test::set_landscape_frame();
    rg_test::install_ground(rg_test::mountain_ground);
    const float fields[6][2] = {{20000, 20000}, {30000, 45000}, {45000, 30000},
                                {15000, 40000}, {38000, 15000}, {30000, 30000}};
    for (const auto& f : fields) {
        // Slots count from 1: the counter is raised first and then used as the index, so fields
        // are added after whatever count the reset left.
        airport& a = lz0000.apt(++lz0000.nb_lnd);
        a.x = f[0];
        a.y = f[1];
        // The height comes from the same function that was installed as the ground, which puts
        // each field on the terrain.
        a.z = rg_test::mountain_ground(f[0], f[1]);
        a.stl = 2;
        a.sel = true;
        a.nam = "F" + std::to_string(lz0000.nb_lnd);
    }
    rguard00.num_threads = int32_t(st.range(0));
    const rg_test::GenFlight flight = rg_test::mountain_flight(3.0f, 10.0f);
    int32_t steps = 0;
    for (auto _ : st) {
        // The flight is loaded afresh for each check, and this load is part of the measured time.
        rg_test::load_flight(flight);
        const CheckResult r = run_check();
        if (r.result != 1) st.SkipWithError("check failed");
        steps = r.outcome.steps;
    }
    st.counters["steps"] = double(steps);
    st.counters["max_rss_MB"] = max_rss_mb();
}
BENCHMARK(BM_CheckMountain3h)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// The terrain load gathers the landing zones of its window with the class flags in force.
TerrainNeighbours bench_neighbours() {
    TerrainNeighbours with;
    with.fields = [](const Landscape& land, const GlideParams& glide) {
        // The fields are looked up in lz0000 when the terrain load calls this, not when the hook
        // is built.
        return get_lz(land, fields_of(lz0000), false, glide);
    };
    return with;
}

bool load_demo() {
    const std::filesystem::path data(RG_DATA_DIR);
    const std::string dem = (data / "dem/DEMO.DEM").string(), igc = (data / "igc/DEMO.IGC").string();
    // Tested before the reset, so an absent sample leaves the shared state untouched.
    if (!std::filesystem::exists(dem) || !std::filesystem::exists(igc)) return false;
    reset_shared_state();
    init_local_settings();
    init_units();
    // These values are set after the reset and the init calls, so they stand over whatever those
    // leave.
    gggpol.vmin = 20.0f;
    rdigc001.enl_thr = 500.0f;
    verdbg00.qdis_wrn = true;
    rguard02.qbatch = true;
    rguard00.qcalcdeg = true;
    rguard00.qigc = true;
    loca_c.msg_tit = "Rangeguard";
    // The flight is read in place; the reports it names (the summary file) go to a scratch folder of
    // the benchmark's own: nothing is written into the sample folder.
    std::error_code ec;
    const std::filesystem::path scratch = std::filesystem::temp_directory_path(ec) / "rangeguard_bench_check";
    std::filesystem::create_directories(scratch, ec);
    rg_test::flight().file = (scratch / "DEMO.IGC").string();
    trn00c.trnfile = dem;
    loca00.nbcup = 1;
    rguard01.cupfile(1) = (data / "cup/DEMO_points.cup").string();
    float rxm = 0, rym = 0;
    bool ok = false;
    silently([&] {
        // The projection must be set up before any fix is converted. This return leaves only the
        // lambda; ok stays false and load_demo reports the failure.
        if (utm_init(dem, rxm, rym) != 1) return;
        auto& pp = rg_test::flight().ppsec;
        // An upper bound on the fixes, taken from the file size: an IGC B record has at least 35
        // characters, so dividing by 30 gives more columns than there can be fixes. A file of
        // 300000 bytes gets 10010.
        const int32_t nlin = int32_t(std::filesystem::file_size(igc) / 30 + 10);
        pp.allocate({0, 4}, {1, nlin});
        rg_test::read_igc_into(igc, false, pp, rg_test::flight().igc_hdr, rg_test::flight().ntot, rg_test::flight().nhdr);
        for (int32_t k = 1; k <= rg_test::flight().ntot; ++k) {
            float x = 0, y = 0;
            // Rows 1 and 2 are converted in place from geographic to projected coordinates. Going
            // through x and y keeps both inputs intact until the call has returned.
            latlontoxy(projection_in_force(), pp(1, k), pp(2, k), x, y);
            pp(1, k) = x;
            pp(2, k) = y;
        }
        if (rg_test::flight().ntot > 0) {
            const TerrainLoad load = geogra_flight(rg_test::flight(), bench_neighbours());
            // The table pointer is tested here because the next line dereferences it.
            ok = load.result == 1 && load.fields.table;
            if (ok) lz0000 = *load.fields.table;  // the table the checks are given
        }
    });
    return ok;
}

void BM_CheckDemo(benchmark::State& st) {
    if (!load_demo()) {
        st.SkipWithError("sample folder tests/data absent or unreadable");
        return;
    }
    rguard00.num_threads = int32_t(st.range(0));
    // The converted fixes are kept aside and copied back before each check, so every iteration
    // starts from the same values even if a check alters them. The copy back is inside the timed
    // loop.
    FArray<float, 2> original = rg_test::flight().ppsec;
    int32_t steps = 0;
    for (auto _ : st) {
        rg_test::flight().ppsec = original;
        const CheckResult r = run_check();
        if (r.result != 1) st.SkipWithError("check failed");
        steps = r.outcome.steps;
    }
    st.counters["steps"] = double(steps);
    // This counts the fields in the table taken over from the terrain load.
    st.counters["fields"] = double(lz0000.nb_lnd);
    st.counters["max_rss_MB"] = max_rss_mb();
}
BENCHMARK(BM_CheckDemo)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
