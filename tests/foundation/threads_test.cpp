// The threads of the parallel passes: a pass never takes more threads than the cores the process may
// run on; every index of a pass runs once, however the indices are shared; a body's exception reaches
// the caller; a pass inside a pass stays on its thread; beside busy cores a pass runs on its caller;
// how idle workers wait after a pass (asleep at once unless another pass follows soon); and the
// environment (OMP_ variables, ...) changes none of it (a probe program started per case with its
// environment and CPU affinity).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/threads.hpp"
#include "foundation/threads_probe/run_probe.hpp"
#include "foundation/threads_probe/workers_cpu.hpp"
#include "reach/scoped_affinity.hpp"

namespace {

using rg_test::my_cpus;
using rg_test::ProbeOptions;
using rg_test::ProbeRun;
using rg_test::run_probe;
using rg_test::ScopedAffinity;
using rg_test::ScopedPassSharing;
using rg_test::workers_cpu_ms;

// One thread spinning on every online core, as programs that keep the machine busy, until the end of
// the scope or stop().
class BusyCores {
public:
    BusyCores() {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        for (long k = 0; k < cores; ++k)
            threads_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyCores() { stop(); }
    void stop() {
        stop_ = true;
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

const char* name(PassSharing s) {
    switch (s) {
        case PassSharing::idle_cores: return "idle cores";
        case PassSharing::all_threads: return "all threads";
        case PassSharing::fixed_shares: return "fixed shares";
    }
    return "?";
}
constexpr PassSharing all_sharings[] = {PassSharing::idle_cores, PassSharing::all_threads, PassSharing::fixed_shares};

TEST(Threads, CountNeverExceedsTheCoresTheProcessMayRunOn) {
    const std::vector<int> cpus = my_cpus();
    ASSERT_FALSE(cpus.empty());
    const int32_t all = int32_t(cpus.size());
    struct Case {
        int32_t cores;  // the first `cores` CPUs of the thread's own; 0: all of them
        int32_t wanted;
        int32_t expected;
    };
    const Case cases[] = {
        {1, 8, 1},          {1, 1, 1},
        {2, 8, std::min(2, all)}, {2, 2, std::min(2, all)}, {2, 1, 1}, {2, 0, 1}, {2, -5, 1},
        {0, 8, std::min(8, all)}, {0, 32, std::min(32, all)}, {0, 1000, std::min(32, all)}, {0, 1, 1},
    };
    for (const Case& c : cases) {
        std::vector<int> keep = cpus;
        if (c.cores > 0) keep.resize(std::size_t(std::min(c.cores, all)));
        ScopedAffinity affinity(keep);
        EXPECT_EQ(usable_cores(), int32_t(keep.size()));
        EXPECT_EQ(thread_count(c.wanted), c.expected) << c.cores << " cores, setting " << c.wanted;
    }
}

// Every index runs once, with worker numbers below the thread count, however the indices are shared;
// with fixed shares every thread given takes part (each grain's index on the thread of its share),
// whatever else the machine runs.
TEST(Threads, EveryIndexRunsOnceHoweverShared) {
    struct Span {
        int64_t n, grain;
    };
    const Span spans[] = {{0, 1}, {1, 1}, {5, 1}, {7, 3}, {64, 100}, {1000, 1}, {1000, 7}};
    for (PassSharing how : all_sharings) {
        ScopedPassSharing sharing(how);
        for (int32_t threads : {1, 2, 3, 8}) {
            for (const Span& s : spans) {
                std::vector<std::atomic<int>> runs(std::size_t(s.n));
                std::vector<std::atomic<int>> seen(32);
                std::atomic<bool> bad_worker{false}, off_share{false};
                const int64_t grains = (s.n + s.grain - 1) / s.grain;
                const int32_t shares = int32_t(std::min<int64_t>(threads, grains));
                const PassRun pass = parallel_for(threads, s.n, s.grain, AfterPass::sleep, [&](int64_t k, int32_t w) {
                    runs[std::size_t(k)].fetch_add(1);
                    if (w < 0 || w >= threads) bad_worker = true;
                    else seen[std::size_t(w)] = 1;
                    if (shares > 1 && w != int32_t(k / s.grain % shares)) off_share = true;
                });
                const std::string what = std::string(name(how)) + ", " + std::to_string(threads) + " threads, " +
                                         std::to_string(s.n) + " indices by " + std::to_string(s.grain);
                int64_t once = 0;
                for (const auto& r : runs) once += r.load() == 1 ? 1 : 0;
                EXPECT_EQ(once, s.n) << what;
                EXPECT_FALSE(bad_worker) << what;
                int32_t workers = 0;
                for (const auto& w : seen) workers += w.load();
                EXPECT_LE(workers, shares) << what;
                EXPECT_LE(pass.threads, shares) << what;
                EXPECT_EQ(pass.threads > 0, s.n > 0) << what;
                if (how == PassSharing::fixed_shares) {
                    EXPECT_EQ(workers, shares) << what;
                    EXPECT_EQ(pass.threads, shares) << what;
                    EXPECT_FALSE(off_share) << what;
                }
            }
        }
    }
}

// The first exception of a body is thrown to the caller once the pass has stopped; no index runs
// twice, and the next pass runs every index (no thread is left waiting).
TEST(Threads, ExceptionOfABodyReachesTheCaller) {
    for (PassSharing how : all_sharings) {
        ScopedPassSharing sharing(how);
        for (int32_t threads : {1, 4}) {
            std::vector<std::atomic<int>> runs(500);
            try {
                parallel_for(threads, 500, 1, AfterPass::sleep, [&](int64_t k, int32_t) {
                    runs[std::size_t(k)].fetch_add(1);
                    if (k == 37) throw std::runtime_error("index 37");
                });
                ADD_FAILURE() << name(how) << ", " << threads << " threads: no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "index 37") << name(how);
            }
            EXPECT_EQ(runs[37].load(), 1) << name(how);
            for (const auto& r : runs) EXPECT_LE(r.load(), 1) << name(how);
            std::atomic<int64_t> after{0};
            parallel_for(threads, 500, 1, AfterPass::sleep, [&](int64_t, int32_t) { after.fetch_add(1); });
            EXPECT_EQ(after.load(), 500) << name(how) << ", " << threads << " threads";
        }
    }
}

// A pass started from a body runs on that body's thread, as worker 0; the thread knows it is in a
// pass of several threads only there.
TEST(Threads, PassInsideAPassStaysOnItsThread) {
    for (PassSharing how : {PassSharing::all_threads, PassSharing::fixed_shares}) {
        ScopedPassSharing sharing(how);
        EXPECT_FALSE(in_parallel_pass());
        std::atomic<int> single_marked{0};
        parallel_for(1, 10, 1, AfterPass::sleep, [&](int64_t, int32_t) { single_marked += in_parallel_pass() ? 1 : 0; });
        EXPECT_EQ(single_marked.load(), 0) << name(how) << ": a pass of one thread";
        std::atomic<int> outer_marked{0}, inner_elsewhere{0}, inner_runs{0};
        parallel_for(4, 16, 1, AfterPass::sleep, [&](int64_t, int32_t) {
            outer_marked += in_parallel_pass() ? 1 : 0;
            const std::thread::id me = std::this_thread::get_id();
            const PassRun inner = parallel_for(4, 50, 1, AfterPass::sleep, [&](int64_t, int32_t w) {
                inner_runs.fetch_add(1);
                if (std::this_thread::get_id() != me || w != 0) inner_elsewhere.fetch_add(1);
            });
            if (inner.threads != 1) inner_elsewhere.fetch_add(1);
        });
        EXPECT_EQ(outer_marked.load(), 16) << name(how);
        EXPECT_EQ(inner_runs.load(), 16 * 50) << name(how);
        EXPECT_EQ(inner_elsewhere.load(), 0) << name(how);
        EXPECT_FALSE(in_parallel_pass()) << name(how);
    }
}

// Beside programs that keep every core busy, a pass runs on its caller alone: it takes no core from
// them, and is no slower than a pass on one thread.
TEST(Threads, PassBesideBusyCoresRunsOnTheCallerAlone) {
    ASSERT_EQ(pass_sharing(), PassSharing::idle_cores);
    ASSERT_GE(sysconf(_SC_NPROCESSORS_ONLN), 1);
    BusyCores busy;
    // Counts of the machine's tasks older than 50 ms no longer count.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    std::mutex m;
    std::set<std::thread::id> ids;
    std::set<int32_t> workers;
    const PassRun pass = parallel_for(8, 200, 1, AfterPass::sleep, [&](int64_t, int32_t w) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
        while (std::chrono::steady_clock::now() < until) {
        }
        std::lock_guard<std::mutex> lock(m);
        ids.insert(std::this_thread::get_id());
        workers.insert(w);
    });
    busy.stop();
    EXPECT_EQ(ids, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(workers, std::set<int32_t>{0});
    EXPECT_EQ(pass.threads, 1);
}

// After a pass followed by serial work its workers sleep at once; after one followed by another pass
// soon they spin for it no longer than the idle spin. Either way the next pass runs every index once.
TEST(Threads, IdleWorkersSpinOnlyWhenAPassFollowsSoon) {
    ScopedPassSharing sharing(PassSharing::fixed_shares);
    // One worker: its spin gives way only when other programs want every core, not as soon as they
    // want one (as a team of spinning workers would).
    const int32_t n = thread_count(2);
    if (n < 2) GTEST_SKIP() << "one core only: no worker";
    struct Case {
        AfterPass after;
        double most_ms_per_worker;  // the workers' CPU time in the 100 ms after the pass
    };
    // A worker that sleeps at once still runs a few microseconds on its way to sleep, charged up to a
    // millisecond on a crowded virtual machine or under a sanitizer; one that spins, the idle spin of
    // 5 ms, unless other programs want every core (then no worker spins at all).
    const Case cases[] = {{AfterPass::sleep, 1.0}, {AfterPass::next_pass_soon, idle_spin_microseconds / 1000.0 + 1.0}};
    for (const Case& c : cases) {
        const char* what = c.after == AfterPass::sleep ? "pass followed by serial work" : "pass followed by a pass";
        const PassRun pass = parallel_for(n, 64 * n, 1, c.after, [](int64_t, int32_t) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
            while (std::chrono::steady_clock::now() < until) {
            }
        });
        ASSERT_EQ(pass.threads, n) << what;
        const double c0 = workers_cpu_ms();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_LT(workers_cpu_ms() - c0, c.most_ms_per_worker * (n - 1)) << what;
        std::vector<std::atomic<int>> runs(300);
        parallel_for(n, 300, 1, AfterPass::sleep, [&](int64_t k, int32_t) { runs[std::size_t(k)].fetch_add(1); });
        for (const auto& r : runs) EXPECT_EQ(r.load(), 1) << what;
    }
}

// Workers readied for a pass spin no longer than they were told, and a pass after them runs every
// index once.
TEST(Threads, ReadyWorkersSpinNoLongerThanAsked) {
    ScopedPassSharing sharing(PassSharing::all_threads);
    const int32_t n = thread_count(4);
    parallel_for(n, n, 1, AfterPass::sleep, [](int64_t, int32_t) {});  // the workers exist
    ready_threads(n, 20000);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const double c0 = workers_cpu_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LT(workers_cpu_ms() - c0, 2.0 * n) << "workers still busy 20 ms after the time they were readied for";
    ready_threads(n, 20000);
    std::vector<std::atomic<int>> runs(300);
    parallel_for(n, 300, 1, AfterPass::sleep, [&](int64_t k, int32_t) { runs[std::size_t(k)].fetch_add(1); });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
}

// Readied workers stop spinning as soon as other programs want the cores.
TEST(Threads, ReadyWorkersGiveWayToOtherPrograms) {
    ScopedPassSharing sharing(PassSharing::all_threads);
    const int32_t n = thread_count(8);
    if (n < 2) GTEST_SKIP() << "one core only: no worker to ready";
    parallel_for(n, n, 1, AfterPass::sleep, [](int64_t, int32_t) {});
    ready_threads(n, 400000);  // 0.4 s
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    BusyCores busy;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double c0 = workers_cpu_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double spent = workers_cpu_ms() - c0;
    busy.stop();
    EXPECT_LT(spent, 2.0 * n) << "readied workers kept spinning beside busy cores";
}

// The probe runs one pass for a setting of 8 threads, then sleeps 100 ms while its workers idle. The thread setting and the
// cores of the affinity alone decide the count; the OpenMP variables of a user's shell change nothing
// (no spinning threads with OMP_WAIT_POLICY=active, no lower count with OMP_NUM_THREADS); the idle
// workers sleep at once after a pass followed by nothing.
TEST(Threads, EnvironmentPlaysNoPartInTheThreads) {
    const std::vector<int> cpus = my_cpus();
    ASSERT_FALSE(cpus.empty());
    const int all = int(cpus.size());
    const std::vector<int> two(cpus.begin(), cpus.begin() + std::min(2, all));
    struct Case {
        std::vector<std::string> vars;
        std::vector<int> cpus;
        int threads;
        const char* sharing;  // the probe's argument: "fixed" shares put every thread to work whatever the
                              // load, so that no variable can hide behind a busy machine
    };
    const Case cases[] = {
        {{}, cpus, std::min(8, all), ""},
        {{}, cpus, std::min(8, all), "fixed"},
        {{}, two, int(two.size()), "fixed"},
        {{"OMP_WAIT_POLICY=active"}, cpus, std::min(8, all), "fixed"},
        {{"OMP_WAIT_POLICY=passive"}, cpus, std::min(8, all), "fixed"},
        {{"GOMP_SPINCOUNT=infinite"}, cpus, std::min(8, all), "fixed"},
        {{"OMP_NUM_THREADS=2"}, cpus, std::min(8, all), "fixed"},
        {{"OMP_NUM_THREADS=1", "OMP_DYNAMIC=true", "OMP_THREAD_LIMIT=1"}, cpus, std::min(8, all), "fixed"},
        {{"OMP_NUM_THREADS=8"}, two, int(two.size()), "fixed"},
    };
    for (const Case& c : cases) {
        std::string what = "probe with";
        for (const std::string& v : c.vars) what += " " + v;
        what += " on " + std::to_string(c.cpus.size()) + " core(s) " + c.sharing;
        ProbeOptions o;
        o.vars = c.vars;
        o.cpus = c.cpus;
        if (*c.sharing) o.args = {c.sharing};
        const ProbeRun r = run_probe(o);
        ASSERT_EQ(r.status, 0) << what;
        EXPECT_EQ(r.num("threads"), c.threads) << what;
        EXPECT_EQ(r.num("indices_once"), 1) << what;
        EXPECT_GE(r.num("took_part"), 1) << what;
        EXPECT_LE(r.num("took_part"), c.threads) << what;
        EXPECT_EQ(r.num("took_part"), r.num("workers_seen")) << what;
        if (*c.sharing) {
            EXPECT_EQ(r.num("took_part"), c.threads) << what;
        }
        // Sleeping workers cost nothing; a few microseconds each on their way to sleep (charged up to a
        // millisecond on a crowded machine). Workers spinning through the 100 ms take a hundred times
        // that, and those that spin after every pass 5 ms each.
        EXPECT_LT(r.num("idle_workers_cpu_ms"), 1.0 * (c.threads - 1) + 0.5) << what;
    }
}

}  // namespace
