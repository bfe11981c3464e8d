// The reach area in the program itself: rangeguard opens the demo flight (tools/rgdemo) on a display
// (Xvfb in the test run), the pointer scrubs the barogram to a fix, the reach key "t" computes the
// area from it and a second "t" hides it. Screenshots before, with and after the area are compared:
// the area's boundary in the border colour of the settings, its height legend, and nothing of it
// once hidden.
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

namespace fs = std::filesystem;

namespace {

// Pixels of the map panel (rows below `map_top`, from the bottom) that satisfy pred.
template <class Pred>
int count_in_map(const kit::Image& img, int map_top, Pred pred) {
    int n = 0;
    for (int y = 0; y < map_top; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t c[3];
            if (img.pixel(x, y, c) && pred(c)) ++n;
        }
    return n;
}

bool border_colour(const uint8_t* c) {   // Border_color #FF33FF
    return c[0] > 235 && c[1] > 30 && c[1] < 75 && c[2] > 235;
}
bool legend_beige(const uint8_t* c) {   // (0.965, 0.885, 0.797)
    return std::abs(c[0] - 246) <= 3 && std::abs(c[1] - 226) <= 3 && std::abs(c[2] - 203) <= 3;
}

class ReachRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
        files_ = rg_test::demo_copy(dir_.path() / "demo");
        // The settings of the demo, with the cells coloured by arrival height and the arrival
        // heights over every field.
        rg_test::write_file(dir_ / "reach.ini", rg_test::read_file(files_.settings) +
                                                    "Display_Reachable=6\nShow_Arrival_Height=2\n"
                                                    "Border_color=#FF33FF\n");
    }
    rg_test::TempDir dir_;
    rg_demo::DemoFiles files_;
};

TEST_F(ReachRun, TheKeyComputesTheAreaFromTheScrubbedFixAndHidesIt) {
    // The pointer in the barogram band (the window's top 150 pixels at least) puts the cursor on a fix.
    rg_test::WindowProgramSettings settings = rg_test::demo_program(dir_.path(), files_, files_.track);
    settings.settings_file = dir_ / "reach.ini";
    settings.timeout_s = 180;
    const rg_test::WindowProgramRun run =
        rg_test::run_window_program(rg_test::rangeguard_exe(), settings,
                                    "wait-idle\nsleep 200\nwait-idle\nmove 190 80\nwait-idle\nscreenshot before.png\n"
                                    "key t\nwait-idle\nsleep 200\nwait-idle\nscreenshot area.png\n"
                                    "key t\nwait-idle\nsleep 200\nwait-idle\nscreenshot hidden.png\nclose\n",
                                    "button 1\n");
    const ProcessResult& r = run.result;
    ASSERT_TRUE(r.started) << r.error;
    ASSERT_FALSE(r.timed_out) << r.out;
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("RchAllocated 1"), std::string::npos) << r.out;
    const kit::Image before = run.image("before.png"), area = run.image("area.png"), hidden = run.image("hidden.png");
    ASSERT_GT(before.width, 0) << r.out;
    ASSERT_GT(area.width, 0) << r.out;
    ASSERT_GT(hidden.width, 0) << r.out;
    ASSERT_EQ(area.width, before.width);
    ASSERT_EQ(area.height, before.height);
    const int W = area.width;
    // The barogram band on top: the label height (16 pixels for 12-point text) and a fifth of the
    // window, between 150 and 225 pixels.
    const int map_top = area.height - (16 + std::min(225, std::max(150, area.height / 5)));
    // The boundary of the area and its legend appear with it and go with it.
    const int b0 = count_in_map(before, map_top, border_colour);
    const int b1 = count_in_map(area, map_top, border_colour);
    const int b2 = count_in_map(hidden, map_top, border_colour);
    EXPECT_GT(b1, 300) << b0 << " " << b1 << " " << b2;
    EXPECT_LT(b0, 20);
    EXPECT_LT(b2, 20);
    // The legend's beige box (120 x 60 pixels less its two colour fields) comes and goes with the
    // area; other boxes of the map may share its colour.
    const int l0 = count_in_map(before, map_top, legend_beige);
    const int l1 = count_in_map(area, map_top, legend_beige);
    const int l2 = count_in_map(hidden, map_top, legend_beige);
    EXPECT_GT(l1 - l0, 3000) << l0 << " " << l1;
    EXPECT_EQ(l2, l0);
    // The cells are drawn over much of the map: a large share of its pixels change, and come back.
    int changed = 0, restored = 0;
    for (int y = 0; y < map_top; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t a[3], b[3], c[3];
            before.pixel(x, y, a);
            area.pixel(x, y, b);
            hidden.pixel(x, y, c);
            const bool differs = a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
            changed += differs;
            restored += differs && a[0] == c[0] && a[1] == c[1] && a[2] == c[2];
        }
    EXPECT_GT(changed, W * map_top / 10);
    EXPECT_GT(restored, changed * 9 / 10);
}

}  // namespace
