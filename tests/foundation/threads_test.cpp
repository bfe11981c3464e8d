// The threads of the parallel passes: a pass never takes more threads than the cores the process may
// run on; every index of a pass runs once, on either team; a body's exception reaches the caller; a
// pass inside a pass stays on its thread; and how idle threads wait after a pass: briefly on the
// program's own team, as the user said when an OMP_ or GOMP_ variable chose the OpenMP runtime's team
// (a probe program started per case with its environment and CPU affinity).
#include <fcntl.h>
#include <omp.h>
#include <sys/wait.h>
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
#include "reach/scoped_affinity.hpp"

extern char** environ;

namespace {

using rg_test::my_cpus;
using rg_test::ScopedAffinity;

class ScopedTeam {
public:
    explicit ScopedTeam(ThreadTeam t) : before_(thread_team()) { set_thread_team(t); }
    ~ScopedTeam() { set_thread_team(before_); }
    ScopedTeam(const ScopedTeam&) = delete;
    ScopedTeam& operator=(const ScopedTeam&) = delete;

private:
    ThreadTeam before_;
};

// Passes of the own team take every thread they are given, whatever else the machine runs.
class AllThreads {
public:
    AllThreads() { keep_to_idle_cores(false); }
    ~AllThreads() { keep_to_idle_cores(true); }
    AllThreads(const AllThreads&) = delete;
    AllThreads& operator=(const AllThreads&) = delete;
};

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

const char* name(ThreadTeam t) { return t == ThreadTeam::own ? "own team" : "OpenMP team"; }

TEST(Threads, CountNeverExceedsTheCoresTheProcessMayRunOn) {
    const std::vector<int> cpus = my_cpus();
    ASSERT_FALSE(cpus.empty());
    const int32_t all = int32_t(cpus.size());
    ScopedTeam team(ThreadTeam::own);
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

// On the OpenMP runtime's team its own limit (OMP_NUM_THREADS, here set at run time) counts too, but
// never lifts the count above the cores.
TEST(Threads, OpenMpTeamKeepsToTheRuntimesLimitToo) {
    ScopedTeam team(ThreadTeam::openmp);
    const int before = omp_get_max_threads();
    omp_set_num_threads(3);
    EXPECT_EQ(thread_count(8), std::min(3, usable_cores()));
    omp_set_num_threads(64);
    EXPECT_EQ(thread_count(8), std::min(8, usable_cores()));
    omp_set_num_threads(before);
}

TEST(Threads, EveryIndexRunsOnceOnEitherTeam) {
    AllThreads all_threads;
    struct Span {
        int64_t n, grain;
    };
    const Span spans[] = {{0, 1}, {1, 1}, {5, 1}, {7, 3}, {64, 100}, {1000, 1}, {1000, 7}};
    for (ThreadTeam t : {ThreadTeam::own, ThreadTeam::openmp}) {
        ScopedTeam team(t);
        for (int32_t threads : {1, 2, 3, 8}) {
            for (const Span& s : spans) {
                std::vector<std::atomic<int>> runs(std::size_t(s.n));
                std::vector<std::atomic<int>> seen(32);
                std::atomic<bool> bad_worker{false};
                parallel_for(threads, s.n, s.grain, [&](int64_t k, int32_t w) {
                    runs[std::size_t(k)].fetch_add(1);
                    if (w < 0 || w >= threads) bad_worker = true;
                    else seen[std::size_t(w)] = 1;
                });
                const std::string what = std::string(name(t)) + ", " + std::to_string(threads) + " threads, " +
                                         std::to_string(s.n) + " indices by " + std::to_string(s.grain);
                int64_t once = 0;
                for (const auto& r : runs) once += r.load() == 1 ? 1 : 0;
                EXPECT_EQ(once, s.n) << what;
                EXPECT_FALSE(bad_worker) << what;
                int32_t workers = 0;
                for (const auto& w : seen) workers += w.load();
                EXPECT_LE(workers, std::min<int64_t>(threads, (s.n + s.grain - 1) / s.grain)) << what;
            }
        }
    }
}

// The first exception of a body is thrown to the caller once the pass has stopped; no index runs
// twice, and the next pass runs every index (no thread is left waiting).
TEST(Threads, ExceptionOfABodyReachesTheCaller) {
    AllThreads all_threads;
    for (ThreadTeam t : {ThreadTeam::own, ThreadTeam::openmp}) {
        ScopedTeam team(t);
        for (int32_t threads : {1, 4}) {
            std::vector<std::atomic<int>> runs(500);
            try {
                parallel_for(threads, 500, 1, [&](int64_t k, int32_t) {
                    runs[std::size_t(k)].fetch_add(1);
                    if (k == 37) throw std::runtime_error("index 37");
                });
                ADD_FAILURE() << name(t) << ", " << threads << " threads: no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "index 37") << name(t);
            }
            EXPECT_EQ(runs[37].load(), 1) << name(t);
            for (const auto& r : runs) EXPECT_LE(r.load(), 1) << name(t);
            std::atomic<int64_t> after{0};
            parallel_for(threads, 500, 1, [&](int64_t, int32_t) { after.fetch_add(1); });
            EXPECT_EQ(after.load(), 500) << name(t) << ", " << threads << " threads";
        }
    }
}

// A pass started from a body runs on that body's thread, as worker 0; the thread knows it is in a
// pass of several threads only there.
TEST(Threads, PassInsideAPassStaysOnItsThread) {
    AllThreads all_threads;
    for (ThreadTeam t : {ThreadTeam::own, ThreadTeam::openmp}) {
        ScopedTeam team(t);
        EXPECT_FALSE(in_parallel_pass());
        std::atomic<int> single_marked{0};
        parallel_for(1, 10, 1, [&](int64_t, int32_t) { single_marked += in_parallel_pass() ? 1 : 0; });
        EXPECT_EQ(single_marked.load(), 0) << name(t) << ": a pass of one thread";
        std::atomic<int> outer_marked{0}, inner_elsewhere{0}, inner_runs{0};
        parallel_for(4, 16, 1, [&](int64_t, int32_t) {
            outer_marked += in_parallel_pass() ? 1 : 0;
            const std::thread::id me = std::this_thread::get_id();
            parallel_for(4, 50, 1, [&](int64_t, int32_t w) {
                inner_runs.fetch_add(1);
                if (std::this_thread::get_id() != me || w != 0) inner_elsewhere.fetch_add(1);
            });
        });
        EXPECT_EQ(outer_marked.load(), 16) << name(t);
        EXPECT_EQ(inner_runs.load(), 16 * 50) << name(t);
        EXPECT_EQ(inner_elsewhere.load(), 0) << name(t);
        EXPECT_FALSE(in_parallel_pass()) << name(t);
    }
}

// Beside programs that keep every core busy, a pass of the own team runs on its caller alone: it
// takes no core from them, and is no slower than a pass on one thread.
TEST(Threads, PassBesideBusyCoresRunsOnTheCallerAlone) {
    ScopedTeam team(ThreadTeam::own);
    ASSERT_GE(sysconf(_SC_NPROCESSORS_ONLN), 1);
    BusyCores busy;
    // Counts of the machine's tasks older than 50 ms no longer count.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    std::mutex m;
    std::set<std::thread::id> ids;
    std::set<int32_t> workers;
    parallel_for(8, 200, 1, [&](int64_t, int32_t w) {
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
}

// CPU time, in milliseconds, that the own team's workers (threads "rg-pass-N") have run so far.
double workers_cpu_ms() {
    double ms = 0.0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(e.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("rg-pass-", 0) != 0) continue;
        std::ifstream stat(e.path() / "schedstat");
        double ns = 0.0;
        stat >> ns;
        ms += ns * 1e-6;
    }
    return ms;
}

// Workers readied for a pass spin no longer than they were told, and a pass after them runs every
// index once.
TEST(Threads, ReadyWorkersSpinNoLongerThanAsked) {
    ScopedTeam team(ThreadTeam::own);
    AllThreads all_threads;
    const int32_t n = thread_count(4);
    parallel_for(n, n, 1, [](int64_t, int32_t) {});  // the workers exist
    ready_threads(n, 20000);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const double c0 = workers_cpu_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LT(workers_cpu_ms() - c0, 2.0 * n) << "workers still busy 20 ms after the time they were readied for";
    ready_threads(n, 20000);
    std::vector<std::atomic<int>> runs(300);
    parallel_for(n, 300, 1, [&](int64_t k, int32_t) { runs[std::size_t(k)].fetch_add(1); });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
}

// Readied workers stop spinning as soon as other programs want the cores.
TEST(Threads, ReadyWorkersGiveWayToOtherPrograms) {
    ScopedTeam team(ThreadTeam::own);
    AllThreads all_threads;
    const int32_t n = thread_count(8);
    if (n < 2) GTEST_SKIP() << "one core only: no worker to ready";
    parallel_for(n, n, 1, [](int64_t, int32_t) {});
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

// What the probe program printed, "key value" per line.
struct ProbeRun {
    int status = -1;
    std::map<std::string, std::string> out;
    double num(const std::string& k) const {
        const auto it = out.find(k);
        return it == out.end() ? -1.0 : std::atof(it->second.c_str());
    }
};

// Runs the probe with the test's environment less its OMP_ and GOMP_ variables, plus `vars`, on `cpus`.
ProbeRun run_probe(const std::vector<std::string>& vars, const std::vector<int>& cpus) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "OMP_", 4) != 0 && std::strncmp(*e, "GOMP_", 5) != 0) env.emplace_back(*e);
    env.insert(env.end(), vars.begin(), vars.end());
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = RG_THREADS_PROBE;
    char* argv[] = {exe.data(), nullptr};
    const cpu_set_t set = rg_test::cpu_set_of(cpus);
    int fd[2];
    ProbeRun r;
    if (pipe2(fd, O_CLOEXEC) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fd[1], 1);
        sched_setaffinity(0, sizeof set, &set);
        execve(exe.c_str(), argv, envp.data());
        _exit(127);
    }
    close(fd[1]);
    std::string text;
    char buf[512];
    for (ssize_t k; (k = read(fd[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(k));
    close(fd[0]);
    int st = 0;
    if (pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    std::istringstream in(text);
    for (std::string k, v; in >> k >> v;) r.out[k] = v;
    return r;
}

// The probe runs one pass for a setting of 8 threads, then sleeps 200 ms: idle threads of the program's
// own team sleep after their idle spin; the user's OpenMP settings choose the OpenMP team and are
// followed (threads that never sleep with OMP_WAIT_POLICY=active, at most OMP_NUM_THREADS threads),
// and no setting lifts the count above the cores of the affinity.
TEST(Threads, IdleThreadsAndTheTeamFollowTheUsersOpenMpSettings) {
    const std::vector<int> cpus = my_cpus();
    ASSERT_FALSE(cpus.empty());
    const int all = int(cpus.size());
    const std::vector<int> two(cpus.begin(), cpus.begin() + std::min(2, all));
    enum class Idle { little, spinning, any };
    struct Case {
        std::vector<std::string> vars;
        std::vector<int> cpus;
        const char* team;
        int threads;
        Idle idle;
    };
    const Case cases[] = {
        {{}, cpus, "own", std::min(8, all), Idle::little},
        {{}, two, "own", int(two.size()), Idle::little},
        {{"OMP_WAIT_POLICY=active"}, cpus, "openmp", std::min(8, all), Idle::spinning},
        {{"OMP_WAIT_POLICY=passive"}, cpus, "openmp", std::min(8, all), Idle::little},
        {{"GOMP_SPINCOUNT=infinite"}, cpus, "openmp", std::min(8, all), Idle::spinning},
        {{"OMP_NUM_THREADS=2"}, cpus, "openmp", std::min(2, all), Idle::any},
        {{"OMP_NUM_THREADS=8"}, two, "openmp", int(two.size()), Idle::any},
    };
    for (const Case& c : cases) {
        std::string what = "probe with";
        for (const std::string& v : c.vars) what += " " + v;
        what += " on " + std::to_string(c.cpus.size()) + " core(s)";
        const ProbeRun r = run_probe(c.vars, c.cpus);
        ASSERT_EQ(r.status, 0) << what;
        EXPECT_EQ(r.out.count("team") ? r.out.at("team") : "", c.team) << what;
        EXPECT_EQ(r.num("threads"), c.threads) << what;
        EXPECT_GE(r.num("took_part"), 1) << what;
        EXPECT_LE(r.num("took_part"), c.threads) << what;
        const double idle = r.num("idle_cpu_ms");
        const int helpers = c.threads - 1;
        // The idle spin of each idle thread at most (twice for a thread that woke too late for the
        // pass and spins again), with room for the accounting of a busy machine.
        const double little = 2.0 + (2.0 * idle_spin_microseconds / 1000.0 + 2.0) * helpers;
        if (c.idle == Idle::little) {
            EXPECT_LT(idle, little) << what;
        } else if (c.idle == Idle::spinning && helpers > 0) {
            // Threads that spin through the 200 ms: more than threads that sleep could ever take,
            // twice over. (Not a share of a core each: on a machine crowded with other work the
            // spinning threads get what the scheduler leaves them, a tenth of a core or less.)
            EXPECT_GT(idle, 2.0 * little) << what;
        }
    }
}

}  // namespace
