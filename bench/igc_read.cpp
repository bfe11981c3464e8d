// IGC reading speed on the largest public sample IGC file, in bytes per second. The reader's console
// lines go to /dev/null while it runs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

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
    for (auto _ : state) {
        read_igc(file.string(), false, ppp, loca_c.igc_hdr, nrec, nhdr);
        benchmark::DoNotOptimize(ppp.data());
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
    state.SetLabel(file.filename().string() + ", " + std::to_string(nrec) + " fixes");
}
BENCHMARK(BM_ReadIgc)->Unit(benchmark::kMillisecond);

}  // namespace
