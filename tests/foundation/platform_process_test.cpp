// The process runner: exit statuses, arguments passed literally (no shell anywhere), output capture,
// the time bound, and starting without waiting.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/process.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using rg_test::TempDir;

TEST(Process, ReportsExitStatusAndUnstartablePrograms) {
    EXPECT_EQ(run_command({"true"}), 0);
    EXPECT_EQ(run_command({"false"}), 1);
    EXPECT_EQ(run_command({"sh", "-c", "exit 7"}), 7);
    ProcessRequest req;
    req.argv = {"sh", "-c", "kill -9 $$"};
    EXPECT_EQ(run_process(req).exit_status, 128 + 9);

    req.argv = {"rangeguard-no-such-program-here"};
    const ProcessResult r = run_process(req);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.exit_status, -1);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(run_command({"rangeguard-no-such-program-here"}), -1);
    EXPECT_EQ(run_command({}), -1);
}

// Quotes, blanks, ";", "$( )", back quotes, globs and variables reach the program exactly as given:
// no shell interprets them.
TEST(Process, ArgumentsArePassedLiterally) {
    TempDir dir;
    const std::vector<std::string> args{
        "two words", "\"double\"", "'single'", "$(touch made_by_dollar)", "x; touch made_by_semicolon",
        "`touch made_by_backquote`", "*", "$HOME", "a|b > c", "", "tab\there", "caf\xC3\xA9"};
    ProcessRequest req;
    req.argv = {"printf", "<%s>\\n"};
    req.argv.insert(req.argv.end(), args.begin(), args.end());
    req.workdir = dir.path().string();
    req.out = ProcessRequest::Stream::capture;
    const ProcessResult r = run_process(req);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_status, 0);
    std::string want;
    for (const auto& a : args) want += "<" + a + ">\n";
    EXPECT_EQ(r.out, want);
    EXPECT_TRUE(fs::is_empty(dir.path()));  // nothing was made by a "command" in an argument
}

TEST(Process, CapturesOrDiscardsEachStreamAndRunsInTheGivenFolder) {
    TempDir dir;
    ProcessRequest req;
    req.argv = {"sh", "-c", "pwd; echo \"$RG_VALUE\"; echo oops >&2; exit 3"};
    req.workdir = dir.path().string();
    req.env = {{"RG_VALUE", "v a l"}};
    req.out = ProcessRequest::Stream::capture;
    req.err = ProcessRequest::Stream::capture;
    ProcessResult r = run_process(req);
    EXPECT_EQ(r.exit_status, 3);
    EXPECT_EQ(r.out, fs::canonical(dir.path()).string() + "\nv a l\n");
    EXPECT_EQ(r.err, "oops\n");

    req.err = ProcessRequest::Stream::discard;
    r = run_process(req);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_status, 3);
}

TEST(Process, CapturesLargeOutputWithoutBlocking) {
    ProcessRequest req;
    req.argv = {"head", "-c", "1000000", "/dev/zero"};
    req.out = ProcessRequest::Stream::capture;
    const ProcessResult r = run_process(req);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out.size(), 1000000u);
}

TEST(Process, StandardInputIsEmptySoNothingWaitsOnTheTerminal) {
    ProcessRequest req;
    req.argv = {"cat"};
    req.out = ProcessRequest::Stream::capture;
    req.timeout_s = 10;
    const ProcessResult r = run_process(req);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "");
}

TEST(Process, TimeBoundEndsAProgramThatRunsTooLong) {
    int idle_calls = 0;
    ProcessRequest req;
    req.argv = {"sleep", "30"};
    req.timeout_s = 0.3;
    req.idle = [&] { ++idle_calls; };
    const auto t0 = std::chrono::steady_clock::now();
    const ProcessResult r = run_process(req);
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.exit_status, 128 + 15);
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_GT(idle_calls, 0);

    // A program that ignores the request to end is killed a second later. The shell must have set its
    // trap before the time runs out (else the request ends it): on a busy machine that can take more
    // than a few tenths of a second, so this one gets two seconds.
    req.argv = {"sh", "-c", "trap '' TERM; sleep 30 & wait; sleep 30"};
    req.timeout_s = 2.0;
    req.idle = nullptr;
    const ProcessResult k = run_process(req);
    EXPECT_TRUE(k.timed_out);
    EXPECT_EQ(k.exit_status, 128 + 9);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}

TEST(Process, StartWithoutWaiting) {
    TempDir dir;
    const auto marker = dir / "started";
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(start_process({"sh", "-c", "sleep 0.2; touch \"$0\"", marker.string()}), 0);
    EXPECT_FALSE(fs::exists(marker));  // returned before the program did its work
    while (!fs::exists(marker) && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_NE(start_process({"rangeguard-no-such-program-here"}), 0);
}

TEST(Process, RecordingRunnerTakesEveryRunAndTheManualOpening) {
    RecordingProcessRunner rec;
    ProcessResult failed;
    failed.started = true;
    failed.exit_status = 22;
    rec.answers.push_back(failed);
    EXPECT_EQ(run_command(rec, {"curl", "-f", "https://example.invalid/a b"}), 22);
    EXPECT_EQ(run_command(rec, {"Rangeguard_Setup", "-F:x.ini"}), 0);
    EXPECT_EQ(open_document(rec, "/opt/rg/Manual/Rangeguard_EN.pdf"), 0);
    const std::vector<std::string> want{"curl -f https://example.invalid/a b", "Rangeguard_Setup -F:x.ini",
                                        "start xdg-open /opt/rg/Manual/Rangeguard_EN.pdf"};
    EXPECT_EQ(rec.calls, want);
    ASSERT_EQ(rec.requests.size(), 2u);
    EXPECT_EQ(rec.requests[0].argv.back(), "https://example.invalid/a b");
}

// The program ignores SIGPIPE and SIGXFSZ for its own writes; a program it starts gets both back at
// their default, so a tool piped into another or writing past a file-size limit behaves as it would
// from a shell.
TEST(Process, StartedProgramsGetTheSignalsTheRunIgnoresBackAtTheirDefault) {
    struct Restore {
        void (*pipe)(int) = std::signal(SIGPIPE, SIG_IGN);
        void (*xfsz)(int) = std::signal(SIGXFSZ, SIG_IGN);
        ~Restore() {
            std::signal(SIGPIPE, pipe);
            std::signal(SIGXFSZ, xfsz);
        }
    } restore;
    ProcessRequest req;
    req.argv = {"sh", "-c", "grep '^SigIgn:' /proc/self/status"};
    req.out = ProcessRequest::Stream::capture;
    const ProcessResult r = run_process(req);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string hex = r.out.substr(r.out.find_first_not_of(" \t", 7));
    const unsigned long long ignored = std::stoull(hex, nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << r.out;
    EXPECT_EQ(ignored & (1ULL << (SIGXFSZ - 1)), 0u) << r.out;
}
