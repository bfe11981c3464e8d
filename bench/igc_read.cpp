// IGC reading speed on the largest public sample IGC file, in bytes per second, and against gpsbabel
// reading the same file ("gpsbabel -i igc -f FILE -o unicsv -F /dev/null": that output writes no
// track, so its time is the reading). gpsbabel's time is its CPU time with the CPU time of reading a
// one-fix file (its start-up) subtracted; the counters: MB_per_s (ours), gpsbabel_MB_per_s and
// ratio (how many times faster ours is; 0 when gpsbabel is not installed). The reader's console lines
// go to /dev/null while it runs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "records/read_igc.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"

namespace {

std::filesystem::path largest_igc() {
    const std::filesystem::path dir = rg_test::data_file("igc");
    std::filesystem::path best;
    std::uintmax_t size = 0;
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return best;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (!e.is_regular_file()) continue;
        if (e.file_size() > size) {
            size = e.file_size();
            best = e.path();
        }
    }
    return best;
}

double cpu_seconds(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double children_cpu_seconds() {
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return s(ru.ru_utime) + s(ru.ru_stime);
}

// The least CPU time of `runs` runs of gpsbabel reading file; negative when it does not run.
double gpsbabel_seconds(const std::string& file, int runs) {
    double best = -1.0;
    for (int k = 0; k < runs; ++k) {
        const double t0 = children_cpu_seconds();
        const int rc = rg_test::run_program({"gpsbabel", "-i", "igc", "-f", file, "-o", "unicsv", "-F", "/dev/null"});
        const double t = children_cpu_seconds() - t0;
        if (rc != 0) return -1.0;
        if (best < 0.0 || t < best) best = t;
    }
    return best;
}

void BM_ReadIgc(benchmark::State& state) {
    const std::filesystem::path file = largest_igc();
    if (file.empty()) {
        state.SkipWithError("public sample folder ../shared/data/igc is absent");
        return;
    }
    reset_shared_state();
    rdigc001.enl_thr = 500.0f;
    verdbg00.qdis_wrn = true;
    const auto size = std::filesystem::file_size(file);
    const auto columns = static_cast<int32_t>(std::lround(1.1f * static_cast<float>(size) / 35.0f));
    FArray<float, 2> ppp;
    if (!ppp.allocate({0, 4}, {1, columns})) {
        state.SkipWithError("no memory for the fix array");
        return;
    }
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    int32_t nrec = 0, nhdr = 0;
    const double c0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state) {
        read_igc(file.string(), false, ppp, loca_c.igc_hdr, nrec, nhdr);
        benchmark::DoNotOptimize(ppp.data());
    }
    const double ours = (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - c0) / static_cast<double>(state.iterations());
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));

    // gpsbabel on the same file, its start-up measured on a file of one fix (once per run of the
    // benchmark program: the function itself is called several times).
    static double whole = 0.0, start = -1.0;
    if (start < 0.0) {
        const std::filesystem::path one = std::filesystem::temp_directory_path() / "rg_bench_one_fix.igc";
        rg_test::write_file(one, "AXXX001\r\nHFDTE010120\r\nB1200004530000N00930000EA0030000300\r\n");
        whole = gpsbabel_seconds(file.string(), 7);
        start = gpsbabel_seconds(one.string(), 7);
        std::error_code ec;
        std::filesystem::remove(one, ec);
    }
    const double mb = static_cast<double>(size) / 1.0e6;
    state.counters["MB_per_s"] = ours > 0.0 ? mb / ours : 0.0;
    if (whole > 0.0 && start >= 0.0 && whole > start && ours > 0.0) {
        state.counters["gpsbabel_MB_per_s"] = mb / (whole - start);
        state.counters["ratio"] = (whole - start) / ours;
    } else {
        state.counters["gpsbabel_MB_per_s"] = 0.0;
        state.counters["ratio"] = 0.0;
    }
    state.SetLabel(file.filename().string() + ", " + std::to_string(nrec) + " fixes");
}
BENCHMARK(BM_ReadIgc)->Unit(benchmark::kMillisecond);

}  // namespace
