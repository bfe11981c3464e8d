// The window tests' hold on their X server, against a virtual server of the test's own started as
// xvfb-run starts one: it resets whenever its last client leaves, letting go every key held and
// closing unanswered a connection that arrives meanwhile.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_support.hpp"
#include "support/x_server.hpp"
#include "support/xdo.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t a = 0; a <= dirs.size();) {
        std::size_t b = dirs.find(':', a);
        if (b == std::string::npos) b = dirs.size();
        if (b > a && ::access((dirs.substr(a, b - a) + "/" + program).c_str(), X_OK) == 0) return true;
        a = b + 1;
    }
    return false;
}

// Xvfb on a free display, without -noreset, ended with the test. display() is ":N", or empty when it
// did not start.
class ResettingServer {
public:
    ResettingServer() {
        int p[2];
        if (::pipe(p) != 0) return;
        const std::vector<std::string> argv = rg_test::ended_with_test(
            {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The read end closed first: it may be descriptor 3 itself.
        posix_spawn_file_actions_addclose(&fa, p[0]);
        posix_spawn_file_actions_adddup2(&fa, p[1], 3);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&fa);
        ::close(p[1]);
        // The server writes its display number once it takes connections (EOF when it could not start).
        std::string number;
        char c = 0;
        while (::read(p[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(p[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~ResettingServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    ResettingServer(const ResettingServer&) = delete;
    ResettingServer& operator=(const ResettingServer&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

std::string missing_tools() {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!on_path(tool)) return std::string(tool) + " is not installed";
    return {};
}

}  // namespace

// While a connection is kept, short connections coming and going (xdotool's, the test's own checks)
// leave the server as it was: the key pressed stays down until it is let go. Once nobody keeps one,
// the server resets after the next short connection and the key is let go by it: the server is one
// that resets.
TEST(XServerKept, AServerThatResetsKeepsAHeldKeyWhileAConnectionIsKept) {
    if (const std::string why = missing_tools(); !why.empty()) GTEST_SKIP() << why;
    ResettingServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    rg_test::ScopedEnv display("DISPLAY", server.display());
    rg_test::ScopedEnv no_auth("XAUTHORITY", "/dev/null");
    {
        rg_test::XServerKept kept;
        kept.SetUp();
        ASSERT_TRUE(rg_test::xdo::key_down({"Shift_L"}));
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(rg_test::xdo::run({"getmouselocation"}));
            EXPECT_EQ(rg_test::xdo::held_down(), std::vector<std::string>{"Shift_L"});
        }
        kept.TearDown();
    }
    std::vector<std::string> held;
    EXPECT_TRUE(rg_test::wait_until([&held] { return (held = rg_test::xdo::held_down()).empty(); }, 60))
        << "still down with no connection kept: " << (held.empty() ? "" : held.front());
}

// A connection waits while the server resets: each of many connections made right after the last
// one left is answered. With nothing listening, or no DISPLAY, the answer comes at once and says so.
TEST(XServerKept, AConnectionWaitsWhileTheServerResetsAndNotForAServerThatIsNotThere) {
    if (const std::string why = missing_tools(); !why.empty()) GTEST_SKIP() << why;
    ResettingServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    rg_test::ScopedEnv no_auth("XAUTHORITY", "/dev/null");
    {
        rg_test::ScopedEnv display("DISPLAY", server.display());
        for (int i = 0; i < 100; ++i) {
            SCOPED_TRACE(i);
            const rg_test::XServerConnection c = rg_test::connect_x_server();
            EXPECT_NE(c.display, nullptr) << c.why_not;
            EXPECT_EQ(c.why_not, "");
        }
    }
    struct Case {
        bool set;
        std::string display;
        std::string why_not;
    };
    // A display number above the server's, on which nothing listens.
    const std::string free = ":" + std::to_string(std::stoi(server.display().substr(1)) + 5000);
    const Case cases[] = {
        {false, "", "DISPLAY is not set (the test run starts Xvfb)"},
        {true, "", "DISPLAY is not set (the test run starts Xvfb)"},
        {true, free, "the X server on DISPLAY=" + free + " does not answer"},
        {true, free + ".0", "the X server on DISPLAY=" + free + ".0 does not answer"},
        {true, "unix" + free, "the X server on DISPLAY=unix" + free + " does not answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set ? "DISPLAY=" + c.display : "DISPLAY not set");
        rg_test::ScopedEnv display("DISPLAY", c.set ? c.display.c_str() : nullptr);
        const rg_test::XServerConnection r = rg_test::connect_x_server();
        EXPECT_EQ(r.display, nullptr);
        EXPECT_EQ(r.why_not, c.why_not);
    }
}
