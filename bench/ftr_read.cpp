// Reading a damaged flight track where the user waits: a 22 KB generation-3 track whose table of
// disabled airspaces is garbage (every one of its 8192 slots used, three in four outside the table),
// read as the flight loader reads it (header, fixes, trailer), message boxes off as in a batch run.
// Counters: console lines per read and the log texts about the bad entries per read (the time per
// read is the table's).
// The row is printed against its goal: under 1 ms and one summary line for the bad entries. The
// console goes to a scratch file (counted there), the log to another. BM_LogText: the cost of one
// log text.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "foundation/logfile.hpp"
#include "records/read_ftr.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "tools/generators/ftr_writer.hpp"
#include "support/flight_support.hpp"

namespace {

namespace fs = std::filesystem;

// The damaged track and the number of its disabled-airspace entries outside the table.
int write_damaged_track(const fs::path& p) {
    rg_test::FtrTrack t;
    t.version = 3040;
    t.landscape = "AA3";
    t.turnpoints = {{"Take-off", 2000, 0, 450}, {"Finish", 5000, 10000, 300}};
    t.weather_zones = {rg_test::FtrWeatherZone{}};
    for (int i = 0; i < 5; ++i) t.fixes.push_back({12.0 + i / 3600.0, 1000.0f + float(i), 2000.0f, 800.0f, 0.0f});
    t.trailer = rg_test::ftr_trailer(1, 12.0f, 1.0f, 12.0f, 1.0f, 3, 1000.0f, 30.0f, 0.0f, 0);
    uint32_t x = 12345;
    int outside = 0;
    for (int i = 0; i < cmaxdisabledairspaceblockscount; ++i) {
        x = x * 1664525u + 1013904223u;
        const auto a = static_cast<int16_t>(x >> 16);
        outside += a < 0 || a > cmaxdisabledairspaceblockscount ? 1 : 0;
        t.disabled_airspaces.push_back(a);
    }
    rg_test::write_ftr(p, t);
    return outside;
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void BM_DamagedFtrRead(benchmark::State& state) {
    rg_test::TempDir dir;
    const fs::path track = dir / "damaged.ftr";
    const int outside = write_damaged_track(track);
    reset_shared_state();
    verdbg00.qdis_wrn = true;  // boxes off, as in a batch run
    set_log_file_name((dir / "bench.log").string());
    const fs::path console = dir / "console.txt";
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    int32_t nrec = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        int32_t npts = 0;
        OpenFtrTrack ftr;
        read_ftr_hdr(ftr, track.string(), npts);
        FArray<float, 2> pp5;
        if (npts > 0 && pp5.allocate({1, 5}, {1, npts})) {
            rg_test::read_ftr_fixes_into(ftr, pp5, nrec, npts, false, true);
            read_ftr_trl(ftr);
        }
        benchmark::DoNotOptimize(pp5.data());
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(out);
    set_log_file_name("");
    const double reads = double(state.iterations());
    const std::string text = rg_test::read_file(console);
    const double lines = double(std::count(text.begin(), text.end(), '\n')) / reads;
    // The log texts about the bad entries: each holds "disabled airspace zone" once in the log.
    const double about_bad = double(count_of(rg_test::read_file(dir / "bench.log"), "disabled airspace zone")) / reads;
    state.counters["console_lines"] = lines;
    state.counters["bad_entry_texts"] = about_bad;
    state.SetLabel(std::to_string(fs::file_size(track)) + " bytes, " + std::to_string(outside) + " bad entries, " +
                   std::to_string(nrec) + " fixes");
    const double per_read = ms / reads;
    std::printf(
        "damaged .ftr read (%zu bytes, %d bad disabled-airspace entries): %.3f ms per read, console "
        "%.0f lines, %.0f log text(s) about the bad entries | goal < 1 ms and one summary line: %s\n",
        std::size_t(fs::file_size(track)), outside, per_read, lines, about_bad,
        per_read < 1.0 && about_bad <= 1.0 ? "met" : "NOT met");
    std::fflush(stdout);
}
BENCHMARK(BM_DamagedFtrRead)->Iterations(2000)->Unit(benchmark::kMillisecond);

// One log text (a warning of two lines, as the readers write them), the console to /dev/null: what a
// reader pays for each text it logs.
void BM_LogText(benchmark::State& state) {
    rg_test::TempDir dir;
    set_log_file_name((dir / "bench.log").string());
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    for (auto _ : state) log_message_f("{W}damaged.ftr/Cut: disabled airspace zone 9000 outside 0..8192, skipped");
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null);
    set_log_file_name("");
}
BENCHMARK(BM_LogText)->Unit(benchmark::kMicrosecond);

}  // namespace
