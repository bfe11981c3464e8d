// The profile of a route that meets the ground, in the program itself (Xvfb in the test run):
// rangeguard on the demo's flight behind the ridge, the glider put behind the ridge on the barogram,
// and a hand-built route (key m) from there straight home through the ridge. The panel must mark
// where the route meets the ground and the height it lacks, and give it no arrival height at the
// field; the title keeps clear of the terrain.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "mapwindow/kit/image.hpp"
#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace fs = std::filesystem;

namespace {

bool route_red(const uint8_t* c) { return c[0] > 230 && c[1] < 50 && c[2] < 50; }
bool contact_text_red(const uint8_t* c) { return c[0] > 170 && c[0] < 220 && c[1] < 40 && c[2] < 40; }
bool frame_grey(const uint8_t* c) {
    return c[0] > 118 && c[0] < 138 && std::abs(c[0] - c[1]) < 4 && std::abs(c[1] - c[2]) < 4;
}
bool brown(const uint8_t* c) { return std::abs(c[0] - 127) < 14 && std::abs(c[1] - 51) < 14 && c[2] < 14; }

// The panel: 555 x 150 pixels at the bottom left of the window (rows counted from the bottom).
constexpr int kPanelW = 555, kPanelH = 150;

template <class Pred>
int count(const kit::Image& img, int x0, int x1, int y0, int y1, Pred pred) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) {
            uint8_t c[3];
            if (img.pixel(x, y, c) && pred(c)) ++n;
        }
    return n;
}

TEST(ProfileContactRun, AHandBuiltRouteThroughTheRidgeIsMarkedWhereItMeetsTheGround) {
    if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
    ASSERT_TRUE(fs::exists(rg_test::rangeguard_exe())) << rg_test::rangeguard_exe();
    rg_test::TempDir dir;
    const rg_demo::DemoFiles demo = rg_test::demo_copy(dir.path() / "demo");
    // 1024 x 768: the barogram band on top, its low point (the glider behind the ridge) near x 440;
    // the home airfield on the map at (975, 447) from the top left.
    const std::string events =
        "wait-idle\nsleep 300\nwait-idle\n"
        "move 440 60\nwait-idle\n"
        "key m\nwait-idle\n"
        "move 975 447\nwait-idle\n"
        "screenshot route.png\n"
        "close\n";
    const rg_test::WindowProgramRun run = rg_test::run_window_program(
        rg_test::rangeguard_exe(), rg_test::demo_program(dir.path() / "run", demo, demo.igc), events, "button 1\n");
    ASSERT_TRUE(run.result.started) << run.result.error;
    ASSERT_FALSE(run.result.timed_out);
    EXPECT_EQ(run.result.exit_status, 0) << run.result.err;
    const kit::Image& img = run.screenshot;
    ASSERT_GT(img.width, kPanelW);
    ASSERT_GT(img.height, kPanelH);

    // The panel is there: terrain and the red route (the route meets the ridge).
    ASSERT_GT(count(img, 0, kPanelW, 0, kPanelH, brown), 1000);
    ASSERT_GT(count(img, 0, kPanelW, 0, kPanelH, route_red), 30);
    // The plot's right frame line: the rightmost column of the panel with a long grey line.
    int x1 = -1;
    for (int x = kPanelW - 1; x > kPanelW / 2 && x1 < 0; --x)
        if (count(img, x, x + 1, 0, kPanelH, frame_grey) >= 20) x1 = x;
    ASSERT_GT(x1, 0) << "no right frame line";
    // No arrival mark of the route at the right edge: the marks there are the two safety heights'.
    EXPECT_EQ(count(img, x1 + 2, x1 + 10, 0, kPanelH, route_red), 0);
    // The point where it meets the ground, with the height it lacks, inside the plot.
    EXPECT_GT(count(img, 0, x1, 0, kPanelH, contact_text_red), 20);
    // The title's line (the top 21 rows, above the plot) has no terrain over it.
    EXPECT_EQ(count(img, 0, kPanelW, kPanelH - 21, kPanelH, brown), 0);
}

}  // namespace
