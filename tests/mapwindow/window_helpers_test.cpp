// The window tests' own helpers on a display (Xvfb in the test run): the walk over the windows
// while windows come and go, and a window program that ends with the test that started it.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/process.hpp"
#include "support/test_support.hpp"
#include "support/xdo.hpp"

// Last: its macros (None, Bool, Status) would clash with the names above.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

bool display_set() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// Whether process `pid` has ended (gone, or a zombie nobody has collected yet).
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t paren = line.rfind(')');
    return paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] == 'Z';
}

bool ends_within(pid_t pid, double seconds) {
    return rg_test::wait_until([pid] { return ended(pid); }, seconds);
}

// The command name of process `pid` ("" when it is gone).
std::string command_of(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The children of this process, by their /proc entries.
std::vector<pid_t> children_of_this_process() {
    std::vector<pid_t> out;
    const std::string me = std::to_string(::getpid());
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const std::size_t paren = line.rfind(')');
        if (paren == std::string::npos) continue;
        std::istringstream rest(line.substr(paren + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == me) out.push_back(pid_t(std::stol(name)));
    }
    return out;
}

}  // namespace

// Windows made and destroyed by another client as fast as the server takes them, as menus opening
// and closing: the walks that list the pop-up windows and look for a window by its name meet windows
// gone between their listing and their query of them, and go on (Xlib's own handler would end the
// test process at the first one); the named window that stays is found every time.
TEST(WindowHelpers, PopupWalkOutlivesWindowsThatVanish) {
    if (!display_set()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
    const pid_t test = ::getpid();
    const pid_t churn = ::fork();
    ASSERT_GE(churn, 0);
    if (churn == 0) {
        // Ends with this test, whichever way it ends (the walk failing ends it at once).
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != test) ::_exit(3);
        Display* dpy = XOpenDisplay(nullptr);
        if (!dpy) ::_exit(2);
        // One window stays, under a name of its own.
        const Window named = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 300, 300, 40, 20, 0, 0, 0);
        XStoreName(dpy, named, "Window helpers: the one that stays");
        XMapWindow(dpy, named);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        Window live[16] = {};
        for (unsigned k = 0;; ++k) {
            Window& w = live[k % 16];
            if (w) XDestroyWindow(dpy, w);
            w = XCreateWindow(dpy, DefaultRootWindow(dpy), int(k % 200), 0, 10, 10, 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWOverrideRedirect, &a);
            XMapWindow(dpy, w);
            if (k % 4 == 0) XFlush(dpy);
        }
    }
    // A fixed number of walks, however fast this machine is; the first waits for the other client.
    const bool started = rg_test::xdo::find_window("^window helpers: the one that stays$", 20) != 0;
    constexpr int walks = 30;
    int seen = 0, named = 0;
    for (int i = 0; started && i < walks; ++i) {
        seen += int(rg_test::xdo::popup_windows().size());
        named += rg_test::xdo::find_window("^window helpers: the one that stays$", 10) != 0 ? 1 : 0;
    }
    ::kill(churn, SIGKILL);
    int status = 0;
    ::waitpid(churn, &status, 0);
    ASSERT_TRUE(started) << "the other client's window never appeared";
    EXPECT_GT(seen, 0) << "the other client's windows were never seen";
    EXPECT_EQ(named, walks) << "the window that stays was not found at every walk";
}

// A test that dies while its window program runs takes the program with it: here a stand-in for the
// test, a child of this one, starts a program through the launcher and ends at once with the status
// Xlib's handler ends a test with.
TEST(WindowHelpers, ProgramStartedForATestEndsWithIt) {
    rg_test::TempDir dir;
    const fs::path pid_file = dir / "program.pid";
    const pid_t stand_in = ::fork();
    ASSERT_GE(stand_in, 0);
    if (stand_in == 0) {
        ProcessRequest req;
        req.argv = rg_test::ended_with_test({"sleep", "600"});
        req.timeout_s = 900;
        std::thread([req] { run_process(req); }).detach();
        // The program itself running (the launcher has made way for it).
        pid_t program = 0;
        rg_test::wait_until(
            [&program] {
                for (pid_t kid : children_of_this_process())
                    if (command_of(kid) == "sleep") program = kid;
                return program != 0;
            },
            60, 0.01);
        rg_test::write_file(pid_file, program ? std::to_string(program) : "");
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(stand_in, &status, 0), stand_in);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string text = rg_test::read_file(pid_file);
    ASSERT_FALSE(text.empty()) << "the program was not started";
    const pid_t program = pid_t(std::stol(text));
    EXPECT_TRUE(ends_within(program, 10)) << "the program outlived its test";
    if (!ended(program)) ::kill(program, SIGKILL);

    // The launcher is not the program's parent: the program runs, with its own exit status.
    ProcessRequest direct;
    direct.argv = rg_test::ended_with_test({"ls", (dir / "missing").string()});
    direct.err = ProcessRequest::Stream::capture;
    direct.timeout_s = 30;
    const ProcessResult r = run_process(direct);
    EXPECT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_status, 2) << r.err;
    EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
}
