// The profile panel in the program itself (Xvfb in the test run): rangeguard on the demo's local
// flight with its escape routes shown; a first run finds an escape route on the map, a second one
// picks it with a right click and shows the route's profile in the panel's place.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapwindow/kit/image.hpp"
#include "mapwindow/profile_panel.hpp"
#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace {

namespace fs = std::filesystem;

bool route_green(const uint8_t c[3]) { return c[0] < 40 && c[1] > 235 && c[2] < 40; }
bool brown(const uint8_t c[3]) { return std::abs(c[0] - 127) < 12 && std::abs(c[1] - 51) < 12 && c[2] < 12; }
bool black(const uint8_t c[3]) { return c[0] < 60 && c[1] < 60 && c[2] < 60; }

class ProfileRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
        if (!fs::exists(rg_test::rangeguard_exe())) GTEST_SKIP() << "rangeguard is not built";
        files_ = rg_test::demo_copy(dir_.path() / "demo");
    }

    // rangeguard on the local flight, the events given before a screenshot and the stop.
    kit::Image shoot(const std::string& events, const std::string& shot, bool paths) {
        ini_ = dir_ / "run.ini";
        rg_test::write_file(ini_, rg_test::read_file(files_.settings) + (paths ? "Show_paths=1\n" : "Show_paths=0\n"));
        rg_test::WindowProgramSettings settings = rg_test::demo_program(dir_.path(), files_, files_.track);
        settings.settings_file = ini_;
        const rg_test::WindowProgramRun run = rg_test::run_window_program(
            rg_test::rangeguard_exe(), settings,
            "wait-idle\nsleep 300\nwait-idle\n" + events + "screenshot " + shot + "\nclose\n", "button 1\n");
        const ProcessResult& r = run.result;
        EXPECT_TRUE(r.started) << r.error;
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        kit::Image img = run.screenshot;
        EXPECT_GT(img.width, 0) << r.out << r.err;
        return img;
    }

    rg_test::TempDir dir_;
    rg_demo::DemoFiles files_;
    fs::path ini_;
};

int diff(const uint8_t a[3], const uint8_t b[3]) { return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]); }

TEST_F(ProfileRun, RightClickOnAnEscapeRouteShowsItsProfileInThePanel) {
    // The escape routes are what changes when the setting shows them (the map image under them and
    // the track stay).
    const kit::Image bare = shoot("", "bare.png", false);
    const kit::Image map = shoot("", "map.png", true);
    ASSERT_GT(map.width, 555);
    ASSERT_EQ(bare.width, map.width);
    // The panel's place from the settings: bottom left of the map panel (the position setting is
    // not one this program reads, so it keeps 0).
    const int map_top = map.height - (16 + std::min(225, std::max(150, map.height / 5)));
    const mw::Viewport vp = mw::profile_viewport(0, map.width, map_top);
    ASSERT_EQ(vp, (mw::Viewport{0, 0, 555, 150}));
    // A pixel of an escape route (with more of the route around it) above where the panel will lie
    // and clear of the left-edge boxes.
    auto route_at = [&](int x, int y) {
        uint8_t a[3], b[3];
        return bare.pixel(x, y, a) && map.pixel(x, y, b) && diff(a, b) > 120;
    };
    int cx = -1, cy = -1;
    for (int y = map_top - 20; y > 180 && cx < 0; --y)
        for (int x = 60; x < map.width - 60 && cx < 0; ++x) {
            if (!route_at(x, y)) continue;
            int around = 0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) around += route_at(x + i, y + j);
            if (around >= 3) cx = x, cy = y;
        }
    ASSERT_GE(cx, 0) << "no escape route drawn on the map";
    auto count = [](const kit::Image& img, int x0, int y0, int x1, int y1, bool (*pred)(const uint8_t*)) {
        int n = 0;
        uint8_t p[3];
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (img.pixel(x, y, p) && pred(p)) ++n;
        return n;
    };
    // Before the pick the panel's place shows the map: no terrain fill there.
    EXPECT_EQ(count(map, 0, 0, 555, 150, brown), 0);

    const kit::Image shot = shoot("click 2 " + std::to_string(cx) + " " + std::to_string(map.height - 1 - cy) + "\nwait-idle\n",
                                  "profile.png", true);
    ASSERT_EQ(shot.width, map.width);
    // The panel: white paper, terrain fill, the reachable route in green and the title in black,
    // inside 555 x 150.
    EXPECT_GT(count(shot, 0, 0, 555, 150, [](const uint8_t* p) { return p[0] > 245 && p[1] > 245 && p[2] > 245; }), 20000);
    EXPECT_GT(count(shot, vp.x, vp.y, vp.x + vp.width, vp.y + vp.height, brown), 1500);
    EXPECT_GT(count(shot, vp.x, vp.y, vp.x + vp.width, vp.y + vp.height, route_green), 100);
    EXPECT_GT(count(shot, vp.x + 10, vp.y + 120, vp.x + 545, vp.y + 150, black), 150);
    // Beside its right edge and above its top the map is as before (but for the picked route, now
    // highlighted, and the glider mark at the click).
    auto changed = [&](int x0, int y0, int x1, int y1) {
        int n = 0, all = 0;
        uint8_t a[3], b[3];
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                if (std::abs(x - cx) < 12 && std::abs(y - cy) < 12) continue;
                ++all;
                map.pixel(x, y, a);
                shot.pixel(x, y, b);
                n += diff(a, b) > 30;
            }
        return double(n) / std::max(1, all);
    };
    EXPECT_LT(changed(556, 0, 566, 150), 0.1);
    EXPECT_LT(changed(0, 151, 555, 161), 0.1);
    EXPECT_GT(changed(0, 0, 555, 150), 0.5);
}

}  // namespace
