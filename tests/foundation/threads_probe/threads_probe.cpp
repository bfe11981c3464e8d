// A small program for the thread tests, started with the environment, CPU affinity and limits a test
// chose: it runs one pass for a thread setting of 8 and prints the thread count, how many threads took
// part (as the pass says and as the bodies saw), whether every index ran once, the CPU time its workers
// spent in the 100 ms after the pass, while they had nothing to do, and whether one more thread could
// be started after it. With the argument "fixed" the pass gives every thread a fixed share.
// With "spin" it is instead a program that keeps a core busy until it is killed, at the priority it
// was started with, or lowered to a nice value ("spin nice N") or to the idle class ("spin idle"),
// in a session of its own when "session" follows; it prints "spinning" once all that is set.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "foundation/threads.hpp"
#include "foundation/threads_probe/workers_cpu.hpp"

namespace {

[[noreturn]] void spin(int argc, char** argv) {
    if (std::strcmp(argv[argc - 1], "session") == 0 && ::setsid() < 0) std::exit(3);
    if (argc > 3 && std::strcmp(argv[2], "nice") == 0) {
        if (::setpriority(PRIO_PROCESS, 0, std::atoi(argv[3])) != 0) std::exit(3);
    } else if (argc > 2 && std::strcmp(argv[2], "idle") == 0) {
        const sched_param p{};
        if (::sched_setscheduler(0, SCHED_IDLE, &p) != 0) std::exit(3);
    }
    std::printf("spinning\n");
    std::fflush(stdout);
    std::atomic<uint64_t> turns{0};
    for (;;) turns.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "spin") == 0) spin(argc, argv);
    const int32_t n = thread_count(8);
    // The workers are started first (as many as the system gives), so that none starts in the time
    // measured.
    set_pass_sharing(PassSharing::fixed_shares);
    parallel_for(n, n, 1, AfterPass::sleep, [](int64_t, int32_t) {});
    set_pass_sharing(argc > 1 && std::strcmp(argv[1], "fixed") == 0 ? PassSharing::fixed_shares : PassSharing::idle_cores);
    constexpr int64_t kIndices = 2000;
    std::vector<std::atomic<int>> took(64);
    std::vector<std::atomic<int>> runs(kIndices);
    std::atomic<double> sink{0.0};
    // Indices of about 50 microseconds each: every thread asked finds work.
    const PassRun pass = parallel_for(n, kIndices, 1, AfterPass::sleep, [&](int64_t k, int32_t w) {
        took[std::size_t(w)].store(1);
        runs[std::size_t(k)].fetch_add(1);
        double s = 0.0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        for (int64_t i = k; std::chrono::steady_clock::now() < until; ++i) s += 1e-9 * double(i);
        sink.store(s, std::memory_order_relaxed);
    });
    int workers_seen = 0, once = 0;
    for (const auto& t : took) workers_seen += t.load();
    for (const auto& r : runs) once += r.load() == 1 ? 1 : 0;
    const double c0 = rg_test::workers_cpu_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double c1 = rg_test::workers_cpu_ms();
    const char* spare = "started";
    try {
        std::thread([] {}).join();
    } catch (const std::system_error&) {
        spare = "refused";
    }
    std::printf("threads %d\ntook_part %d\nworkers_seen %d\nindices_once %d\nidle_workers_cpu_ms %.3f\nspare_thread %s\n", n,
                pass.threads, workers_seen, once == kIndices ? 1 : 0, c1 - c0, spare);
    return 0;
}
