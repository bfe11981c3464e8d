// A small program for the thread tests, started with the environment and CPU affinity a test chose:
// it runs one pass for a thread setting of 8 and prints the team the process chose, the thread count,
// how many threads took part, and the CPU time the process spent in the 200 ms after the pass, while
// its threads had nothing to do.
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "foundation/threads.hpp"

namespace {

double cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return 1e3 * double(ts.tv_sec) + 1e-6 * double(ts.tv_nsec);
}

}  // namespace

int main() {
    const int32_t n = thread_count(8);
    std::vector<std::atomic<int>> took(64);
    std::atomic<double> sink{0.0};
    // Indices of about 50 microseconds each: every thread asked finds work.
    parallel_for(n, 2000, 1, [&](int64_t k, int32_t w) {
        took[std::size_t(w)].store(1);
        double s = 0.0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        for (int64_t i = k; std::chrono::steady_clock::now() < until; ++i) s += 1e-9 * double(i);
        sink.store(s, std::memory_order_relaxed);
    });
    int took_part = 0;
    for (const auto& t : took) took_part += t.load();
    const double c0 = cpu_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double c1 = cpu_ms();
    std::printf("team %s\nthreads %d\ntook_part %d\nidle_cpu_ms %.3f\n",
                thread_team() == ThreadTeam::own ? "own" : "openmp", n, took_part, c1 - c0);
    return 0;
}
