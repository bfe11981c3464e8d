// ./demo.sh and the README's window command, run one after the other as a new user would: each keeps
// its own log whole. The two run in a copy of the project's top folder (demo.sh and README.md) with
// the programs of this build.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "foundation/platform/process.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// The README's command that opens the window on the demo's IGC flight.
std::string readme_window_command(const std::string& readme) {
    for (const std::string& line : rg_test::lines_of(readme))
        if (line.rfind("cd demo && ", 0) == 0 && line.find("rangeguard") != std::string::npos) return line;
    return {};
}

TEST(DemoLogs, DemoScriptAndReadmeWindowCommandKeepTheirOwnLogs) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "the window needs a display (./test.sh starts Xvfb)";
    rg_test::TempDir root;
    fs::copy_file(fs::path(RG_SOURCE_DIR) / "demo.sh", root / "demo.sh");
    fs::copy_file(fs::path(RG_SOURCE_DIR) / "README.md", root / "README.md");

    // 1. ./demo.sh, with the programs of this build.
    ProcessRequest demo;
    demo.argv = {"bash", (root / "demo.sh").string()};
    demo.workdir = root.path().string();
    demo.out = ProcessRequest::Stream::capture;
    demo.err = ProcessRequest::Stream::capture;
    demo.timeout_s = 240;
    demo.env = {{"RANGEGUARD_BUILD_DIR", RG_BINARY_DIR}};
    const ProcessResult d = run_process(demo);
    ASSERT_EQ(d.exit_status, 0) << d.out << d.err;
    const fs::path batch_log = root / "demo" / "batch" / "Rangeguard.log";
    ASSERT_TRUE(fs::exists(batch_log)) << d.out;
    const std::string batch = rg_test::read_file(batch_log);
    EXPECT_EQ(rg_test::count_of(batch, "fixes, duration "), 2) << batch;
    EXPECT_NE(batch.find("Report: " + (root / "demo" / "RangeguardReport_demo.csv").string()), std::string::npos);

    // 2. The README's window command, as written, but for the folder of this build's programs; the
    // window is closed by an event script once the flight is shown.
    std::string cmd = readme_window_command(rg_test::read_file(root / "README.md"));
    ASSERT_FALSE(cmd.empty()) << "no window command in the README";
    const std::size_t b = cmd.find("../build/");
    ASSERT_NE(b, std::string::npos) << cmd;
    cmd.replace(b, 9, std::string(RG_BINARY_DIR) + "/");
    rg_test::write_file(root / "events.txt", "wait-idle\nsleep 300\nwait-idle\nclose\n");
    rg_test::write_file(root / "answers.txt", "button 1\n");
    ProcessRequest window;
    window.argv = {"sh", "-c", cmd};
    window.workdir = root.path().string();
    window.out = ProcessRequest::Stream::capture;
    window.err = ProcessRequest::Stream::capture;
    window.timeout_s = 120;
    window.env = {{"DISPLAY", display},
                  {"RANGEGUARD_KIT_SCRIPT", (root / "events.txt").string()},
                  {"RANGEGUARD_DIALOGS", "script"},
                  {"RANGEGUARD_DIALOG_SCRIPT", (root / "answers.txt").string()}};
    const ProcessResult w = run_process(window);
    EXPECT_EQ(w.exit_status, 0) << w.out << w.err;

    // Both logs whole: the batch's as the demo left it, the window's with its own flight.
    EXPECT_EQ(rg_test::read_file(batch_log), batch);
    const fs::path window_log = root / "demo" / "Rangeguard.log";
    ASSERT_TRUE(fs::exists(window_log));
    const std::string text = rg_test::read_file(window_log);
    EXPECT_NE(text.find("flights/behind_the_ridge.igc"), std::string::npos) << text;
    EXPECT_EQ(rg_test::count_of(text, "fixes, duration "), 1) << text;
    EXPECT_EQ(text.find("Report: "), std::string::npos) << text;
}

}  // namespace
