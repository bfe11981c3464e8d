// When the system refuses new threads (a process limit reached) the passes run on the threads there
// are: a probe's pass on its caller alone, and a batch run of the demo's flights on a setting of 8
// threads checks every flight with the report of a run that had its threads, an OpenMP variable of the
// user's shell set or not, and its log says why its steps ran on one thread. The limit is RLIMIT_NPROC
// of 1, which root does not obey: a test running as root runs the program as the user nobody.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/threads_probe/run_probe.hpp"
#include "support/program_folder.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// The probe's pass for 8 threads with fixed shares: with its threads the workers run their shares;
// refused, the caller runs every share itself, every index once, and the run ends normally. The
// probe's own try for one more thread shows that the limit really refuses them.
TEST(ThreadsRefused, PassRunsOnTheThreadsThereAre) {
    const int32_t threads = std::min<int32_t>(8, int32_t(rg_test::my_cpus().size()));
    struct Case {
        bool refused;
        const char* spare;
        int took_part;
    };
    const Case cases[] = {{false, "started", threads}, {true, "refused", 1}};
    for (const Case& c : cases) {
        rg_test::ProbeOptions o;
        o.args = {"fixed"};
        o.vars = {"OMP_WAIT_POLICY=passive"};
        o.refuse_threads = c.refused;
        const rg_test::ProbeRun r = rg_test::run_probe(o);
        const std::string what = c.refused ? "threads refused" : "threads allowed";
        ASSERT_EQ(r.status, 0) << what << " (126: the limit could not be set)";
        EXPECT_EQ(r.text("spare_thread"), c.spare) << what;
        EXPECT_EQ(r.num("threads"), threads) << what;
        EXPECT_EQ(r.num("took_part"), c.took_part) << what;
        EXPECT_EQ(r.num("workers_seen"), threads) << what;  // every share ran
        EXPECT_EQ(r.num("indices_once"), 1) << what;
    }
}

class ThreadsRefusedBatch : public rg_test::ProgramFolder {
protected:
    // A batch run of the demo's two flights with the settings `ini`, as the user nobody when the test
    // runs as root; with `refused` under the limit that refuses new threads and with
    // OMP_WAIT_POLICY=passive set. Returns the exit status; the report is report().
    int batch(const fs::path& ini, bool refused, std::string* out) {
        rg_test::write_file(script(), save_report());
        fs::remove(report());
        std::vector<std::string> args{(prog() / "rangeguard").string(), "-B", "-I", ini.string(),
                                      files_.track.string(), files_.igc.string()};
        std::vector<std::string> env =
            rg_test::environment_without_openmp(refused ? std::vector<std::string>{"OMP_WAIT_POLICY=passive"}
                                                        : std::vector<std::string>{});
        if (refused) rg_test::without_leak_check(env);
        const std::vector<char*> argv = rg_test::exec_vector(args), envp = rg_test::exec_vector(env);
        int fd[2];
        if (::pipe(fd) != 0) return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fd[1], 1);
            ::dup2(fd[1], 2);
            ::close(fd[0]);
            if (!(refused ? rg_test::refuse_new_threads() : rg_test::leave_root())) ::_exit(126);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(fd[1]);
        return rg_test::collect_child(pid, fd[0], -1, out);
    }
};

TEST_F(ThreadsRefusedBatch, EveryFlightCheckedWithTheSameReport) {
    const fs::path ini = dir_ / "threads.ini";
    rg_test::write_file(ini, rg_test::read_file(files_.settings) + "Number_of_threads=8\n");
    // Both runs as the same user, who must be able to write the run's files.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir_.path().c_str(), 65534, 65534), 0);
        for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
            ASSERT_EQ(::chown(e.path().c_str(), 65534, 65534), 0) << e.path();
    }

    std::string out_allowed, out_refused;
    ASSERT_EQ(batch(ini, false, &out_allowed), 0) << out_allowed;
    const std::vector<std::string> lines_allowed = report_lines(), data_allowed = data_lines();
    ASSERT_EQ(batch(ini, true, &out_refused), 0) << out_refused;
    const std::vector<std::string> lines_refused = report_lines(), data_refused = data_lines();
    // Its log says why the steps ran on one thread: the system refused the workers, unless the cores
    // were all busy, when no worker was asked for (told again only if that changed between flights).
    std::vector<std::string> told;
    for (const std::string& l : rg_test::lines_of(log()))
        if (l.rfind("Check steps:", 0) == 0) told.push_back(l);
    ASSERT_FALSE(told.empty()) << log();
    EXPECT_LE(told.size(), 2u) << log();
    for (const std::string& l : told)
        EXPECT_TRUE(l == "Check steps: 8 threads asked, 1 used: the system refused new threads" ||
                    l == "Check steps: 8 threads asked, 1 used: every core busy")
            << l;

    ASSERT_EQ(data_allowed.size(), 2u) << out_allowed;
    EXPECT_EQ(data_refused, data_allowed);
    // The report is whole: its trailer follows the flights' lines.
    ASSERT_GT(lines_refused.size(), data_refused.size() + 2) << out_refused;
    EXPECT_EQ(lines_refused.back(), lines_allowed.back());
}

}  // namespace
