// The window's Parameters action (F2) when the settings editor is not beside the program: a box names
// the missing program, and nothing is checked again.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace fs = std::filesystem;

namespace {

TEST(SettingsEditorWindow, MissingEditorIsNamedAndNothingIsCheckedAgain) {
    if (!rg_test::have_display()) GTEST_SKIP() << "no X display (the test run starts Xvfb)";
    rg_test::TempDir dir;
    const rg_demo::DemoFiles files = rg_test::demo_copy(dir.path() / "demo");
    // A copy of the program with its data files, without the settings editor.
    const fs::path prog = dir.path() / "prog";
    rg_test::copy_window_program(prog);
    const rg_test::WindowProgramRun r = rg_test::run_window_program(
        (prog / "rangeguard").string(), rg_test::demo_program(dir.path(), files, files.igc),
        "wait-idle\nsleep 300\nwait-idle\nsyskey F2\nwait-idle\nclose\n", "button 1\n");
    ASSERT_TRUE(r.result.started) << r.result.error;
    ASSERT_FALSE(r.result.timed_out);
    EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
    std::string boxes;
    for (const std::string& d : r.dialogs) boxes += d + "\n";
    EXPECT_NE(boxes.find("DIALOG message ok error | Rangeguard | The settings editor is missing:\\n" +
                         (prog / "rangeguard-setup").string() + "\\nNothing is changed."),
              std::string::npos)
        << boxes;
    EXPECT_EQ(r.result.out.find("Recompute"), std::string::npos) << "checked again";
    EXPECT_NE(r.result.out.find("behind_the_ridge.igc : 0:16:40 outside gliding range"), std::string::npos);
}

}  // namespace
