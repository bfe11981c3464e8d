// The threads of the parallel passes: a pass never takes more threads than the cores the process may
// run on; every index of a pass runs once, however the indices are shared; a body's exception reaches
// the caller; a pass inside a pass stays on its thread; beside busy cores a pass runs on its caller;
// how idle workers wait after a pass (asleep at once unless another pass follows soon); and the
// environment (OMP_ variables, ...) changes none of it (a probe program started per case with its
// environment and CPU affinity). What a run's log says of the threads its passes used, beside busy
// cores and on idle ones (a count of busy cores given to the pass), and that programs at a lower
// priority leave their cores idle.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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
#include "reach/scoped_affinity.hpp"

namespace {

using rg_test::my_cpus;
using rg_test::ProbeOptions;
using rg_test::ProbeRun;
using rg_test::run_probe;
using rg_test::ScopedAffinity;
using rg_test::ScopedPassSharing;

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

// A pass of little work runs on no more threads than its work repays: one for each whole `min_work`
// of it, at least one, at most the threads given. Every thread it is given takes part (fixed shares),
// and every index runs once.
TEST(Threads, APassOfLittleWorkRunsOnTheThreadsItRepays) {
    ScopedPassSharing sharing(PassSharing::fixed_shares);
    constexpr int64_t unit = 16384;
    struct Case {
        int64_t n, grain;
        int32_t threads;
        int64_t work;
        int32_t expected;  // threads that run the pass, counted by hand
    };
    const Case cases[] = {
        {134, 8, 8, 134 * 134, 1},            // 17 956 units: one whole unit of work
        {267, 8, 8, 267 * 267, 4},            // 71 289: four
        {533, 8, 8, 533 * 533, 8},            // seventeen: the eight threads given
        {100, 1, 8, 3 * unit + unit - 1, 3},  // three whole units, a fourth short of one
        {10, 4, 8, 5 * unit, 3},              // five, but three grains of indices only
        {7, 1, 8, 7 * unit, 7},               // seven, one index each
        {50, 1, 8, 0, 1},                     // no work counted: one thread
        {50, 1, 3, 100 * unit, 3},            // much work: the three threads given
        {50, 1, 1, 100 * unit, 1},            // one thread given
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.n) + " indices by " + std::to_string(c.grain) + ", " +
                                 std::to_string(c.work) + " units of work on " + std::to_string(c.threads) + " threads";
        const int32_t threads = threads_for_work(c.threads, c.work, unit);
        std::vector<std::atomic<int>> runs(std::size_t(c.n));
        std::vector<std::atomic<int>> seen(32);
        const PassRun pass = parallel_for(threads, c.n, c.grain, AfterPass::sleep, [&](int64_t k, int32_t w) {
            runs[std::size_t(k)].fetch_add(1);
            seen[std::size_t(w)] = 1;
        });
        int64_t once = 0;
        for (const auto& r : runs) once += r.load() == 1 ? 1 : 0;
        EXPECT_EQ(once, c.n) << what;
        int32_t workers = 0;
        for (const auto& w : seen) workers += w.load();
        EXPECT_EQ(workers, c.expected) << what;
        EXPECT_EQ(pass.threads, c.expected) << what;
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

// A pass of 300 indices on n threads, each index run once (checked, `what` naming the case).
void pass_runs_each_index_once(int32_t n, const std::string& what = {}) {
    std::vector<std::atomic<int>> runs(300);
    parallel_for(n, 300, 1, AfterPass::sleep, [&](int64_t k, int32_t) { runs[std::size_t(k)].fetch_add(1); });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1) << what;
}

// The rounds of spin each worker took in the waits that ended between two readings of the team.
std::vector<int64_t> rounds_between(const std::vector<WorkerWaits>& before, const std::vector<WorkerWaits>& after) {
    std::vector<int64_t> rounds(after.size());
    for (std::size_t w = 0; w < after.size(); ++w)
        rounds[w] = after[w].spin_rounds - (w < before.size() ? before[w].spin_rounds : 0);
    return rounds;
}

// After a pass followed by serial work its workers sleep at once; after one followed by another pass
// soon they spin for it no longer than the idle spin. Either way the next pass runs every index once.
// The spin is counted in rounds, each of which spins up to pass_spin_microseconds of the clock and
// starts only before the spin time is over: a worker held off its core spins fewer rounds, never more.
// The pass after the wait has fixed shares, so every worker has come to it: its wait has ended.
TEST(Threads, IdleWorkersSpinOnlyWhenAPassFollowsSoon) {
    ScopedPassSharing sharing(PassSharing::fixed_shares);
    // One worker: its spin gives way only when other programs want every core, not as soon as they
    // want one (as a team of spinning workers would).
    const int32_t n = thread_count(2);
    if (n < 2) GTEST_SKIP() << "one core only: no worker";
    struct Case {
        AfterPass after;
        int64_t most_rounds;  // in the wait after the pass, by each worker
    };
    // 5 ms of spin in rounds of 100 us: 50 rounds at most.
    static_assert(idle_spin_microseconds == 5000 && pass_spin_microseconds == 100);
    const Case cases[] = {{AfterPass::sleep, 0}, {AfterPass::next_pass_soon, 50}};
    for (const Case& c : cases) {
        const char* what = c.after == AfterPass::sleep ? "pass followed by serial work" : "pass followed by a pass";
        const PassRun pass = parallel_for(n, 64 * n, 1, c.after, [](int64_t, int32_t) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
            while (std::chrono::steady_clock::now() < until) {
            }
        });
        ASSERT_EQ(pass.threads, n) << what;
        const std::vector<WorkerWaits> w0 = team_waits();
        // Time for a spin longer than the idle spin to show.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pass_runs_each_index_once(n, what);
        const std::vector<WorkerWaits> w1 = team_waits();
        ASSERT_GE(w1.size(), std::size_t(n - 1)) << what;
        const std::vector<int64_t> rounds = rounds_between(w0, w1);
        for (int32_t w = 0; w < n - 1; ++w) {
            EXPECT_EQ(w1[std::size_t(w)].waits - w0[std::size_t(w)].waits, 1) << what << ", worker " << w + 1;
            EXPECT_LE(rounds[std::size_t(w)], c.most_rounds) << what << ", worker " << w + 1;
        }
    }
}

// Workers readied for a pass spin no longer than they were told, and a pass after them runs every
// index once (counted in rounds of spin, as above).
TEST(Threads, ReadyWorkersSpinNoLongerThanAsked) {
    const int32_t n = thread_count(4);
    {
        // The workers exist, and every one has come to the pass: each waits from its end.
        ScopedPassSharing sharing(PassSharing::fixed_shares);
        parallel_for(n, n, 1, AfterPass::sleep, [](int64_t, int32_t) {});
    }
    const std::vector<WorkerWaits> w0 = team_waits();
    ready_threads(n, 20000);
    // Time for a spin longer than 20 ms to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(140));
    {
        // Every worker comes to this pass: the waits since the first reading have ended.
        ScopedPassSharing sharing(PassSharing::fixed_shares);
        pass_runs_each_index_once(n);
    }
    const std::vector<WorkerWaits> w1 = team_waits();
    ASSERT_GE(w1.size(), std::size_t(n - 1));
    const std::vector<int64_t> rounds = rounds_between(w0, w1);
    // 20 ms of spin in rounds of 100 us: 200 rounds at most, in the wait the call to get ready ended
    // (none: the pass before was followed by serial work) and the wait for the pass after it.
    static_assert(pass_spin_microseconds == 100);
    for (int32_t w = 0; w < n - 1; ++w) {
        const int64_t waits = w1[std::size_t(w)].waits - w0[std::size_t(w)].waits;
        EXPECT_TRUE(waits == 1 || waits == 2) << "worker " << w + 1 << ": " << waits << " waits";
        EXPECT_LE(rounds[std::size_t(w)], 200) << "worker " << w + 1 << " still spinning after the time it was readied for";
    }
    ScopedPassSharing sharing(PassSharing::all_threads);
    ready_threads(n, 20000);
    pass_runs_each_index_once(n);
}

// The pass the workers were readied for ends their spin: when serial work follows it, they sleep at
// once, however long they were readied for.
TEST(Threads, APassEndsTheSpinOfTheWorkersReadiedForIt) {
    ScopedPassSharing sharing(PassSharing::fixed_shares);
    const int32_t n = thread_count(4);
    if (n < 2) GTEST_SKIP() << "one core only: no worker to ready";
    parallel_for(n, n, 1, AfterPass::sleep, [](int64_t, int32_t) {});  // the workers exist
    ready_threads(n, 400000);  // 0.4 s
    parallel_for(n, 4 * n, 1, AfterPass::sleep, [](int64_t, int32_t) {});
    const std::vector<WorkerWaits> w0 = team_waits();
    // Time for a spin that outlives the pass to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    pass_runs_each_index_once(n);
    const std::vector<WorkerWaits> w1 = team_waits();
    ASSERT_GE(w1.size(), std::size_t(n - 1));
    const std::vector<int64_t> rounds = rounds_between(w0, w1);
    for (int32_t w = 0; w < n - 1; ++w) {
        EXPECT_EQ(w1[std::size_t(w)].waits - w0[std::size_t(w)].waits, 1) << "worker " << w + 1;
        EXPECT_EQ(rounds[std::size_t(w)], 0) << "worker " << w + 1 << " spun after the pass it was readied for";
    }
}

// Readied workers stop spinning as soon as other programs want the cores (counted in rounds of spin,
// which a busy machine can only make fewer, never more: a round lasts at least its 100 us).
TEST(Threads, ReadyWorkersGiveWayToOtherPrograms) {
    ScopedPassSharing sharing(PassSharing::all_threads);
    const int32_t n = thread_count(8);
    if (n < 2) GTEST_SKIP() << "one core only: no worker to ready";
    parallel_for(n, n, 1, AfterPass::sleep, [](int64_t, int32_t) {});
    const std::vector<WorkerWaits> w0 = team_waits();
    const auto t0 = std::chrono::steady_clock::now();
    ready_threads(n, 400000);  // 0.4 s
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    BusyCores busy;
    const auto t1 = std::chrono::steady_clock::now();
    // Time for a spin that does not give way to show: 1200 rounds and more.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    busy.stop();
    pass_runs_each_index_once(n);
    const std::vector<WorkerWaits> w1 = team_waits();
    ASSERT_GE(w1.size(), std::size_t(n - 1));
    const std::vector<int64_t> rounds = rounds_between(w0, w1);
    // The rounds spun before the busy threads began, and 20 ms to see them (two counts in a row of the
    // tasks that want a core, one every round, while the busy threads are started and come to run).
    static_assert(pass_spin_microseconds == 100);
    const int64_t before_busy = std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count() / 100;
    for (int32_t w = 0; w < n - 1; ++w)
        EXPECT_LE(rounds[std::size_t(w)], before_busy + 200)
            << "worker " << w + 1 << " kept spinning beside busy cores (" << before_busy << " rounds before they began)";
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

// A body that holds each thread at its first index until `threads` threads have come (at most 20 s):
// a pass given that many threads then runs on all of them, however late they wake.
class Rendezvous {
public:
    explicit Rendezvous(int32_t threads) : threads_(threads) {}
    void operator()(int64_t, int32_t w) {
        if (w < 0 || w >= 32 || seen_[std::size_t(w)].exchange(true)) return;
        came_.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (came_.load() < threads_ && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }

private:
    int32_t threads_;
    std::atomic<int32_t> came_{0};
    std::array<std::atomic<bool>, 32> seen_{};
};

// The log line of a family whose one pass ran as `run`, for the setting `setting`.
std::vector<std::string> told_once(PassFamily f, const PassRun& run, int32_t setting, bool french) {
    PassThreads used;
    used.add(f, run);
    PassThreadsTold told;
    return told.news(used, setting, french);
}

// Beside programs that keep cores busy (a count given to the pass), a pass takes one thread for each
// core they leave idle, and the run's log says how many it used of the setting's and why.
TEST(Threads, LogTellsTheThreadsUsedBesideBusyCores) {
    ScopedPassSharing sharing(PassSharing::idle_cores);
    const int32_t cores = int32_t(sysconf(_SC_NPROCESSORS_ONLN));
    const int32_t n = thread_count(8);
    if (n < 3) GTEST_SKIP() << "fewer than 3 cores: no pass between one thread and all";
    struct Case {
        int32_t busy;
        int32_t used;
        std::string line;
    };
    const Case cases[] = {
        {cores, 1, "Check steps: 8 threads asked, 1 used: every core busy"},
        {cores - 1, 1, "Check steps: 8 threads asked, 1 used: every core busy"},
        {cores - 2, 2, "Check steps: 8 threads asked, 2 used: " + std::to_string(cores - 2) + " cores busy"},
    };
    for (const Case& c : cases) {
        Rendezvous meet(c.used);
        const PassRun run = parallel_for(n, 64 * n, 1, AfterPass::sleep, meet, CoresBusy{c.busy});
        EXPECT_EQ(run.threads, c.used) << c.busy << " cores busy";
        EXPECT_EQ(run.asked, n) << c.busy << " cores busy";
        EXPECT_EQ(run.limit, PassLimit::cores_busy) << c.busy << " cores busy";
        EXPECT_EQ(told_once(PassFamily::check_steps, run, 8, false), std::vector<std::string>{c.line});
    }
    const PassRun all_busy = parallel_for(n, 64 * n, 1, AfterPass::sleep, [](int64_t, int32_t) {}, CoresBusy{cores});
    EXPECT_EQ(told_once(PassFamily::reach_grid, all_busy, 8, true),
              std::vector<std::string>{"Passes de la zone atteignable : 8 fils de calcul demandés, 1 utilisé : "
                                       "tous les cœurs sont occupés"});
}

// On cores other programs leave idle (a count of 0 given to the pass) a pass runs on every thread it
// is given, and the log says so; a setting above the cores the process may run on is told with them.
TEST(Threads, LogTellsEveryThreadUsedOnIdleCores) {
    ScopedPassSharing sharing(PassSharing::idle_cores);
    const int32_t n = thread_count(8);
    Rendezvous meet(n);
    const PassRun run = parallel_for(n, 64 * n, 1, AfterPass::sleep, meet, CoresBusy{0});
    EXPECT_EQ(run.threads, n);
    EXPECT_EQ(run.limit, PassLimit::none);
    const std::string used = std::to_string(n);
    EXPECT_EQ(told_once(PassFamily::grid_load, run, n, false),
              std::vector<std::string>{"Terrain grid load: " + used + (n > 1 ? " threads" : " thread") + " asked, " +
                                       used + " used"});
    const std::string beyond = "Terrain grid load: 32 threads asked, " + used + " used: the process may run on " + used +
                               (n > 1 ? " cores" : " core");
    EXPECT_EQ(told_once(PassFamily::grid_load, run, 32, false), std::vector<std::string>{beyond});
    EXPECT_EQ(told_once(PassFamily::grid_load, run, 1000, false), std::vector<std::string>{beyond}) << "setting above 32";
}

// A pass so short that its caller deals every index before the worker it woke comes ran on fewer
// threads than it had, and says why; whichever thread wins, a pass says what it used.
TEST(Threads, PassEndedBeforeItsWorkersCameSaysSo) {
    ScopedPassSharing sharing(PassSharing::idle_cores);
    if (thread_count(2) < 2) GTEST_SKIP() << "one core only: no worker";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // no worker still spins from a pass before
    for (int k = 0; k < 20; ++k) {
        const PassRun run = parallel_for(2, 2, 1, AfterPass::sleep, [](int64_t, int32_t) {}, CoresBusy{0});
        if (run.threads == 2) {
            EXPECT_EQ(run.limit, PassLimit::none);
            continue;
        }
        EXPECT_EQ(run.threads, 1);
        EXPECT_EQ(run.limit, PassLimit::parts_taken);
        EXPECT_EQ(told_once(PassFamily::check_steps, run, 2, false),
                  std::vector<std::string>{"Check steps: 2 threads asked, 1 used: the other threads found all the work taken"});
    }
}

// Each reason a pass ran on fewer threads than it was given, as the log says it.
TEST(Threads, LogLineSaysWhyFewerThreadsRan) {
    const int32_t cores = usable_cores();
    struct Case {
        PassRun run;
        int32_t setting;
        const char* en;
        const char* fr;
    };
    const Case cases[] = {
        {{4, 4, PassLimit::none, 0, 100}, 4, "4 threads asked, 4 used", "4 fils de calcul demandés, 4 utilisés"},
        {{1, 1, PassLimit::none, 0, 100}, 1, "1 thread asked, 1 used", "1 fil de calcul demandé, 1 utilisé"},
        {{3, 8, PassLimit::few_parts, 0, 3}, 8, "8 threads asked, 3 used: only 3 part(s) of work",
         "8 fils de calcul demandés, 3 utilisés : seulement 3 part(s) de travail"},
        {{1, 8, PassLimit::other_pass, 0, 100}, 8, "8 threads asked, 1 used: another pass was under way",
         "8 fils de calcul demandés, 1 utilisé : une autre passe était en cours"},
        {{5, 8, PassLimit::cores_busy, 3, 100}, 8, "8 threads asked, 5 used: 3 cores busy",
         "8 fils de calcul demandés, 5 utilisés : 3 cœurs occupés"},
        {{2, 8, PassLimit::threads_refused, 0, 100}, 8, "8 threads asked, 2 used: the system refused new threads",
         "8 fils de calcul demandés, 2 utilisés : le système refuse de nouveaux fils"},
        {{6, 8, PassLimit::parts_taken, 0, 100}, 8, "8 threads asked, 6 used: the other threads found all the work taken",
         "8 fils de calcul demandés, 6 utilisés : les autres fils ont trouvé tout le travail pris"},
        // The caller gave the pass fewer threads than the setting and the process's cores allow.
        {{1, 1, PassLimit::none, 0, 100}, 8, cores == 1 ? "8 threads asked, 1 used: the process may run on 1 core"
                                                        : "8 threads asked, 1 used: the pass was given 1",
         cores == 1 ? "8 fils de calcul demandés, 1 utilisé : le processus ne peut tourner que sur 1 cœur"
                    : "8 fils de calcul demandés, 1 utilisé : la passe n'en a reçu que 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pass_threads_line(PassFamily::check_steps, c.run, c.setting, false), std::string("Check steps: ") + c.en);
        EXPECT_EQ(pass_threads_line(PassFamily::check_steps, c.run, c.setting, true),
                  std::string("Étapes du contrôle : ") + c.fr);
    }
}

// A run tells each family once, and again only when its figure changes; a family that ran no pass is
// not told. The figure of a piece of work is its pass on the most threads.
TEST(Threads, RunTellsEachFamilyOnceAndAgainWhenItsFigureChanges) {
    auto work = [](std::initializer_list<std::pair<PassFamily, PassRun>> passes) {
        PassThreads u;
        for (const auto& [f, r] : passes) u.add(f, r);
        return u;
    };
    const PassRun eight{8, 8, PassLimit::none, 0, 500}, one_busy{1, 8, PassLimit::cores_busy, 8, 500},
        small{2, 8, PassLimit::few_parts, 0, 2};
    struct Step {
        PassThreads used;
        std::vector<std::string> lines;
    };
    const Step steps[] = {
        {work({}), {}},
        {work({{PassFamily::check_steps, eight}, {PassFamily::check_steps, small}}),
         {"Check steps: 8 threads asked, 8 used"}},
        {work({{PassFamily::check_steps, small}, {PassFamily::check_steps, eight}, {PassFamily::grid_load, eight}}),
         {"Terrain grid load: 8 threads asked, 8 used"}},
        {work({{PassFamily::check_steps, eight}}), {}},
        {work({{PassFamily::check_steps, one_busy}}), {"Check steps: 8 threads asked, 1 used: every core busy"}},
        {work({{PassFamily::check_steps, one_busy}, {PassFamily::grid_load, eight}}), {}},
        {work({{PassFamily::check_steps, one_busy}, {PassFamily::reach_grid, small}}),
         {"Reach grid passes: 8 threads asked, 2 used: only 2 part(s) of work"}},
        {work({{PassFamily::check_steps, eight}}), {"Check steps: 8 threads asked, 8 used"}},
    };
    PassThreadsTold told;
    int k = 0;
    for (const Step& s : steps) EXPECT_EQ(told.news(s.used, 8, false), s.lines) << "step " << k++;
    // Of two passes on as many threads, the one with more indices gives the figure.
    PassThreads tie;
    tie.add(PassFamily::check_steps, PassRun{2, 8, PassLimit::few_parts, 0, 2});
    tie.add(PassFamily::check_steps, PassRun{2, 8, PassLimit::cores_busy, 6, 900});
    tie.add(PassFamily::check_steps, PassRun{2, 8, PassLimit::few_parts, 0, 2});
    EXPECT_EQ(tie.of(PassFamily::check_steps).limit, PassLimit::cores_busy);
}

// A program spinning at the priority its arguments ask (the probe's "spin"), until the end of the
// scope.
class SpinningProgram {
public:
    explicit SpinningProgram(const std::vector<std::string>& how) {
        std::vector<std::string> args{RG_THREADS_PROBE, "spin"};
        args.insert(args.end(), how.begin(), how.end());
        std::vector<std::string> env = rg_test::environment_without_openmp({});
        const std::vector<char*> argv = rg_test::exec_vector(args), envp = rg_test::exec_vector(env);
        int fd[2];
        if (::pipe2(fd, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fd[1], 1);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(fd[1]);
        char buf[16] = {};
        ready_ = pid_ > 0 && ::read(fd[0], buf, sizeof buf - 1) > 0 && std::strncmp(buf, "spinning", 8) == 0;
        ::close(fd[0]);
    }
    ~SpinningProgram() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    SpinningProgram(const SpinningProgram&) = delete;
    SpinningProgram& operator=(const SpinningProgram&) = delete;
    pid_t pid() const { return pid_; }
    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

// The tasks that leave their cores to a pass are the other programs' that run at a lower priority
// than the caller (a higher nice value, or the idle class) in its scheduling group; one at the
// caller's priority keeps its core, and so does one in a session of its own where the kernel groups
// each session apart (autogroup).
TEST(Threads, LowerPriorityProgramsLeaveTheirCoresIdle) {
    const int own = ::getpriority(PRIO_PROCESS, 0);
    std::string grouping;
    std::getline(std::ifstream("/proc/sys/kernel/sched_autogroup_enabled"), grouping);
    const bool autogroup = grouping == "1";
    struct Case {
        std::vector<std::string> how;
        bool leaves_core;
    };
    const Case cases[] = {
        {{"nice", "19"}, own < 19},
        {{"nice", std::to_string(std::min(own + 1, 19))}, own < 19},
        {{"idle"}, true},
        {{}, false},
        {{"nice", "19", "session"}, own < 19 && !autogroup},
        {{"idle", "session"}, !autogroup},
    };
    std::vector<std::unique_ptr<SpinningProgram>> programs;
    for (const Case& c : cases) {
        programs.push_back(std::make_unique<SpinningProgram>(c.how));
        ASSERT_TRUE(programs.back()->ready()) << "the probe did not start spinning";
    }
    // A spinning program is always running or ready to run: it is found at every count.
    for (int round = 0; round < 3; ++round) {
        const std::vector<int32_t> low = low_priority_tasks();
        for (std::size_t k = 0; k < programs.size(); ++k) {
            const bool found = std::find(low.begin(), low.end(), programs[k]->pid()) != low.end();
            std::string what = "spin";
            for (const std::string& a : cases[k].how) what += " " + a;
            EXPECT_EQ(found, cases[k].leaves_core) << what << " (own nice " << own << ")";
        }
    }
}

}  // namespace
