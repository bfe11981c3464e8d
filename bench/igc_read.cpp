// Reading a flight where the user waits: our IGC reader against gpsbabel reading the same file
// ("gpsbabel -i igc -f FILE -o unicsv -F /dev/null": that output writes no track, so its time is the
// reading), both timed the same way: whole processes (ours is `rgprobe igc FILE`, which reads the file
// as the flight loader does), each one's start-up (the same program on a file of one fix) subtracted,
// the four runs of a round interleaved, min and median over the rounds. The times are CPU times
// (user + system, from wait4) because the machine is shared; wall times are printed beside them. Two
// files: the largest public sample (a one-day flight) and a generated 3 MB logger file (one fix per
// second with extensions and FLARM L records). Each row prints the ratio against the goal (at least
// 10 times faster). RG_BENCH_RGPROBE=path runs another build of rgprobe as ours;
// RG_BENCH_RGPROBE_BEFORE=path adds an earlier build of it to the same interleaved rounds and prints
// both side by side (several earlier builds: their paths joined by ':').
// BM_IgcReadBuilds_* time our build and the earlier ones alone, side by side in one run (no gpsbabel): the
// largest public sample and a generated ten-day file (one fix a second for ten days, across nine
// midnights: the time line's general pass over 864 000 fixes). Besides CPU and wall time, each build's
// peak memory reading the file (the process's maximum resident set, from wait4).
// BM_ReadIgcInProcess gives the reader's own speed in MB/s (a warm loop, no process start: not
// comparable with gpsbabel) and its minor page faults per read, with a fresh reader each read and with
// one reader kept across the reads.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "foundation/logfile.hpp"
#include "records/read_igc.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "support/flight_support.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kGoal = 10.0;

struct Times {
    double cpu = 0.0;   // user + system, s
    double wall = 0.0;  // s
    double peak_mb = 0.0;  // the process's maximum resident set, MB
};

// Runs argv with its output and errors to /dev/null; false when it cannot start or fails.
bool run_timed(const std::vector<std::string>& argv, Times& t) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    timespec w0{}, w1{};
    clock_gettime(CLOCK_MONOTONIC, &w0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid) return false;
    clock_gettime(CLOCK_MONOTONIC, &w1);
    auto s = [](const timeval& v) { return double(v.tv_sec) + 1e-6 * double(v.tv_usec); };
    t.cpu = s(ru.ru_utime) + s(ru.ru_stime);
    t.wall = double(w1.tv_sec - w0.tv_sec) + 1e-9 * double(w1.tv_nsec - w0.tv_nsec);
    t.peak_mb = double(ru.ru_maxrss) / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// rgprobe, built beside the benchmarks (RG_BENCH_RGPROBE names another build, to compare two).
std::string rgprobe() {
    if (const char* other = std::getenv("RG_BENCH_RGPROBE"); other && *other) return other;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path() / "tools" / "rgprobe" / "rgprobe").string();
}

// The earlier builds of rgprobe to time beside ours (none when not given).
std::vector<std::string> rgprobe_before() {
    std::vector<std::string> builds;
    const char* before = std::getenv("RG_BENCH_RGPROBE_BEFORE");
    for (std::string_view rest = before ? before : ""; !rest.empty();) {
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        if (colon > 0) builds.emplace_back(rest.substr(0, colon));
        rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    return builds;
}

bool have_gpsbabel() {
    Times t;
    return run_timed({"gpsbabel", "-V"}, t);
}

fs::path largest_igc() {
    const fs::path dir = rg_test::data_file("igc");
    fs::path best;
    std::uintmax_t size = 0;
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) return best;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext != ".igc" && ext != ".IGC") continue;
        if (e.file_size() > size) {
            size = e.file_size();
            best = e.path();
        }
    }
    return best;
}

// A logger's file of about `bytes`, or of `fixes` fixes when that is given: one fix a second from
// `first_second` of the header's day (04:00 unless given; the clock runs on across midnight as a
// logger's does) with FXA, SIU and ENL, a FLARM L record every eighth fix, a slow climbing turn
// drifting east. Written as it is made, so that this process never holds the file (a program it starts
// would inherit that peak memory in its own).
void write_logger_file(const fs::path& p, std::size_t bytes, int first_second = 4 * 3600, int fixes = 0) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return;
    std::string t =
        "AXXXABC\r\nHFDTE150624\r\nHFFXA035\r\nHFPLTPILOTINCHARGE:Bench Pilot\r\nHFGTYGLIDERTYPE:LS8\r\n"
        "HFGIDGLIDERID:D-1234\r\nHFDTM100GPSDATUM:WGS-1984\r\nHFFTYFRTYPE:Bench logger\r\n"
        "I033638FXA3940SIU4143ENL\r\n";
    std::size_t written = 0;
    char b[96];
    for (int i = 0; fixes > 0 ? i < fixes : written + t.size() < bytes; ++i) {
        const int s = first_second + i;
        const double a = i * 0.05;
        const double lat = 45.5 + 0.01 * std::sin(a) + 1e-6 * i, lon = 9.3 + 0.014 * std::cos(a) + 4e-6 * i;
        const int lat_m = int(std::lround((lat - int(lat)) * 60000.0)),
                  lon_m = int(std::lround((lon - int(lon)) * 60000.0));
        const int alt = 800 + (i / 3) % 1500;
        std::snprintf(b, sizeof b, "B%02d%02d%02d%02d%05dN%03d%05dEA%05d%05d%03d%02d%03d\r\n", s / 3600 % 24,
                      s / 60 % 60, s % 60, int(lat), lat_m, int(lon), lon_m, alt, alt + 40, 5 + i % 7, 8 + i % 4,
                      20 + i % 80);
        t += b;
        if (i % 8 == 0) t += "LFLA" + std::to_string(100000 + i) + "0[ip<@A;@`i_eadkjZm[l`mfuZs]r\r\n";
        if (t.size() > (std::size_t{1} << 16)) {
            written += std::fwrite(t.data(), 1, t.size(), f);
            t.clear();
        }
    }
    std::fwrite(t.data(), 1, t.size(), f);
    std::fclose(f);
}

// A logger left on for ten days: one fix a second from midnight, 864 000 fixes over ten days.
void write_ten_day_file(const fs::path& p) { write_logger_file(p, 0, 0, 10 * 86400); }

struct Stat {
    double min = 0.0, median = 0.0;
};
Stat stat_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

// The time of run `file` less that of run `start` (the same program on a file of one fix): min and
// median apart.
Stat net(const std::vector<std::vector<double>>& v, int file, int start) {
    const Stat f = stat_of(v[std::size_t(file)]), s = stat_of(v[std::size_t(start)]);
    return Stat{std::max(f.min - s.min, 1e-6), std::max(f.median - s.median, 1e-6)};
}

// One row of the table: ours and gpsbabel on file, start-up subtracted.
// rounds: enough that the medians stand clear of the start-up's noise (a few milliseconds on a
// shared machine) for the file's size.
void igc_vs_gpsbabel(benchmark::State& state, const fs::path& file, const std::string& what, int rounds) {
    const std::string probe = rgprobe();
    if (!fs::exists(probe)) {
        state.SkipWithError("rgprobe is not built beside the benchmarks");
        return;
    }
    if (!have_gpsbabel()) {
        state.SkipWithError("gpsbabel is not installed (apt-get install gpsbabel)");
        return;
    }
    rg_test::TempDir dir;
    const fs::path one = dir / "one_fix.igc";
    rg_test::write_file(one, "AXXX001\r\nHFDTE010120\r\nB1200004530000N00930000EA0030000300\r\n");
    const auto ours = [&](const fs::path& f) { return std::vector<std::string>{probe, "igc", f.string()}; };
    const auto theirs = [&](const fs::path& f) {
        return std::vector<std::string>{"gpsbabel", "-i", "igc", "-f", f.string(), "-o", "unicsv", "-F", "/dev/null"};
    };
    // Runs: 0 ours on the file, 1 ours on one fix, 2 gpsbabel on the file, 3 gpsbabel on one fix; then
    // each earlier build of ours on the file and on one fix, when there are any.
    const std::vector<std::string> before = rgprobe_before();
    for (const std::string& b : before)
        if (!fs::exists(b)) {
            state.SkipWithError(("RG_BENCH_RGPROBE_BEFORE names no file: " + b).c_str());
            return;
        }
    std::vector<std::vector<std::string>> runs = {ours(file), ours(one), theirs(file), theirs(one)};
    for (const std::string& b : before) {
        runs.push_back({b, "igc", file.string()});
        runs.push_back({b, "igc", one.string()});
    }
    const int nruns = int(runs.size());
    std::vector<std::vector<double>> cpu(runs.size()), wall(runs.size());
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r)
            for (int k = 0; k < nruns; ++k) {
                const int which = (k + r) % nruns;  // interleaved: each round starts one run later
                Times t;
                if (!run_timed(runs[std::size_t(which)], t)) {
                    state.SkipWithError(("a run failed: " + runs[std::size_t(which)][0]).c_str());
                    return;
                }
                cpu[std::size_t(which)].push_back(t.cpu);
                wall[std::size_t(which)].push_back(t.wall);
            }
        state.SetIterationTime(stat_of(wall[0]).median);
    }
    const Stat our_cpu = net(cpu, 0, 1), their_cpu = net(cpu, 2, 3);
    const Stat our_wall = net(wall, 0, 1), their_wall = net(wall, 2, 3);
    const double ratio_min = their_cpu.min / our_cpu.min, ratio_median = their_cpu.median / our_cpu.median;
    state.counters["ours_ms_min"] = our_cpu.min * 1e3;
    state.counters["ours_ms_median"] = our_cpu.median * 1e3;
    state.counters["gpsbabel_ms_min"] = their_cpu.min * 1e3;
    state.counters["gpsbabel_ms_median"] = their_cpu.median * 1e3;
    state.counters["ratio_min"] = ratio_min;
    state.counters["ratio_median"] = ratio_median;
    state.SetLabel(file.filename().string());
    std::printf(
        "IGC read vs gpsbabel, %s (%s, %.1f MB), start-up subtracted, %d interleaved rounds:\n"
        "  CPU ms  ours min %.2f median %.2f | gpsbabel min %.2f median %.2f | ratio min %.1fx median %.1fx\n"
        "  wall ms ours min %.2f median %.2f | gpsbabel min %.2f median %.2f | ratio min %.1fx median %.1fx\n"
        "  start-up CPU ms: ours %.2f, gpsbabel %.2f | goal >= %.0fx: %s\n",
        what.c_str(), file.filename().c_str(), double(fs::file_size(file)) / 1e6, rounds, our_cpu.min * 1e3,
        our_cpu.median * 1e3, their_cpu.min * 1e3, their_cpu.median * 1e3, ratio_min, ratio_median, our_wall.min * 1e3,
        our_wall.median * 1e3, their_wall.min * 1e3, their_wall.median * 1e3, their_wall.min / our_wall.min,
        their_wall.median / our_wall.median, stat_of(cpu[1]).median * 1e3, stat_of(cpu[3]).median * 1e3, kGoal,
        std::min(ratio_min, ratio_median) >= kGoal ? "met" : "NOT met");
    for (std::size_t k = 0; k < before.size(); ++k) {
        const Stat was = net(cpu, int(4 + 2 * k), int(5 + 2 * k));
        if (k == 0) state.counters["before_ms_median"] = was.median * 1e3;
        std::printf("  CPU ms  earlier build %s min %.2f median %.2f | ours / earlier: min %.2f median %.2f\n",
                    before[k].c_str(), was.min * 1e3, was.median * 1e3, our_cpu.min / was.min,
                    our_cpu.median / was.median);
    }
    std::fflush(stdout);
}

void BM_IgcReadVsGpsbabel_OneDayFile(benchmark::State& state) {
    const fs::path file = largest_igc();
    if (file.empty()) {
        state.SkipWithError("public sample folder tests/data/igc is absent");
        return;
    }
    igc_vs_gpsbabel(state, file, "one-day file", 201);
}
BENCHMARK(BM_IgcReadVsGpsbabel_OneDayFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IgcReadVsGpsbabel_LoggerFile3MB(benchmark::State& state) {
    rg_test::TempDir dir;
    const fs::path file = dir / "logger_3MB.igc";
    write_logger_file(file, std::size_t{3} << 20);
    igc_vs_gpsbabel(state, file, "3 MB logger file", 61);
}
BENCHMARK(BM_IgcReadVsGpsbabel_LoggerFile3MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Our build and the earlier ones (RG_BENCH_RGPROBE_BEFORE) reading `file`, interleaved: CPU and wall
// time with the start-up subtracted (each build's own on a file of one fix), and the peak memory of
// the read (the median of the file runs' maximum resident set, start-up included).
void builds_side_by_side(benchmark::State& state, const fs::path& file, const std::string& what, int rounds) {
    std::vector<std::string> builds = {rgprobe()};
    for (const std::string& b : rgprobe_before()) builds.push_back(b);
    for (const std::string& b : builds)
        if (!fs::exists(b)) {
            state.SkipWithError(("no rgprobe at " + b).c_str());
            return;
        }
    rg_test::TempDir dir;
    const fs::path one = dir / "one_fix.igc";
    rg_test::write_file(one, "AXXX001\r\nHFDTE010120\r\nB1200004530000N00930000EA0030000300\r\n");
    // Runs 2k and 2k + 1: build k on the file and on one fix.
    std::vector<std::vector<std::string>> runs;
    for (const std::string& b : builds) {
        runs.push_back({b, "igc", file.string()});
        runs.push_back({b, "igc", one.string()});
    }
    const std::size_t nruns = runs.size();
    std::vector<std::vector<double>> cpu(nruns), wall(nruns), peak(nruns);
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r)
            for (std::size_t k = 0; k < nruns; ++k) {
                const std::size_t which = (k + std::size_t(r)) % nruns;  // each round starts one run later
                Times t;
                if (!run_timed(runs[which], t)) {
                    state.SkipWithError(("a run failed: " + runs[which][0]).c_str());
                    return;
                }
                cpu[which].push_back(t.cpu);
                wall[which].push_back(t.wall);
                peak[which].push_back(t.peak_mb);
            }
        state.SetIterationTime(stat_of(wall[0]).median);
    }
    std::printf("IGC read, builds side by side, %s (%s, %.1f MB), start-up subtracted, %d interleaved rounds:\n",
                what.c_str(), file.filename().c_str(), double(fs::file_size(file)) / 1e6, rounds);
    const Stat ours = net(cpu, 0, 1);
    const double our_peak = stat_of(peak[0]).median;
    for (std::size_t k = 0; k < builds.size(); ++k) {
        const Stat c = net(cpu, int(2 * k), int(2 * k + 1)), w = net(wall, int(2 * k), int(2 * k + 1));
        const double p = stat_of(peak[2 * k]).median;
        std::printf("  %-6s CPU ms min %8.2f median %8.2f | wall ms median %8.2f | peak MB %7.1f (start-up %.1f)",
                    k == 0 ? "ours" : "before", c.min * 1e3, c.median * 1e3, w.median * 1e3, p,
                    stat_of(peak[2 * k + 1]).median);
        if (k > 0)
            std::printf(" | ours / this: CPU median %.2f, peak %.2f  [%s]", ours.median / c.median, our_peak / p,
                        builds[k].c_str());
        std::printf("\n");
        const std::string tag = k == 0 ? "ours" : "before" + std::to_string(k);
        state.counters[tag + "_cpu_ms_median"] = c.median * 1e3;
        state.counters[tag + "_peak_mb"] = p;
    }
    state.SetLabel(file.filename().string());
    std::fflush(stdout);
}

void BM_IgcReadBuilds_OneDayFile(benchmark::State& state) {
    const fs::path file = largest_igc();
    if (file.empty()) {
        state.SkipWithError("public sample folder tests/data/igc is absent");
        return;
    }
    builds_side_by_side(state, file, "one-day file", 101);
}
BENCHMARK(BM_IgcReadBuilds_OneDayFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IgcReadBuilds_TenDayFile(benchmark::State& state) {
    rg_test::TempDir dir;
    const fs::path file = dir / "ten_days.igc";
    write_ten_day_file(file);
    builds_side_by_side(state, file, "ten-day file", 15);
}
BENCHMARK(BM_IgcReadBuilds_TenDayFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reader in a warm loop, as the flight loader calls it (the array sized by the reader).
// Minor page faults of this process so far.
long minor_faults() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_minflt;
}

// Reads the generated 3 MB file again and again in one process: arg 0 with a fresh reader each time
// (one read per process, as before), arg 1 through one IgcReader kept across the reads (a batch's
// load memory). Besides the speed, the minor page faults per read (getrusage ru_minflt).
void BM_ReadIgcInProcess(benchmark::State& state) {
    const bool kept = state.range(0) == 1;
    rg_test::TempDir dir;
    const fs::path file = dir / "logger_3MB.igc";
    write_logger_file(file, std::size_t{3} << 20);
    reset_shared_state();
    rdigc001.enl_thr = 500.0f;
    verdbg00.qdis_wrn = true;
    set_log_file_name((dir / "bench.log").string());
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    IgcReader reader;
    int32_t nrec = 0;
    long faults = 0;
    for (auto _ : state) {
        const long before = minor_faults();
        IgcReadResult r = kept ? reader.read(file.string(), false) : IgcReader().read(file.string(), false);
        faults += minor_faults() - before;
        nrec = r.nrec;
        benchmark::DoNotOptimize(r.fixes.data());
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null);
    set_log_file_name("");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(file)));
    state.counters["minflt/read"] = benchmark::Counter(double(faults) / double(std::max<int64_t>(state.iterations(), 1)));
    state.SetLabel(std::to_string(nrec) + (kept ? " fixes, one reader kept" : " fixes, a fresh reader each read"));
}
BENCHMARK(BM_ReadIgcInProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
