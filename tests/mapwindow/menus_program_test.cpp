// The menus in the whole program: rangeguard on the generated demo flight, on a display (Xvfb in the
// test run), its menu entries picked through the event script, dialogs answered by a script.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapwindow/kit/image.hpp"
#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace {

namespace fs = std::filesystem;

class MenusProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
        files_ = rg_test::demo_copy(dir_.path() / "demo");
    }
    rg_test::WindowProgramRun run(const std::vector<std::string>& args, const std::string& events,
                                  const std::string& answers) {
        rg_test::WindowProgramSettings s = rg_test::demo_program(dir_.path(), files_);
        s.args = args;
        return rg_test::run_window_program(rg_test::rangeguard_exe(), s, events, answers);
    }
    fs::path work() const { return dir_.path() / "work"; }

    rg_test::TempDir dir_;
    rg_demo::DemoFiles files_;
};

// Brown ground of the barogram at or above row y_from (rows from the bottom).
int brown_above(const kit::Image& img, int y_from) {
    int n = 0;
    for (int y = y_from; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t c[3];
            if (img.pixel(x, y, c) && c[0] > 90 && c[0] < 160 && c[1] > 30 && c[1] < 80 && c[2] < 40) ++n;
        }
    return n;
}

TEST_F(MenusProgram, MapOnlySaveModifiedIgcAndAbout) {
    const fs::path saved = work() / "saved.igc";
    rg_test::WindowProgramRun r = run({files_.track.string()},
                                      "wait-idle\nsleep 300\nwait-idle\nscreenshot both.png\n"
                                      "menu 302\nwait-idle\nscreenshot map.png\n"
                                      "menu 103\nwait-idle\nmenu 401\nwait-idle\nclose\n",
                                      "save " + saved.string() + "\nbutton 1\nbutton 1\n");
    ASSERT_TRUE(r.result.started) << r.result.error;
    ASSERT_FALSE(r.result.timed_out);
    EXPECT_EQ(r.result.exit_status, 0) << r.result.err;

    const kit::Image both = r.screenshot, map = r.image("map.png");
    ASSERT_GT(both.width, 0);
    ASSERT_EQ(map.width, both.width);
    ASSERT_EQ(map.height, both.height);
    // The barogram band: 16 + a fifth of the window height, between 150 and 225 pixels.
    const int band = 16 + std::min(225, std::max(150, both.height / 5));
    EXPECT_GT(brown_above(both, both.height - band), 1000);
    EXPECT_EQ(brown_above(map, 0), 0) << "the barogram is still drawn after \"Map\"";

    // "Save modified IGC file..." with results: the file asked for is written as an IGC file.
    ASSERT_TRUE(fs::exists(saved));
    const auto lines = rg_test::lines_of(rg_test::read_file(saved));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0][0], 'A');
    int b = 0;
    for (const auto& l : lines) b += !l.empty() && l[0] == 'B';
    EXPECT_GT(b, 100);

    // The dialogs in order: the save dialog, the About box, the stop question.
    ASSERT_EQ(r.dialogs.size(), 3u);
    EXPECT_NE(r.dialogs[0].find("Save modified IGC file"), std::string::npos) << r.dialogs[0];
    EXPECT_NE(r.dialogs[1].find("| About... | Rangeguard"), std::string::npos) << r.dialogs[1];
    EXPECT_NE(r.dialogs[1].find("Version 4.1.2.0"), std::string::npos) << r.dialogs[1];
    EXPECT_NE(r.dialogs[2].find("Do you really want to stop ?"), std::string::npos) << r.dialogs[2];
}

TEST_F(MenusProgram, SaveModifiedIgcBeforeAnyFlightSaysNoResultsYet) {
    rg_test::WindowProgramRun r = run({}, "wait-idle\nmenu 103\nwait-idle\nclose\n", "button 1\nbutton 1\n");
    ASSERT_TRUE(r.result.started) << r.result.error;
    ASSERT_FALSE(r.result.timed_out);
    EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
    ASSERT_EQ(r.dialogs.size(), 2u);
    EXPECT_NE(r.dialogs[0].find("warning | Rangeguard | No results yet"), std::string::npos) << r.dialogs[0];
    EXPECT_NE(r.dialogs[1].find("Do you really want to stop ?"), std::string::npos) << r.dialogs[1];
}

}  // namespace
